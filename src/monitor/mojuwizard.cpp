#include "monitor/mojuwizard.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include "core/miscfunc.h"
#include "platform/clock.h"

// --- touch keypads (widget kit) ---
NumberInput* gpNumPad = nullptr;
NumCharInput* gpNumCharPad = nullptr;
// --- end touch keypads ---

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent) {}

// ---- Shared boxes ----
WarnBox* gpWarnBox = nullptr;

// ---- used by the detection engine (CammerRecong) ----
int gisColor = 0;
int gisGrayHue = 0;
int gTempNum = 0;

// The operation log as far as the detection engine needs it. The role is
// that of nobody logged in until accounts exist; posting the record to the
// peer comes with the network services.
void MoJuWizard::InsertRecord(QString remarks, QString type)
{
    const QString connection = QStringLiteral("dbRecord");
    QSqlDatabase db = QSqlDatabase::contains(connection)
                          ? QSqlDatabase::database(connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!db.isOpen()) {
        // Opening would create an empty file without the table.
        if (!QFileInfo::exists(QStringLiteral("RECORD.db")))
            return;
        db.setDatabaseName(QStringLiteral("RECORD.db"));
        if (!db.open())
            return;
        addColumnIfNotExists(db, QStringLiteral("RECORD"), QStringLiteral("recordtype"), QStringLiteral("TEXT"));
        addColumnIfNotExists(db, QStringLiteral("RECORD"), QStringLiteral("accountName"), QStringLiteral("TEXT"));
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO RECORD(recordtime, recordpassword, remarks, recordtype, accountName) VALUES(?, ?, ?, ?, ?)"));
    q.addBindValue(Clock::currentDateTime().toString(QStringLiteral("hh.mm.ss")));
    q.addBindValue(QStringLiteral("未登录"));
    q.addBindValue(remarks);
    q.addBindValue(type);
    q.addBindValue(QString());
    if (!q.exec())
        qWarning() << "operation record not written:" << q.lastError().text();
}
// ---- end detection engine ----
