#include "stats/resstatisticsdatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <QVariant>
#include <climits>

#include "core/dbrecovery.h"
#include "core/installlayout.h"
#include "core/main.h"
#include "core/userwarning.h"
#include "platform/commandrunner.h"
#include "stats/countjson.h"
#include "stats/statsdbfile.h"

const QString ResStatisticsDatabase::kLiveFile = QStringLiteral("ResStatistics.db");
const QString ResStatisticsDatabase::kTemplateFile = QStringLiteral("ResStatisticsNULL.db");
const QString ResStatisticsDatabase::kDayFolder = QStringLiteral("ResStatistics");
const QString ResStatisticsDatabase::kSaveConnection = QStringLiteral("dbResStatistics");
const QString ResStatisticsDatabase::kLoadConnection = QStringLiteral("dbFindResStatistics");
const QString ResStatisticsDatabase::kGuiConnection = QStringLiteral("dbCountResStatistics");

namespace {

const QString kUpsert =
    QStringLiteral("INSERT INTO resstatistics (name, value1, value2) VALUES (:name, :value1, :value2) "
                   "ON CONFLICT(name) DO UPDATE SET value1 = excluded.value1, value2 = excluded.value2");
// The installation's layout of the template.
const QString kTemplateLayout = QStringLiteral("ResStatisticsNULL.sql");

// A connection name of the calling thread's own, for a short look at a file.
QString threadConnection(const QString& what)
{
    return QStringLiteral("dbResStatistics-%1-%2").arg(what).arg(quintptr(QThread::currentThread()), 0, 16);
}

// Runs the save's upsert of `text` on the open file.
bool upsert(QSqlQuery& query, const QString& text)
{
    query.prepare(kUpsert);
    query.bindValue(QStringLiteral(":name"), QStringLiteral("statisticsjson"));
    query.bindValue(QStringLiteral(":value1"), text);
    query.bindValue(QStringLiteral(":value2"), QString(QLatin1String("")));
    return query.exec();
}

QString readDayRow(QSqlQuery& query)
{
    QString text;
    if (query.exec(QStringLiteral("select value1 from resstatistics where name='statisticsjson'")) && query.next())
        text = query.value(0).toString();
    query.finish();
    return text;
}

// The day row a save writes on the open file: the one it holds, or the day
// as it will be written (converted from older rows, or the running day's
// first row).
QString rowToTry(QSqlQuery& query, const ResStatisticsDatabase::LiveDay& live)
{
    const QString held = readDayRow(query);
    if (!held.isEmpty())
        return held;
    const QJsonObject day =
        ResStatisticsDatabase::loadCountFromJson(query, ResStatisticsDatabase::kLiveFile, live, false);
    return QString::fromUtf8(QJsonDocument(day).toJson(QJsonDocument::Indented));
}

// Whether a statement failed on a file that could not be written (a full
// disk, an I/O error: SQLITE_FULL, SQLITE_IOERR) rather than on a refusal.
bool noRoom(const QSqlError& error)
{
    constexpr int kIoErr = 10;
    constexpr int kFull = 13;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kIoErr || code == kFull);
}

// Why the template cannot be copied as it stands ("" when it can); `full`
// tells that it could not be written at all, which says nothing of it.
// Opened for writing, since the save is tried on it (and rolled back).
QString templateProblem(bool& full)
{
    full = false;
    StatsDbFile file(threadConnection(QStringLiteral("template")), ResStatisticsDatabase::kTemplateFile);
    if (!file.isOpen())
        return file.error();
    QSqlQuery query(file.database());
    QString why;
    // The first row of a running-day file made from it.
    const auto check = ResStatisticsDatabase::canSave(query, rowToTry(query, ResStatisticsDatabase::LiveDay()), &why);
    if (check != ResStatisticsDatabase::SaveCheck::Saves) {
        full = check == ResStatisticsDatabase::SaveCheck::NoRoom || check == ResStatisticsDatabase::SaveCheck::Busy;
        return why;
    }
    if (!query.exec(QStringLiteral("select count(*) from resstatistics")) || !query.next())
        return query.lastError().text();
    const int rows = query.value(0).toInt();
    query.finish();
    return rows == 0 ? QString() : QStringLiteral("it holds %1 rows").arg(rows);
}

