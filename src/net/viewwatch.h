#pragma once
// The peer link to the relay program. So far only what the cycle and the
// region editor call: every sender finds the link unable to send and does
// nothing, as it does while the link is switched off.

#include <QJsonObject>
#include <QObject>

class ViewWatch2XELTO : public QObject
{
    Q_OBJECT
public:
    explicit ViewWatch2XELTO(QObject* parent = nullptr);

    // 0 no alarm, 1 open at the peer, 2 released by the decision.
    int alarmPhase = 0;

    void sndAlarmStartTiming(int detect);
    void sndAlarmFinishTiming();
    void addClearMethod(int camera, int type);
    void syncTempList(QJsonObject obj);
    void sndRecordOperate(QJsonObject obj);
};
