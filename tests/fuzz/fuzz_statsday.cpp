// The statistics day files as the count query reads them: the input holds
// the stored text of a closed day file and of the running day's file (and
// the hourly rows of the older layout, read when a file has no stored
// document), and the counts of a window over those days are answered.
//   input = day-file text %% running-file text %% older OK row %% older NG row
#include "fuzzsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSqlQuery>

#include "core/main.h"
#include "platform/clock.h"
#include "stats/resstatisticsdatabase.h"
#include "testdb.h"
#include "testinstall.h"

namespace {

const QString kDayFile = QStringLiteral("ResStatistics/2026-03-10.db");

void setRow(const QString& file, const QString& name, const QByteArray& value1, const QByteArray& value2)
{
    TestDb db(file);
    QSqlQuery q = db.query();
    q.exec(QStringLiteral("PRAGMA synchronous=OFF")); // a run writes the files thousands of times
    q.prepare(QStringLiteral("INSERT INTO resstatistics (name, value1, value2) VALUES (?, ?, ?) "
                             "ON CONFLICT(name) DO UPDATE SET value1 = excluded.value1, value2 = excluded.value2"));
    q.addBindValue(name);
    q.addBindValue(QString::fromUtf8(value1));
    q.addBindValue(QString::fromUtf8(value2));
    q.exec();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::install();
    numCamera = 2;
    gDNum = 2;
    QDir().mkpath(QStringLiteral("ResStatistics"));
    QFile::copy(QStringLiteral("ResStatisticsNULL.db"), kDayFile);
    // The running day is 2026-03-10 (the statistics day starts at 08:00).
    Clock::setFrozen(true);
    const QDateTime now(QDate(2026, 3, 10), QTime(18, 0));
    Clock::advance(now.toMSecsSinceEpoch() - Clock::nowMs());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> pieces = fuzz::split(fuzz::bytes(data, size), fuzz::kPieceSeparator);
    while (pieces.size() < 4)
        pieces << QByteArray();
    setRow(kDayFile, QStringLiteral("statisticsjson"), pieces[0], QByteArray());
    setRow(ResStatisticsDatabase::kLiveFile, QStringLiteral("statisticsjson"), pieces[1], QByteArray());
    setRow(kDayFile, QStringLiteral("C0_D1"), pieces[2], pieces[3]);
    setRow(ResStatisticsDatabase::kLiveFile, QStringLiteral("C8_D8"), pieces[3], pieces[2]);
    QJsonObject answer;
    ResStatisticsDatabase::loadCount(QStringLiteral("2026-03-09 06:30:00"), QStringLiteral("2026-03-11 09:15:00"),
                                     answer, QStringLiteral("default"));
    return 0;
}
