/*
 * Opens SQLite files under connection names of the test's own, edits the stored parameter set and
 * plays out a lock conflict with the program. lockParameterFile() returns the holder of the lock,
 * which a test can hand to ReleaseWhenBusy to have it rolled back from inside the program's
 * warning. A Qt message handler is a plain function, so its state lives in file-wide variables.
 */
#include "testdb.h"

#include <QJsonDocument>
#include <QSqlRecord>
#include <QtTest>

#include "core/parametermanager.h"

namespace {
// Numbers the unnamed connections: addDatabase() with a name in use would replace the earlier
// connection.
int sCount = 0;
}

TestDb::TestDb(const QString& file, const QString& connection)
    : mName(connection.isEmpty() ? QStringLiteral("testdb-%1").arg(++sCount) : connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mName);
    db.setDatabaseName(file);
    db.open();
}

TestDb::~TestDb()
{
    // Copies and queries a test took from this connection must be gone by now, as removeDatabase()
    // expects none in use.
    QSqlDatabase::database(mName, false).close();
    QSqlDatabase::removeDatabase(mName);
}

bool TestDb::isOpen() const
{
    return QSqlDatabase::database(mName, false).isOpen();
}

QSqlDatabase TestDb::database() const
{
    return QSqlDatabase::database(mName);
}

QSqlQuery TestDb::query() const
{
    return QSqlQuery(database());
}

QString TestDb::value(const QString& name, const QString& table) const
{
    QSqlQuery q = query();
    q.prepare(QStringLiteral("select value from %1 where name=?").arg(table));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

void TestDb::exec(const QString& sql) const
{
    QSqlQuery q = query();
    // QVERIFY2 returns from this function alone; the calling test is marked as failed but runs on.
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

QList<QStringList> TestDb::rows(const QString& sql) const
{
    return rows(database(), sql);
}

QList<QStringList> TestDb::rows(const QSqlDatabase& db, const QString& sql)
{
    QList<QStringList> out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row;
    }
    return out;
}

bool editStoredSet(const QString& file, const std::function<void(QJsonObject&)>& edit)
{
    TestDb db(file);
    const QJsonDocument doc = QJsonDocument::fromJson(db.value(QStringLiteral("paramsjson")).toUtf8());
    // A missing row ends here too, since "<no row>" is not JSON.
    if (!doc.isObject())
        return false;
    QJsonObject set = doc.object();
    edit(set);
    QSqlQuery q = db.query();
    q.prepare(QStringLiteral("update sysparam set value=? where name='paramsjson'"));
    q.addBindValue(QString::fromUtf8(QJsonDocument(set).toJson()));
    // An update that matches no row still succeeds as SQL, so the count is checked as well.
    return q.exec() && q.numRowsAffected() == 1;
}

std::unique_ptr<TestDb> lockParameterFile(const QString& file)
{
    ParameterManager* pm = ParameterManager::getInstance();
    // Connect options take effect when a connection opens, hence the close before and the open
    // after.
    pm->dataBase.close();
    pm->dataBase.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    pm->dataBase.open();
    // The old query belonged to the connection before it was closed, so the manager gets one on
    // the reopened connection.
    pm->query = QSqlQuery(pm->dataBase);
    auto lock = std::make_unique<TestDb>(file, QStringLiteral("lock"));
    lock->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    return lock;
}

namespace {
TestDb* sBusyHolder = nullptr;
bool sBusyReleased = false;
QtMessageHandler sPreviousHandler = nullptr;

void releaseWhenBusy(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && sBusyHolder && message.contains(QLatin1String("is busy"))) {
        // Cleared before the rollback, so that a warning raised by the rollback itself cannot
        // start a second one.
        TestDb* holder = sBusyHolder;
        sBusyHolder = nullptr;
        sBusyReleased = true;
        holder->exec(QStringLiteral("ROLLBACK"));
    }
    sPreviousHandler(type, context, message);
}
} // namespace

ReleaseWhenBusy::ReleaseWhenBusy(TestDb* holder)
{
    sBusyHolder = holder;
    sBusyReleased = false;
    sPreviousHandler = qInstallMessageHandler(releaseWhenBusy);
}

ReleaseWhenBusy::~ReleaseWhenBusy()
{
    qInstallMessageHandler(sPreviousHandler);
    sBusyHolder = nullptr;
}

bool ReleaseWhenBusy::released() const
{
    return sBusyReleased;
}