// A failure into `why` when it is given, else into the log.
void report(QString* why, const QString& text)
{
    if (why)
        *why = text;
    else
        qWarning("%s", qPrintable(text));
}

// Up to 24 white-space separated integers into slots 0, 1, ...
void readSlots(const QString& text, QList<int>& hourly)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size() && i < 24; ++i) {
        while (hourly.size() <= i)
            hourly.append(0);
        hourly[i] = parts[i].toInt();
    }
}

std::function<void()>& dayClosedSeam()
{
    static std::function<void()> seam;
    return seam;
}

void passDayClosedSeam()
{
    if (dayClosedSeam())
        dayClosedSeam()();
}

void syncDisk()
{
    CommandRunner::instance().system(QStringLiteral("sync"));
}

} // namespace

void ResStatisticsDatabase::setDayClosedSeam(std::function<void()> seam)
{
    dayClosedSeam() = std::move(seam);
}

QString removeSuffix(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (path.lastIndexOf(QLatin1Char('.')) < 0)
        return path;
    return dot < 0 ? name : name.left(dot);
}

ResStatisticsDatabase::ResStatisticsDatabase(const LiveDay& live, QObject* parent) : QObject(parent), mLive(live)
{
    if (!QFileInfo::exists(kLiveFile))
        resetLiveFile();
    QString why;
    QJsonObject held;
    switch (checkLiveFile(live, why, &held)) {
    case SaveCheck::Saves:
        return;
    case SaveCheck::NoRoom:
        // A full disk: the file is sound and may hold a day not yet stored
        // under its date; it is kept, and the saves go on trying.
        qWarning("%s cannot be written now (%s); it is kept as it is", qPrintable(kLiveFile), qPrintable(why));
        return;
    case SaveCheck::Busy:
        qWarning("%s is held by another program (%s); it is left as it is", qPrintable(kLiveFile), qPrintable(why));
        return;
    case SaveCheck::Refused:
        break;
    }
    // Every save would fail and the day's counts would live only in memory:
    // the file is damaged like one that does not open.
    qWarning("%s cannot be used (%s); it is made again from %s and the machine restarts", qPrintable(kLiveFile),
             qPrintable(why), qPrintable(kTemplateFile));
    showUserWarning(gaLanStr[544][gLan]);
    if (freshFile(kLiveFile)) {
        if (!held.isEmpty()) {
            StatsDbFile file(kGuiConnection, kLiveFile);
            QSqlQuery query(file.database());
            if (file.isOpen() && saveCountFromJson(held, query))
                qInfo("%s keeps the day it held", qPrintable(kLiveFile));
        }
        if (checkLiveFile(live, why) == SaveCheck::Saves) {
            DbRecovery::syncAndRestart();
            return;
        }
    }
    // A restart would find the same file again and again.
    qWarning("%s cannot be made usable (%s): the statistics are counted but not stored, and the machine does not "
             "restart",
             qPrintable(kLiveFile), qPrintable(why));
}

ResStatisticsDatabase::SaveCheck ResStatisticsDatabase::checkLiveFile(const LiveDay& live, QString& why,
                                                                      QJsonObject* day)
{
    StatsDbFile file(kGuiConnection, kLiveFile);
    why = file.error();
    if (!file.isOpen())
        return file.busy() ? SaveCheck::Busy : file.readOnly() ? SaveCheck::NoRoom : SaveCheck::Refused;
    QSqlQuery query(file.database());
    const Content held = content(query, &why);
    if (held == Content::Unreadable)
        return SaveCheck::Refused;
    const SaveCheck check = canSave(query, rowToTry(query, live), &why);
    if (check == SaveCheck::Refused && day && held == Content::Day)
        *day = loadCountFromJson(query, kLiveFile, live, false);
    return check;
}

ResStatisticsDatabase::Content ResStatisticsDatabase::content(QSqlQuery& query, QString* why)
{
    if (!query.exec(QStringLiteral("select name, value1, value2 from resstatistics "
                                   "where (name = 'statisticsjson' and ifnull(value1, '') != '') "
                                   "or name glob 'C[0-8]_D[0-8]'"))) {
        if (why)
            *why = query.lastError().text();
        query.finish();
        return Content::Unreadable;
    }
    const bool day = query.next();
    query.finish();
    return day ? Content::Day : Content::NoDay;
}

