#include "core/parametermanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QUuid>

#include "core/dbrecovery.h"
#include "core/main.h"
#include "core/paramdefaults.h"
#include "core/userwarning.h"
#include "core/wizardpara.h"
#include "platform/commandrunner.h"

ParameterManager* ParameterManager::instance = nullptr;

namespace {

const QString kConnection = QStringLiteral("dbIn");
const QString kFile = QStringLiteral("PARAM.db");

// The message shown before the parameter file is restored.
const QString kFileWarning = QStringLiteral("系统参数文件错误，请还原\n参数组或联系供应商！");

QString& machineNote()
{
    static QString note;
    return note;
}

// What the start's wait for the parameters says: why they cannot be read
// and what to do, then the machine note.
QString waitText(const QString& file)
{
    QString text;
    if (DbRecovery::busy(file))
        text = QCoreApplication::translate("ParameterManager", "系统参数文件被其他程序占用，无法读取！\n"
                                                               "文件可读后继续启动。");
    else if (DbRecovery::readOnly(file))
        text = QCoreApplication::translate("ParameterManager", "系统参数文件的上次保存被中断，磁盘只读，无法恢复！\n"
                                                               "磁盘可写后继续启动。请联系供应商。");
    else
        text = QCoreApplication::translate("ParameterManager", "系统参数文件无法读取，也未能还原！\n"
                                                               "请再次还原或联系供应商。");
    if (!machineNote().isEmpty())
        text += QLatin1Char('\n') + machineNote();
    return text;
}

} // namespace

ParameterManager* ParameterManager::getInstance()
{
    if (!instance)
        instance = new ParameterManager(nullptr);
    return instance;
}

ParameterManager::ParameterManager(QObject* parent) : QObject(parent)
{
}

ParameterManager::~ParameterManager()
{
    query = QSqlQuery();
    if (dataBase.isValid())
        dataBase.close();
    dataBase = QSqlDatabase();
    if (QSqlDatabase::contains(kConnection))
        QSqlDatabase::removeDatabase(kConnection);
    if (instance == this)
        instance = nullptr;
}

void ParameterManager::setMachineNote(const QString& note)
{
    machineNote() = note;
}

void ParameterManager::init()
{
    if (!QFileInfo::exists(kFile))
        restoreAndRestart();
    bool loaded = load(DbRecovery::kBusyWaitMs);
    if (!loaded && !mRestored && !DbRecovery::leftAsItIs(kFile)) {
        restoreAndRestart();
        loaded = load(DbRecovery::kBusyWaitMs);
    }
    if (!loaded)
        waitUntilRead();
    pWParaBak = std::make_unique<WizardPara>();
}

void ParameterManager::waitUntilRead()
{
    const auto reason = [] { return DbRecovery::busy(kFile) ? 1 : DbRecovery::readOnly(kFile) ? 2 : 0; };
    for (;;) {
        const int why = reason();
        const bool damaged = why == 0;
        const QString problem = DbRecovery::problem(kFile);
        qWarning("%s cannot be read (%s): the start waits and asks again every %d ms; the parameters are never "
                 "replaced by the defaults",
                 qPrintable(kFile), qPrintable(problem), kRetryMs);
        // The box ends when the set is read, and when the reason changes
        // (its text would say the wrong one).
        bool read = false;
        const bool over = waitForUser(
            waitText(kFile), damaged ? gaLanStr[183][gLan] : QString(),
            [&] {
                read = load(0);
                return read || reason() != why;
            },
            kRetryMs);
        if (read) {
            qInfo("%s read after the wait", qPrintable(kFile));
            return;
        }
        if (over || !damaged)
            continue;
        // The operator asks for the restore again (room made on the disk).
        if (restoreAndRestart() && load(DbRecovery::kBusyWaitMs))
            return;
    }
}

void ParameterManager::createDB()
{
    if (!QFileInfo::exists(kFile))
        restoreAndRestart();
    if (!openConnection(DbRecovery::kBusyWaitMs) && !mRestored && !DbRecovery::leftAsItIs(kFile)) {
        restoreAndRestart();
        openConnection(DbRecovery::kBusyWaitMs);
    }
}

void ParameterManager::releaseDB()
{
    dataBase.close();
}

