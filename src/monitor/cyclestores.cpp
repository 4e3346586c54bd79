// The main window's stores of the cycle: the quota and the NG alarm
// standing in the state file, the production counters in "count.ini", and
// the hand-off of each counted step to the statistics.
#include <QDebug>
#include <QSettings>
#include <algorithm>

#include "monitor/counters.h"
#include "monitor/cycleparams.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "vision/cammerwidget.h"
#include "widgets/warnbox.h"

using namespace CycleParams;

void MoJuWizard::storeStanding(bool quiet)
{
    if (standingFile.isEmpty())
        return;
    StandingState s;
    s.productOKCount = productOKCount;
    s.productAlarm = productAlarm;
    s.ngDetect = standingNGDetect;
    s.ngCameras = standingNGCameras;
    s.leftSide = leftSide;
    const Cycle::Standing cycle = cycleEngine->standing();
    s.cycleDue = cycle.cycleDue;
    s.cycleNG = cycle.cycleNG;
    s.sequencePos = cycle.sequencePos;
    s.stepCut = cycle.stepCut;
    s.stepDue = cycle.stepDue;
    s.ngOutsideCycle = cycle.ngOutsideCycle;
    s.mouldCounted = cycle.mouldCounted;
    if (standingNGDetect >= 0) {
        s.alarmUuid = standingAlarmUuid;
        s.alarmSinceMs = standingAlarmSince;
    }
    s.releasedDetect = releasedDetect;
    std::copy(std::begin(releasedWith), std::end(releasedWith), std::begin(s.releasedWith));
    QString why;
    if (writeStandingState(standingFile, s, &why)) {
        if (standingPending) {
            qInfo().noquote() << "cycle state stored again:" << standingFile;
            if (standingNoticeBox)
                standingNoticeBox->hide();
        }
        standingPending = false;
        standingFailShown = false;
        return;
    }
    standingPending = true;
    if (quiet)
        return;
    qWarning().noquote() << "cycle state not written:" << standingFile << why;
    if (standingFailShown)
        return;
    standingFailShown = true;
    const QString text =
        tr("无法保存%1：%2\n程序重新启动后，报警和产量计数将是上次保存时的状态。").arg(standingFile, why);
    InsertRecord(text, QStringLiteral("info"));
    showNotice(standingNoticeBox, text);
}

void MoJuWizard::retryStores()
{
    if (standingPending)
        storeStanding(true);
    QString why;
    if (countSettings && countsUnwritten() && writeCounters(*countSettings, &why))
        countsStoredAgain();
}

void MoJuWizard::storeBeforeEnd()
{
    retryStores();
    if (standingPending)
        qWarning().noquote() << "cycle state not stored at the end:" << standingFile
                             << "; the next start raises what it held at its last store";
    if (countSettings && countsUnwritten())
        qWarning().noquote() << "production counters not stored at the end:" << countSettings->fileName()
                             << "; the counts since their last store are lost";
}

void MoJuWizard::countsStoredAgain()
{
    qInfo().noquote() << "production counters stored again:" << countSettings->fileName();
    if (countsNoticeBox)
        countsNoticeBox->hide();
}

void MoJuWizard::holdStanding(int detect, int cameras)
{
    standingNGDetect = detect;
    standingNGCameras = cameras;
    if (detect == releasedDetect)
        for (int c = 0; c < 8; ++c)
            if (cameras & (1 << c))
                releasedWith[c] = 0;
}

void MoJuWizard::CountRead()
{
    if (countSettings)
        readCounters(*countSettings);
}

bool MoJuWizard::CountWrite()
{
    if (!countSettings)
        return false;
    const bool pending = countsUnwritten();
    QString why;
    if (writeCounters(*countSettings, &why)) {
        if (pending)
            countsStoredAgain();
        return true;
    }
    qWarning() << "production counters could not be written to" << countSettings->fileName() << why;
    // Told once as the writes begin to fail, without holding up the cycle,
    // in a box of its own: the state file's failure on the same full disk
    // stays in view beside it.
    if (takeCountsUnwrittenBegun())
        showNotice(countsNoticeBox,
                   tr("计数暂时无法保存到 %1：%2\n计数先存在内存中，断电或重启后将丢失。\n请腾出磁盘空间。")
                       .arg(countSettings->fileName(), why));
    return false;
}

bool MoJuWizard::clearAllCounters()
{
    return resetCounters(CounterScope::All, [this] { return CountWrite(); });
}

void MoJuWizard::AddStatistics(int detect, int ngCameras, bool isLast)
{
    QList<bool> ok;
    for (int c = 0; c < numCamera && c < 8; ++c)
        ok << ((ngCameras & (1 << c)) == 0);
    // `isLast`: the last detection of the cycle as the counters take it (in
    // the two-pair modes detection 1 or 3, the mold check of either side).
    emit sendRecord(detect, Clock::currentDateTime().time().hour(), ok, isLast);
}
