#pragma once
// A connection of the test's own on an SQLite file, to prepare and read the
// databases the program works on; closed and removed on scope exit.

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TestDb
{
public:
    // connection: the name to register it under (for code that looks it
    // up by name); empty for a name of its own. Opening is not checked here:
    // see isOpen().
    explicit TestDb(const QString& file, const QString& connection = QString());
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    bool isOpen() const;
    QSqlDatabase database() const;
    QSqlQuery query() const;

    // The value of the row called name in a name/value table; "<no row>" when there is none.
    QString value(const QString& name, const QString& table = QStringLiteral("sysparam")) const;
    // Runs sql; a failure fails the calling test.
    void exec(const QString& sql) const;
    // The rows sql selects, each as the texts of its columns; none when it fails.
    QList<QStringList> rows(const QString& sql) const;
    static QList<QStringList> rows(const QSqlDatabase& db, const QString& sql);

private:
    QString mName;
};

// The parameter set stored in the PARAM.db `file` ("paramsjson") changed by
// `edit`; false when it could not be read or written back.
bool editStoredSet(const QString& file, const std::function<void(QJsonObject&)>& edit);

// PARAM.db held by a second connection under a write lock; the parameter
// manager's connection is opened again so that it meets the lock at once
// instead of waiting the driver's 5 s for it.
std::unique_ptr<TestDb> lockParameterFile(const QString& file);

// While it lives, `holder` (may be null: then it only listens) lets go of
// its lock, rolling its transaction back, the moment the program under test
// warns that the file "is busy": from inside that warning, so the test waits
// on no time. released() says whether that happened. One at a time.
class ReleaseWhenBusy
{
public:
    explicit ReleaseWhenBusy(TestDb* holder);
    ~ReleaseWhenBusy();
    ReleaseWhenBusy(const ReleaseWhenBusy&) = delete;
    ReleaseWhenBusy& operator=(const ReleaseWhenBusy&) = delete;
    bool released() const;
};