bool ParameterManager::openConnection(int busyWaitMs)
{
    // The file holds the set (sysparam) and the cameras' regions
    // (cameraparam); one with neither is damaged, not of an older layout.
    return DbRecovery::openExisting(dataBase, query, kConnection, kFile,
                                    {QStringLiteral("sysparam"), QStringLiteral("cameraparam")}, busyWaitMs);
}

bool ParameterManager::load(int busyWaitMs)
{
    pWPara = std::make_unique<WizardPara>();
    if (!openConnection(busyWaitMs))
        return false;
    QSqlError error;
    if (pWPara->Init(query, &error))
        return true;
    DbRecovery::noteFailedRead(kFile,
                               error.isValid() ? QStringLiteral("cannot be read: ") + error.text()
                                               : QStringLiteral("holds no parameter set (paramsjson)"),
                               error);
    releaseDB(); // nothing is saved over a set that was not read
    pWPara = std::make_unique<WizardPara>();
    return false;
}

bool ParameterManager::restoreAndRestart()
{
    mRestored = true;
    releaseDB(); // the file is replaced under this connection
    DbRecovery::reportDamaged(kFile, kFileWarning);
    showUserWarning(kFileWarning);
    return DbRecovery::restoreFromSpareAndRestart(QStringLiteral("./paraGroup/default/") + kFile, kFile,
                                                  {QStringLiteral("sysparam"), QStringLiteral("cameraparam")});
}

std::unique_ptr<WizardPara> ParameterManager::readStored(const QString& dbFile, int* dnum, QString* why)
{
    const QString conn = QStringLiteral("params-stored-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString text;
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        // Opened for writing (never created) so that SQLite rolls back a
        // write cut short before it reads; a busy file answers at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
        db.setDatabaseName(QStringLiteral("file:") + dbFile + QStringLiteral("?mode=rw"));
        if (!QFileInfo::exists(dbFile)) {
            message = QStringLiteral("no file");
        } else if (!db.open()) {
            message = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.prepare(QStringLiteral("select value from sysparam where name=?"))) {
                message = q.lastError().text();
            } else {
                q.addBindValue(QStringLiteral("paramsjson"));
                if (!q.exec())
                    message = q.lastError().text();
                else if (!q.next())
                    message = QStringLiteral("no stored set");
                else
                    text = q.value(0).toString();
            }
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (message.isEmpty() && !doc.isObject())
        message = QStringLiteral("the stored set is no JSON object");
    if (!message.isEmpty()) {
        if (why)
            *why = message;
        return nullptr;
    }
    return asLoaded(doc.object(), dnum);
}

std::unique_ptr<WizardPara> ParameterManager::asLoaded(const QJsonObject& document, int* dnum)
{
    // The set's language and step count are globals the reading sets: the
    // caller's stay as they were.
    auto set = std::make_unique<WizardPara>();
    const int savedDNum = gDNum;
    const int savedLan = gLan;
    set->SetParamfromJson(document);
    set->CheckParamRange();
    if (dnum)
        *dnum = gDNum;
    gDNum = savedDNum;
    gLan = savedLan;
    return set;
}

bool ParameterManager::writeDefaultSet(const QString& dbFile, const QString& installDir, QString* error)
{
    const QString conn = QStringLiteral("params-default-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    QString message;
    // The set is written with the global language and step count as a
    // fresh start has them; the caller's globals are left as they were.
    const int savedLan = gLan;
    const int savedDNum = gDNum;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(dbFile);
        if (!db.open()) {
            message = db.lastError().text();
        } else if (!db.transaction()) {
            // The row replaced in one transaction: a cut leaves the old one.
            message = db.lastError().text();
            db.close();
        } else {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("delete from sysparam where name=?"));
            q.addBindValue(QStringLiteral("paramsjson"));
            q.exec();
            q.prepare(QStringLiteral("insert into sysparam values(?, ?)"));
            q.addBindValue(QStringLiteral("paramsjson"));
            q.addBindValue(QString());
            if (!q.exec()) {
                message = q.lastError().text();
            } else {
                WizardPara set;
                set.setPassword(ParamDefaults::lockPassword(installDir).toUtf8());
                for (int i = 0; i < 8; ++i)
                    set.setCameraDefaults(i);
                gLan = 0;
                set.CheckParamRange();
                ok = set.storeRow(q, &message);
            }
            q = QSqlQuery();
            if (ok && !db.commit()) {
                ok = false;
                message = db.lastError().text();
            }
            if (!ok)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    gLan = savedLan;
    gDNum = savedDNum;
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(dbFile, message);
    return ok;
}
