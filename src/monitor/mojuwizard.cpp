#include "monitor/mojuwizard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include "core/main.h"
#include "core/miscfunc.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "monitor/panelcontrol.h"
#include "platform/clock.h"

// --- touch keypads (widget kit) ---
NumberInput* gpNumPad = nullptr;
NumCharInput* gpNumCharPad = nullptr;
// --- end touch keypads ---

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent)
{
    // ---- Screen-off timer ----
    gisRunWTD = true;
    screenOffTimer = new QTimer(this);
    connect(screenOffTimer, &QTimer::timeout, this, &MoJuWizard::TimerLCD);
    if (gpWPara && gpWPara->pydNum > 0)
        screenOffTimer->start(Clock::interval(gpWPara->pydNum * 1000));
    // ---- end screen-off timer ----
}

// ---- Shared boxes ----
WarnBox* gpWarnBox = nullptr;
ChooseBox* gpChooseBox = nullptr;
LostCameraWarnBox* gpLostCameraWarnBox = nullptr;
ProductAlarmWarnBox* gpProductAlarmWarnBox = nullptr;

// ---- Screen-off and operation log ----
void MoJuWizard::TimerLCD()
{
    screenOffTimer->stop();
    LCDOnOff(0);
}

void MoJuWizard::InsertRecord(QString remarks, QString type)
{
    const QString connection = QStringLiteral("dbRecord");
    if (!recordDb.isValid()) {
        recordDb = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        recordDb.setDatabaseName(QStringLiteral("RECORD.db"));
    }
    if (!recordDb.isOpen()) {
        if (!recordDb.open()) {
            qWarning() << "operation log: cannot open RECORD.db:" << recordDb.lastError().text();
            return;
        }
        addColumnIfNotExists(recordDb, QStringLiteral("RECORD"), QStringLiteral("recordtype"), QStringLiteral("TEXT"));
        addColumnIfNotExists(recordDb, QStringLiteral("RECORD"), QStringLiteral("accountName"), QStringLiteral("TEXT"));
    }
    const QString time = Clock::currentDateTime().toString(QStringLiteral("hh.mm.ss"));
    // Until accounts exist nobody can be logged in.
    const QString role = QCoreApplication::translate("AccountManager", "未登录");
    const QString account;
    // The record also goes to the peer link once that exists.
    QSqlQuery q(recordDb);
    q.prepare(QStringLiteral(
        "INSERT INTO RECORD(recordtime, recordpassword, remarks, recordtype, accountName) VALUES(?, ?, ?, ?, ?)"));
    q.addBindValue(time);
    q.addBindValue(role);
    q.addBindValue(remarks);
    q.addBindValue(type);
    q.addBindValue(account);
    if (!q.exec())
        qWarning() << "operation log: record not written:" << q.lastError().text();
}

void MoJuWizard::FLushAll()
{
    if (ParameterManager::instance)
        ParameterManager::instance->releaseDB();
    if (recordDb.isValid())
        recordDb.close();
    Clock::sleepMs(500);
}
// ---- end screen-off and operation log ----
