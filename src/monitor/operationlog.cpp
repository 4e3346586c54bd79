// The main window's operation log: the entry points that the rest of the
// system calls (InsertRecord, ClearRecord, FLushAll) and the daily check.
// The files themselves are RecordLog's.
#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include "accounts/accountmanager.h"
#include "core/dbrecovery.h"
#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "monitor/recordlog.h"
#include "net/network.h"
#include "platform/clock.h"
#include "stats/resstatisticsparam.h"
#include "widgets/warnbox.h"

namespace {

QString today()
{
    return Clock::currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// At construction: a missing RECORD.db, or one that is no log (empty, cut,
// not a database; never one that another process only holds), is not
// started afresh behind the user's back: the warning is confirmed, the
// template is put in place and the machine restarts (construction goes on
// meanwhile). A template that cannot be put in place, or is no log itself,
// restarts nothing (the restart would find the same): the user is told, and
// the log makes the file at its next check or record that can. The new
// day's file of a move that was cut off is put in place without a word, or
// removed when RECORD.db is still there; day files a kill cut in a write
// are rolled back (RecordLog::settleDayFiles). Then the connection is
// opened and its table upgraded, and the log's day read from "time.txt", so
// that a record written before the first daily check (the camera order
// stored at the start) moves the ended day away first.
void MoJuWizard::openRecordLog()
{
    const bool there = RecordLog::finishMove();
    RecordLog::settleDayFiles();
    recordLog = std::make_unique<RecordLog>();
    if (!recordLog->open() && (!there || !DbRecovery::leftAsItIs(RecordLog::kFile))) {
        const QString text = gaLanStr[135][gLan];
        DbRecovery::reportDamaged(RecordLog::kFile, text);
        if (gpWarnBox) {
            gpWarnBox->setText(text);
            gpWarnBox->exec();
        }
        if (DbRecovery::restoreFromSpareAndRestart(RecordLog::kTemplate, RecordLog::kFile, {QStringLiteral("RECORD")}))
            recordLog->open();
    }
    recordLog->loadDate(today());
}

// The first daily check, so that a log left from an earlier day is put away
// before this run's start record, then the check once a minute.
void MoJuWizard::readRecordDate()
{
    SlotCheckDate();
    connect(dateCheckTimer, &QTimer::timeout, this, &MoJuWizard::SlotCheckDate);
}

void MoJuWizard::SlotCheckDate()
{
    recordLog->rotate(today());
    tellRecordsHeld();
}

void MoJuWizard::tellRecordsHeld()
{
    if (!recordLog || !recordLog->takeHoldBegun())
        return;
    showRecordsHeld();
}

void MoJuWizard::showRecordsHeld()
{
    if (!recordLog)
        return;
    // The advice fits the cause: free space helps a full disk, not a
    // damaged log file or template.
    QString text;
    if (recordLog->holdCause() == RecordLog::HoldCause::Unusable)
        text = tr("操作记录暂时无法保存，先存在内存中。\n"
                  "记录文件或其模板已损坏或缺失，请联系维修人员：\n"
                  "重启或超过%1条后，未保存的记录将丢失。");
    else
        text = tr("操作记录暂时无法保存，先存在内存中。\n请腾出磁盘空间：重启或超过%1条后，\n未保存的记录将丢失。");
    showNotice(recordsNoticeBox, text.arg(RecordLog::kMaxHeldRows));
}

void MoJuWizard::InsertRecord(QString remark, QString type)
{
    // The role and name of the account logged in now ("未登录" for both while
    // nobody is).
    const AccountManager* accounts = AccountManager::getInstance();
    InsertRecordAs(remark, type, accounts->curAccountTypeToName(), accounts->curAccountInfo.name);
}

void MoJuWizard::InsertRecordAs(QString remark, QString type, QString role, QString name)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!recordLog) {
        qWarning("operation log cannot be opened, record lost: %s", qPrintable(remark));
        return;
    }
    const QDateTime now = Clock::currentDateTime();
    const RecordLog::Row row{now.toString(QStringLiteral("hh.mm.ss")), role, remark, type, name};
    QJsonObject peer;
    peer.insert(QStringLiteral("recordtime"), row.time);
    peer.insert(QStringLiteral("recordpassword"), row.role);
    peer.insert(QStringLiteral("remarks"), row.remarks);
    peer.insert(QStringLiteral("recordtype"), row.type);
    if (ZORB_NETMN* net = ZORB_NETMN::getInstance(); net->viewWatch)
        net->viewWatch->sndRecordOperate(peer);
    // The row goes under the clock's day: the log moves to it first when it
    // still holds another (the minute's check not yet come, the clock set).
    recordLog->insert(row, now.date().toString(QStringLiteral("yyyy-MM-dd")));
    tellRecordsHeld();
}

bool MoJuWizard::CheckRoot()
{
    if (!gpWPara || !gpWPara->isPswUsed)
        return true;
    // With the parameter lock on, clearing needs the right to change the
    // system parameters (the gate as written always allowed).
    return AccountManager::getInstance()->login(OperateAction::SystemParam, true);
}

void MoJuWizard::ClearRecord()
{
    if (recordLog)
        recordLog->clear();
}

void MoJuWizard::FLushAll()
{
    // First the board: the close is not left permitted while nobody
    // watches. Should the restart or power-off not come, the mould counts
    // as unchecked, as after a start.
    holdAsAfterStart(tr("合模保持切断：重新启动或关机前已切断合模，模具尚未再次检测。\n"
                        "开模时（多次检测：机器的下一检测信号）检测模具，OK后允许合模；\n"
                        "不经检测放行：停止检测，再开始检测。"));
    if (gpControlIO)
        gpControlIO->awaitBoardWord();
    // The production counts of the last minute first; a file another
    // program holds is waited for a bounded time only, so the restart or
    // power-off that follows is not held up (the file is left as it is).
    ResStatisticsParam::flushAtEnd();
    storeBeforeEnd();

    if (ParameterManager::instance)
        ParameterManager::instance->releaseDB();
    if (recordLog) {
        recordLog->flushBeforeEnd();
        recordLog->close();
    }
    Clock::sleepMs(500);
}

void MoJuWizard::closeRecordLog()
{
    recordLog.reset();
}
