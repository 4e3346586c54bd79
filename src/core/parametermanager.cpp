#include "core/parametermanager.h"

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
// The message for a file that another program still holds: it is not restored.
const QString kBusyWarning = QStringLiteral("系统参数文件被占用，无法读取！\n文件保持原样，请稍后重启");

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

void ParameterManager::init()
{
    createDB();
    pWPara = std::make_unique<WizardPara>();
    bool ok = dataBase.isOpen() && pWPara->Init(query);
    if (!ok && !mRestored && !mBusy) {
        restoreAndRestart();
        openConnection();
        ok = dataBase.isOpen() && pWPara->Init(query);
    }
    if (!ok) {
        // Still unusable while the machine goes down: run on a repaired
        // empty set, with the connection closed so that nothing is saved
        // over the damaged file.
        releaseDB();
        pWPara->SetParamfromJson(QJsonObject());
        pWPara->CheckParamRange();
        pWPara->LoadIOName();
    }
    pWParaBak = std::make_unique<WizardPara>();
}

void ParameterManager::createDB()
{
    if (!QFileInfo::exists(kFile))
        restoreAndRestart();
    if (!openConnection() && !mRestored) {
        if (DbRecovery::busy(kFile)) {
            tellBusy();
            return;
        }
        restoreAndRestart();
        openConnection();
    }
}

void ParameterManager::tellBusy()
{
    mBusy = true;
    qWarning("%s is held by another program: left as it is, this run uses the default set and saves nothing",
             qPrintable(kFile));
    showUserWarning(kBusyWarning);
}

void ParameterManager::releaseDB()
{
    dataBase.close();
}

bool ParameterManager::openConnection()
{
    // The file holds the set (sysparam) and the cameras' regions
    // (cameraparam); one with neither is damaged, not of an older layout.
    return DbRecovery::openExisting(dataBase, query, kConnection, kFile,
                                    {QStringLiteral("sysparam"), QStringLiteral("cameraparam")});
}

void ParameterManager::restoreAndRestart()
{
    mRestored = true;
    releaseDB(); // the file is replaced under this connection
    DbRecovery::reportDamaged(kFile, kFileWarning);
    showUserWarning(kFileWarning);
    DbRecovery::restoreFromSpareAndRestart(QStringLiteral("./paraGroup/default/") + kFile, kFile,
                                           {QStringLiteral("sysparam"), QStringLiteral("cameraparam")});
}

std::unique_ptr<WizardPara> ParameterManager::readStored(const QString& dbFile, int* dnum, QString* why)
{
    const QString conn = QStringLiteral("params-stored-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString text;
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(dbFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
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
    // The set's language and step count are globals the reading sets: the
    // caller's stay as they were.
    auto set = std::make_unique<WizardPara>();
    const int savedDNum = gDNum;
    const int savedLan = gLan;
    set->SetParamfromJson(doc.object());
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
                ok = set.SaveDatatoDB(q);
                if (!ok)
                    message = q.lastError().text();
            }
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