ResStatisticsDatabase::SaveCheck ResStatisticsDatabase::canSave(QSqlQuery& query, const QString& row, QString* why)
{
    QSqlError error;
    bool ok = query.exec(QStringLiteral("SAVEPOINT cansave"));
    if (!ok) {
        error = query.lastError();
    } else {
        ok = upsert(query, row) && upsert(query, row);
        if (!ok)
            error = query.lastError();
        query.finish();
        if (!query.exec(QStringLiteral("ROLLBACK TO cansave")) || !query.exec(QStringLiteral("RELEASE cansave"))) {
            if (ok)
                error = query.lastError();
            ok = false;
        }
    }
    query.finish();
    if (ok)
        return SaveCheck::Saves;
    if (why)
        *why = error.text();
    // A read-only disk refuses every write, whatever the file holds.
    if (noRoom(error) || DbRecovery::isReadOnlyError(error))
        return SaveCheck::NoRoom;
    return DbRecovery::isBusyError(error) ? SaveCheck::Busy : SaveCheck::Refused;
}

bool ResStatisticsDatabase::checkTemplate(QString* why)
{
    bool full = false;
    const QString problem = templateProblem(full);
    if (problem.isEmpty())
        return true;
    if (full) {
        // Nothing could be written, a template made again neither.
        report(why, QStringLiteral("%1 cannot be written now (%2)").arg(kTemplateFile, problem));
        return false;
    }
    const QString made = kTemplateFile + QStringLiteral(".new");
    QString error;
    if (InstallLayout::createFromLayout(made, kTemplateLayout, &error)) {
        QFile::remove(kTemplateFile);
        if (QFile::rename(made, kTemplateFile)) {
            qWarning("%s could not be used (%s); it is made again", qPrintable(kTemplateFile), qPrintable(problem));
            return true;
        }
        error = QStringLiteral("cannot rename %1").arg(made);
    }
    QFile::remove(made);
    report(why, QStringLiteral("%1 cannot be used (%2) and cannot be made again (%3): no statistics file is made "
                               "from it")
                    .arg(kTemplateFile, problem, error));
    return false;
}

bool ResStatisticsDatabase::freshFile(const QString& target, QString* why)
{
    return checkTemplate(why) && DbRecovery::restoreFile(kTemplateFile, target, why);
}

void ResStatisticsDatabase::setLiveDay(const LiveDay& live)
{
    QMutexLocker lock(&mLiveMutex);
    mLive = live;
}

ResStatisticsDatabase::LiveDay ResStatisticsDatabase::liveDay() const
{
    QMutexLocker lock(&mLiveMutex);
    return mLive;
}

bool ResStatisticsDatabase::loadCountFromJson(const QString& path, QJsonObject& out, const QString& connection,
                                              bool* leftAsItIs)
{
    StatsDbFile file(connection, path);
    if (leftAsItIs)
        *leftAsItIs = file.busy() || file.readOnly();
    if (!file.isOpen())
        return false;
    QSqlQuery query(file.database());
    QString why;
    out = loadCountFromJson(query, path, liveDay(), true, &why);
    if (!why.isEmpty())
        qWarning("%s: %s; the counts in it are dropped", qPrintable(path), qPrintable(why));
    const QString outOfRange = dayRangeProblem(out);
    if (!outOfRange.isEmpty())
        qWarning("%s: %s; such values are read as counts from 0 to %d and as the default hours", qPrintable(path),
                 qPrintable(outOfRange), INT_MAX);
    return true;
}

bool ResStatisticsDatabase::loadLiveDay(QJsonObject& out)
{
    bool leftAsItIs = false;
    if (loadCountFromJson(kLiveFile, out, kGuiConnection, &leftAsItIs))
        return true;
    if (leftAsItIs) {
        mLiveUnread = true;
        qWarning("%s is held by another program or waits on a read-only disk for its cut write to be rolled back: "
                 "its day is read once it can be, and nothing is written over it until then",
                 qPrintable(kLiveFile));
    }
    return false;
}

