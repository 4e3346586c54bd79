/*
 * Runs an external exporter over the statistics databases of a date range and moves the report
 * folders it leaves onto a mounted disk. The entry is work: it picks the databases with
 * exportFileList, has exportToHistogram run the exporter and count its progress lines, then
 * copies, syncs and deletes the reports. The members total and done carry the progress between the
 * two, so work sets them before the exporter starts. The outcome goes out through finish.
 */
#include "monitor/exportresultworker.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "core/exportwriter.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

const char* const kStatisticsExporter = "./cnt_net/export_result_statistics/export_result_statistics";

namespace {

// Relative like the exporter's path, so all three depend on the working directory of the process.
const char* const kDayFolder = "./ResStatistics";
const char* const kLiveFile = "./ResStatistics.db";

// Logs how a process ended; true for a normal end with exit code 0.
bool reportEnd(QProcess& process, bool finished)
{
    // A program that never started has no exit status worth reading, so this case is told apart
    // first.
    if (!finished && process.error() == QProcess::FailedToStart) {
        qWarning().noquote() << "Process did not start:" << process.program() << process.errorString();
        return false;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        qWarning("Process crashed!");
        return false;
    }
    if (!finished) {
        qWarning().noquote() << "Process did not finish:" << process.program() << process.errorString();
        // Still running after the timeout: it is killed and given up to a second to go before the
        // QProcess is destroyed.
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    qInfo() << "Process finished with exit code:" << process.exitCode();
    return process.exitCode() == 0;
}

// Cuts at the first NUL byte and trims, so a raw "Done\r\n" compares as "Done".
QString lineText(const QByteArray& raw)
{
    QByteArray line = raw;
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    return QString::fromLocal8Bit(line).trimmed();
}

} // namespace

// Both ends of the range count. An invalid date or a range that ends before it starts gives an
// empty list, and the live file, standing for today, comes last.
QStringList exportFileList(const QString& dayFolder, const QString& liveFile, QDate from, QDate to, QDate today)
{
    QStringList files;
    if (!from.isValid() || !to.isValid())
        return files;
    const QStringList names = QDir(dayFolder).entryList({QStringLiteral("*.db")},
                                                        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // The name up to its first dot must be a date: "2024-03-05.db" gives 2024-03-05, while
        // "backup.db" gives an invalid date and is skipped.
        const QDate day = QDate::fromString(name.section(QLatin1Char('.'), 0, 0), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day >= from && day <= to)
            files << dayFolder + QLatin1Char('/') + name;
    }
    if (today >= from && today <= to)
        files << liveFile;
    return files;
}

QString exportProgressText(int total, int done)
{
    // Integer division rounds down, so 1 of 3 shows 33; a total of 0 shows 0 instead of dividing
    // by zero.
    const int percent = total > 0 ? done * 100 / total : 0;
    return ExportResultWorker::tr("生产统计导出中%1%").arg(percent);
}

ExportResultWorker::ExportResultWorker(QObject* parent) : QObject(parent)
{
}

// Blocks until the exporter ends or timeoutMs has passed; -1 waits without limit. It adds to done
// without resetting it.
bool ExportResultWorker::exportToHistogram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    qInfo("start export to histogram");
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    auto readLines = [this, &process] {
        // Takes whole lines only; a half-received "Do" stays buffered until the rest of its line
        // arrives.
        while (process.canReadLine()) {
            const QString line = lineText(process.readLine());
            qDebug().noquote() << line;
            if (line.startsWith(QLatin1String("Done"))) {
                ++done;
                emit exportProgress(total, done);
            }
        }
    };
    connect(&process, &QProcess::readyReadStandardOutput, this, readLines);
    connect(&process, &QProcess::readyReadStandardError, &process,
            [&process] { qDebug().noquote() << process.readAllStandardError(); });
    process.start(QIODevice::ReadWrite);
    const bool finished = process.waitForFinished(timeoutMs);
    readLines();
    // A last line without its line end.
    const QString rest = lineText(process.readAllStandardOutput());
    if (rest.startsWith(QLatin1String("Done"))) {
        ++done;
        emit exportProgress(total, done);
    }
    return reportEnd(process, finished);
}

void ExportResultWorker::work(QPair<QString, QString> range, QString mountPoint)
{
    qInfo("start export Statistics result work");
    // Read once, so the folder name and the day counted as today belong to the same moment.
    const QDateTime now = Clock::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    const QDate from = QDate::fromString(range.first, QStringLiteral("yyyy-MM-dd"));
    const QDate to = QDate::fromString(range.second, QStringLiteral("yyyy-MM-dd"));
    const QStringList files = exportFileList(QLatin1String(kDayFolder), QLatin1String(kLiveFile), from, to, now.date());
    total = files.size();
    done = 0;
    emit exportProgress(total, 0);

    // The files travel as one comma-separated argument, such as
    // "./ResStatistics/2024-03-05.db,./ResStatistics.db".
    bool ok = exportToHistogram(QLatin1String(kStatisticsExporter), {files.join(QLatin1Char(','))}, -1);

    // Every report folder the exporter left (what a failed run left too)
    // goes onto the disk below a folder of this export, and leaves the
    // panel only once all of them are whole on the disk.
    const QString mount = SysPaths::map(mountPoint);
    const QString target = mount + QLatin1Char('/') + stamp;
    const QDir dayFolder{QLatin1String(kDayFolder)};
    // Listed once, after the exporter ended: the copy and the removal below walk the same names,
    // so a folder appearing later is not removed uncopied.
    const QStringList reports = dayFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ExportWriter writer(mount, afterEachFile);
    bool copied = !mountPoint.isEmpty() && writer.useFolder(target);
    for (const QString& name : reports) {
        if (!copied)
            break;
        copied = writer.copyTree(dayFolder.filePath(name), target + QLatin1Char('/') + name);
    }
    // Synced while the disk stayed: the folders' entries are on it too.
    copied = copied && CommandRunner::instance().run(QStringLiteral("sync"), {}).exitCode == 0 &&
             writer.mounted(QStringLiteral("removing the exported reports"));
    // The report folders stay in place here, so the next export lists and copies them again.
    if (!copied) {
        writer.removeWritten();
        qWarning().noquote() << "statistics export to" << mountPoint << "failed; the reports stay in" << kDayFolder;
        ok = false;
    } else {
        for (const QString& name : reports) {
            if (!QDir(dayFolder.filePath(name)).removeRecursively()) {
                qWarning().noquote() << "export: cannot remove the exported report" << dayFolder.filePath(name);
                // The copy is on the disk, yet the export reports failure; the remaining folders
                // are still removed.
                ok = false;
            }
        }
    }
    qInfo("sync finish");
    emit finish(ok);
}
