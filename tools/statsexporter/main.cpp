// Writes the hourly counts of statistics day files as CSV tables:
//   export_result_statistics <file>[,<file>...]
// For each file a folder "ResStatistics/statistics_<file name without
// .db>" (below the working directory) receives "counts.csv" with the rows
//   group,date,camera,detect,hour,ok,ng
// (camera and detect 8 = all; hour = the clock hour the slot covers,
// counted from the day's own start: a day has one slot per hour until the
// next day begins, 23 or 25 on a change of summer time, and more where a
// record holds counts past them), and the line "Done <file>" goes to
// standard output. A file that cannot be read (no database, no statistics
// table, stored text that is no day), that holds no day (neither the day's
// row with a text nor older rows, a day without groups), a value of
// another JSON type than its key has, or a value outside its range (a
// count that is not an integer from 0 to 2147483647, a shift hour that is
// not 0 to 23) is named on standard error with the reason and skipped. Exit code: 0 when every file was written, 1 when
// one failed, 2 for a wrong call.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSqlQuery>
#include <QJsonArray>
#include <QTextStream>
#include <algorithm>

#include "core/main.h"
#include "stats/countjson.h"
#include "stats/resstatisticsdatabase.h"
#include "stats/statsdbfile.h"

namespace {

QString csvField(QString text)
{
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return text;
}

// The day of a file; false with the reason in `why` when there is none.
bool readDay(const QString& path, CountGroupList& day, QString& why)
{
    if (!QFileInfo(path).isFile()) {
        why = QStringLiteral("no such file");
        return false;
    }
    StatsDbFile file(QStringLiteral("export"), path, true);
    if (!file.isOpen()) {
        why = file.error();
        return false;
    }
    QSqlQuery query(file.database());
    switch (ResStatisticsDatabase::content(query, &why)) {
    case ResStatisticsDatabase::Content::Unreadable:
        return false;
    case ResStatisticsDatabase::Content::NoDay:
        why = QStringLiteral("no statistics in it");
        return false;
    case ResStatisticsDatabase::Content::Day:
        break;
    }
    const QJsonObject json =
        ResStatisticsDatabase::loadCountFromJson(query, path, ResStatisticsDatabase::LiveDay(), false, &why);
    if (!why.isEmpty())
        return false;
    why = dayTypeProblem(json);
    if (!why.isEmpty())
        return false;
    if (json.value(QStringLiteral("groups")).toArray().isEmpty()) {
        why = QStringLiteral("the stored day holds no group");
        return false;
    }
    why = dayRangeProblem(json);
    if (!why.isEmpty())
        return false;
    StuCountFromJson(day, json);
    return true;
}

// The hours of one group's day: where it begins, and its own slots.
struct DayHours
{
    QDateTime start; // invalid: the date is no date, hours counted from `startHour`
    int startHour = 8;
    int slotCount = kDaySlots;

    DayHours(const QString& date, int hour) : startHour(hour)
    {
        const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return;
        start = QDateTime(day, QTime(hour, 0), Qt::LocalTime);
        slotCount = daySlotCount(day, hour);
    }

    // The clock hour slot i covers.
    int hourOf(int slot) const
    {
        if (!start.isValid())
            return (startHour + slot) % 24;
        return start.addSecs(qint64(slot) * 3600).time().hour();
    }
};

void writeDetect(QTextStream& out, const QString& prefix, int camera, int detect, const CountDetect& d,
                 const DayHours& hours)
{
    int slotCount = hours.slotCount;
    for (int slot = std::max(d.OK.size(), d.NG.size()) - 1; slot >= slotCount; --slot) {
        if (d.OK.value(slot) != 0 || d.NG.value(slot) != 0)
            slotCount = slot + 1;
    }
    for (int slot = 0; slot < slotCount; ++slot)
        out << prefix << camera << ',' << detect << ',' << hours.hourOf(slot) << ',' << d.OK.value(slot) << ','
            << d.NG.value(slot) << '\n';
}

bool exportDay(const QString& path, QString& why)
{
    CountGroupList day;
    if (!readDay(path, day, why))
        return false;
    const QString folder = QStringLiteral("ResStatistics/statistics_") + removeSuffix(path);
    if (!QDir().mkpath(folder)) {
        why = QStringLiteral("cannot create ") + folder;
        return false;
    }
    QFile file(folder + QStringLiteral("/counts.csv"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        why = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "group,date,camera,detect,hour,ok,ng\n";
    for (const CountGroup& g : day.groups) {
        const QString prefix = csvField(g.groupName) + QLatin1Char(',') + csvField(day.date) + QLatin1Char(',');
        const DayHours hours(day.date, g.morningStart);
        writeDetect(out, prefix, 8, 8, g.total.total, hours);
        for (int d = 0; d < g.total.data.size(); ++d)
            writeDetect(out, prefix, 8, d, g.total.data.at(d), hours);
        for (int c = 0; c < g.datas.size(); ++c) {
            writeDetect(out, prefix, c, 8, g.datas.at(c).total, hours);
            for (int d = 0; d < g.datas.at(c).data.size(); ++d)
                writeDetect(out, prefix, c, d, g.datas.at(c).data.at(d), hours);
        }
    }
    out.flush();
    if (file.error() != QFile::NoError) {
        why = file.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: export_result_statistics <file>[,<file>...]\n";
        return 2;
    }
    // Files of the older layout carry no camera or detection count: all are read.
    numCamera = 8;
    gDNum = 8;
    QTextStream out(stdout);
    int failed = 0;
    for (const QString& path : args.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString why;
        if (exportDay(path, why)) {
            out << "Done " << path << '\n';
            out.flush();
        } else {
            QTextStream(stderr) << "export_result_statistics: cannot export " << path << ": " << why << '\n';
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