QJsonObject ResStatisticsDatabase::loadCountFromJson(QSqlQuery& query, const QString& path, const LiveDay& live,
                                                     bool store, QString* why)
{
    QString text = readDayRow(query);
    if (text.isEmpty()) {
        const bool isLive = removeSuffix(path) == removeSuffix(kLiveFile);
        CountGroup group;
        group.morningStart = isLive ? live.morningStart : 8;
        group.nightStart = isLive ? live.nightStart : 20;
        group.morningEnd = isLive ? live.morningEnd : kNoHour;
        group.nightEnd = isLive ? live.nightEnd : kNoHour;
        initStuCountGroup(group, QStringLiteral("default"), numCamera, gDNum);
        loadCountFromJson(group, query);
        CountGroupList day;
        if (isLive) {
            day.date = live.date;
            group.groupName = live.groupName;
        } else {
            day.date = removeSuffix(path);
        }
        day.groups.append(group);
        const QJsonObject read = StuCountToJson(day);
        // Not stored (a full or read-only disk): the day as read, which the
        // next save that goes through stores.
        if (!store || !saveCountFromJson(read, query))
            return read;
        text = readDayRow(query);
        if (text.isEmpty())
            qInfo("resstatistics laod statisticsjson fail %s", qPrintable(text));
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (why && !doc.isObject()) {
        *why = error.error != QJsonParseError::NoError
                   ? QStringLiteral("the stored day is no JSON object (%1 at offset %2 of %3 bytes)")
                         .arg(error.errorString())
                         .arg(error.offset)
                         .arg(text.toUtf8().size())
                   : QStringLiteral("the stored day is no JSON object");
    }
    return doc.object();
}

bool ResStatisticsDatabase::saveCountFromJson(const QJsonObject& json, QSqlQuery& query, QString* why)
{
    const bool ok = upsert(query, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)));
    if (!ok)
        report(why, QStringLiteral("Upsert failed: %1").arg(query.lastError().text()));
    query.finish();
    return ok;
}

bool ResStatisticsDatabase::loadCountFromJson(CountGroup& group, QSqlQuery& query)
{
    for (int c = 0; c < group.datas.size(); ++c)
        loadCountCamera(group.datas[c], c, query);
    loadCountCamera(group.total, 8, query);
    group.groupName = QStringLiteral("default");
    return true;
}

bool ResStatisticsDatabase::loadCountCamera(CountCamera& camera, int cameraNo, QSqlQuery& query)
{
    for (int d = 0; d < camera.data.size(); ++d) {
        CountDetect copy = camera.data[d];
        if (loadCountDetect(
                copy,
                QStringLiteral("select value1 ,value2 from resstatistics where name='C%1_D%2'").arg(cameraNo).arg(d),
                query))
            camera.data[d] = copy;
    }
    loadCountDetect(camera.total,
                    QStringLiteral("select value1 ,value2 from resstatistics where name='C%1_D8'").arg(cameraNo),
                    query);
    return true;
}

bool ResStatisticsDatabase::loadCountDetect(CountDetect& detect, const QString& select, QSqlQuery& query)
{
    const bool found = query.exec(select) && query.next();
    if (found) {
        readSlots(query.value(0).toString(), detect.OK);
        readSlots(query.value(1).toString(), detect.NG);
    }
    query.finish();
    return found;
}

void ResStatisticsDatabase::slotUpdateRecord(QString path)
{
    QJsonObject day;
    const bool ok = loadCountFromJson(path, day);
    emit sigLoadFinish(ok ? day : QJsonObject(), ok);
}

void ResStatisticsDatabase::slotReadStoredDay(QString date)
{
    const QString path = QDir(kDayFolder).filePath(date + QStringLiteral(".db"));
    if (!QFileInfo(path).isFile())
        return;
    QJsonObject day;
    if (loadCountFromJson(path, day))
        emit sigDayStored(date, day);
}

