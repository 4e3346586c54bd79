#include "net/viewwatch.h"

ViewWatch2XELTO::ViewWatch2XELTO(QObject* parent) : QObject(parent)
{
}

void ViewWatch2XELTO::sndAlarmStartTiming(int detect)
{
    Q_UNUSED(detect)
}

void ViewWatch2XELTO::sndAlarmFinishTiming()
{
    if (alarmPhase == 2)
        alarmPhase = 0;
}

void ViewWatch2XELTO::addClearMethod(int camera, int type)
{
    Q_UNUSED(camera)
    Q_UNUSED(type)
}

void ViewWatch2XELTO::syncTempList(QJsonObject obj)
{
    Q_UNUSED(obj)
}

void ViewWatch2XELTO::sndRecordOperate(QJsonObject obj)
{
    Q_UNUSED(obj)
}
