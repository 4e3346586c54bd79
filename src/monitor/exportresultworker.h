#pragma once
// The statistics export, run on a thread of its own: collects the day files
// of a date range, runs our exporter program on them (one argument: the
// paths joined by ","; every output line beginning with "Done" is one file
// finished), copies every folder the exporter left directly inside
// "./ResStatistics" onto the export disk below "<mount point>/<stamp>"
// (stamp = start time "yyyy-MM-dd_hh.mm.ss"), each file only while the
// disk is mounted (ExportWriter), syncs, and only then removes those
// folders from the panel; it reports the end with whether everything went
// through. A failed copy takes off what it wrote and keeps every report
// folder for the next export.
//
// Paths are relative to the working directory (the installation); the
// mount point is as the system sees it and goes through SysPaths.

#include <QDate>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// The exporter program of the installation.
extern const char* const kStatisticsExporter;

// The files of an export from `from` to `to` (both included): the names of
// dayFolder's "*.db" entries whose part before the first "." is a date in
// the range, in name order, as dayFolder + "/" + name; then liveFile when
// today lies in the range. An invalid end gives no files.
QStringList exportFileList(const QString& dayFolder, const QString& liveFile, QDate from, QDate to, QDate today);

// The status text of a running export: "生产统计导出中<done x 100 / total>%"
// (integer division; 0% while nothing is to do).
QString exportProgressText(int total, int done);

class ExportResultWorker : public QObject
{
    Q_OBJECT
public:
    explicit ExportResultWorker(QObject* parent = nullptr);

    // Runs the exporter, counting its "Done" lines into `done`; true when it
    // started and ended with exit code 0.
    bool exportToHistogram(const QString& program, const QStringList& arguments, int timeoutMs);

    // Runs after each file copied onto the disk (tests pull the disk there).
    void setAfterEachFile(std::function<void()> hook) { afterEachFile = std::move(hook); }

    int totalFiles() const { return total; }
    int doneFiles() const { return done; }

public slots:
    // range: first and last day "yyyy-MM-dd"; mountPoint: where the export
    // disk is mounted.
    void work(QPair<QString, QString> range, QString mountPoint);

signals:
    void exportProgress(int total, int done);
    void finish(bool ok);

private:
    int total = 0;
    int done = 0;
    std::function<void()> afterEachFile;
};