bool ResStatisticsDatabase::slotSaveRecord(QString curDate, QJsonObject json, bool isMove)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (mLiveUnread && !readUnreadLive(curDate)) {
        // The counts wait in the model; a day that ends meanwhile is kept.
        if (isMove)
            keepEnded(curDate, json, QStringLiteral("%1 is not read yet").arg(kLiveFile));
        return false;
    }
    json = withHeldDay(curDate, json);
    if (isMove && mHeldDay.date == curDate)
        mHeldDay = CountGroupList();
    if (!storeEndedDays()) {
        // The running-day file holds a day not stored under its date yet:
        // the running day is not written over it and waits in memory.
        if (isMove)
            keepEnded(curDate, json, QStringLiteral("the day %1 before it is not stored yet").arg(mEnded.first().date));
        return false;
    }
    const bool saved = saveLive(json, nullptr);
    QString why;
    if (isMove && !closeDay(curDate, json, saved, why)) {
        keepEnded(curDate, json, why);
        return false;
    }
    return saved;
}

bool ResStatisticsDatabase::readUnreadLive(const QString& curDate)
{
    QJsonObject held;
    {
        StatsDbFile file(kSaveConnection, kLiveFile);
        if (!file.isOpen() && (file.busy() || file.readOnly())) {
            if (!mToldUnread)
                qWarning("%s is still held by another program or on a read-only disk: the counts wait in memory",
                         qPrintable(kLiveFile));
            mToldUnread = true;
            return false;
        }
        if (file.isOpen()) {
            QSqlQuery query(file.database());
            if (content(query) == Content::Day)
                held = loadCountFromJson(query, kLiveFile, liveDay(), false);
        }
    }
    mLiveUnread = false;
    CountGroupList day;
    StuCountFromJson(day, held);
    if (day.groups.isEmpty() || !QDate::fromString(day.date, QStringLiteral("yyyy-MM-dd")).isValid())
        return true;
    qWarning("%s is free again: the day %s it holds is %s", qPrintable(kLiveFile), qPrintable(day.date),
             day.date == curDate ? "added to the counts" : "stored under its date");
    mHeldDay = day;
    // A day kept to be stored under its date takes it now; a day of
    // another date is stored under its date first, as the file holds it.
    bool inEnded = false;
    for (EndedDay& ended : mEnded) {
        if (ended.date == day.date) {
            ended.json = withHeldDay(ended.date, ended.json);
            inEnded = true;
        }
    }
    if (inEnded || day.date != curDate) {
        if (!inEnded)
            mEnded.prepend({day.date, held});
        mHeldDay = CountGroupList();
    }
    return true;
}

QJsonObject ResStatisticsDatabase::withHeldDay(const QString& date, const QJsonObject& json) const
{
    if (mHeldDay.groups.isEmpty() || mHeldDay.date != date)
        return json;
    CountGroupList day;
    StuCountFromJson(day, json);
    mergeCounts(day, mHeldDay);
    return StuCountToJson(day);
}

bool ResStatisticsDatabase::saveLive(const QJsonObject& json, QString* why)
{
    // A running-day file lost after a failed day change comes back from the template.
    if (!QFileInfo::exists(kLiveFile) && resetLiveFile(why))
        qWarning("%s was missing and was made again from %s", qPrintable(kLiveFile), qPrintable(kTemplateFile));
    StatsDbFile file(kSaveConnection, kLiveFile);
    if (!file.isOpen()) {
        report(why, QStringLiteral("statistics not saved: %1 %2").arg(kLiveFile, file.error()));
        return false;
    }
    QSqlQuery query(file.database());
    return saveCountFromJson(json, query, why);
}

void ResStatisticsDatabase::keepEnded(const QString& curDate, const QJsonObject& json, const QString& why)
{
    if (!QDate::fromString(curDate, QStringLiteral("yyyy-MM-dd")).isValid()) {
        // It can never be stored under a date: the next save writes over it.
        qWarning("statistics day \"%s\" is no date and is not stored under one", qPrintable(curDate));
        return;
    }
    mEnded.append({curDate, json});
    qWarning("statistics day %s could not be stored under its date (%s); it is kept and stored at a later save",
             qPrintable(curDate), qPrintable(why));
}

bool ResStatisticsDatabase::storeEndedDays()
{
    while (!mEnded.isEmpty()) {
        const EndedDay& day = mEnded.first();
        // Quiet: each try would log the same failure again.
        QString why;
        const bool saved = saveLive(day.json, &why);
        if (!closeDay(day.date, day.json, saved, why))
            return false;
        qInfo("statistics day %s is stored under its date now", qPrintable(day.date));
        mEnded.removeFirst();
    }
    return true;
}

// Moves the running-day file to the closed days under its date and puts a
// fresh template in its place. When that date is already closed (the clock
// was set back), the counts are added to it slot by slot instead. The
// running-day file is replaced only when its day is safely stored. A
// failure is not logged: its reason goes to `why`.
bool ResStatisticsDatabase::closeDay(const QString& curDate, const QJsonObject& json, bool liveHoldsDay, QString& why)
{
    if (!QDate::fromString(curDate, QStringLiteral("yyyy-MM-dd")).isValid()) {
        why = QStringLiteral("\"%1\" is not a date").arg(curDate);
        return false;
    }
    if (!QDir().mkpath(kDayFolder)) {
        why = QStringLiteral("cannot create the folder %1").arg(kDayFolder);
        return false;
    }
    const QString target = QDir(kDayFolder).absoluteFilePath(curDate + QStringLiteral(".db"));
    if (!QFileInfo::exists(target) && liveHoldsDay) {
        if (QFile::rename(kLiveFile, target)) {
            passDayClosedSeam();
            syncDisk();
            if (!resetLiveFile())
                qWarning("%s is missing until the next save makes it again", qPrintable(kLiveFile));
            emit sigDayStored(curDate, json);
            return true;
        }
        why = QStringLiteral("cannot move %1 to %2").arg(kLiveFile, target);
    }
    bool fresh = false;
    if (!QFileInfo::exists(target)) {
        if (!freshFile(target, &why))
            return false;
        fresh = true;
    }
    bool stored = false;
    QString unreadable;
    QJsonObject merged;
    {
        StatsDbFile file(kSaveConnection, target);
        if (!file.isOpen()) {
            why = QStringLiteral("cannot open %1: %2").arg(target, file.error());
        } else {
            QSqlQuery query(file.database());
            CountGroupList day;
            if (!fresh)
                StuCountFromJson(day, loadCountFromJson(query, target, liveDay(), false, &unreadable));
            if (day.date.isEmpty())
                day.date = curDate;
            CountGroupList closing;
            StuCountFromJson(closing, json);
            mergeCounts(day, closing);
            merged = StuCountToJson(day);
            stored = storeClosedDay(query, merged, why);
        }
    }
    if (!stored) {
        // An empty file would stand for the day: the next try makes it again.
        if (fresh)
            QFile::remove(target);
        return false;
    }
    if (!unreadable.isEmpty())
        qWarning("%s: %s; the day closed now takes its place", qPrintable(target), qPrintable(unreadable));
    passDayClosedSeam();
    syncDisk();
    // Emptied already: the fresh copy only brings it back to the template.
    resetLiveFile();
    emit sigDayStored(curDate, merged);
    return true;
}

// Whenever the power goes, the closed day is counted in one of the two
// files: its day file or the running-day file.
bool ResStatisticsDatabase::storeClosedDay(QSqlQuery& query, const QJsonObject& day, QString& why)
{
    const bool live = QFileInfo::exists(kLiveFile);
    if (live) {
        query.prepare(QStringLiteral("ATTACH DATABASE ? AS live"));
        query.addBindValue(QStringLiteral("file:") + QFileInfo(kLiveFile).absoluteFilePath() +
                           QStringLiteral("?mode=rw"));
        if (!query.exec()) {
            why = QStringLiteral("cannot open %1 beside the day: %2").arg(kLiveFile, query.lastError().text());
            query.finish();
            return false;
        }
    }
    const bool stored = query.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                        upsert(query, QString::fromUtf8(QJsonDocument(day).toJson(QJsonDocument::Indented))) &&
                        (!live || query.exec(QStringLiteral("DELETE FROM live.resstatistics"))) &&
                        query.exec(QStringLiteral("COMMIT"));
    if (!stored) {
        why = QStringLiteral("Upsert failed: %1").arg(query.lastError().text());
        query.exec(QStringLiteral("ROLLBACK"));
    }
    query.finish();
    if (live)
        query.exec(QStringLiteral("DETACH DATABASE live"));
    query.finish();
    return stored;
}

bool ResStatisticsDatabase::resetLiveFile(QString* why)
{
    const bool ok = freshFile(kLiveFile, why);
    syncDisk();
    return ok;
}
