#pragma once
// Turns the framework's messages into glog files below
// "./cnt_net/workspace/log/", keeps that folder tidy across runs and within
// its byte budget (core/logfolder.h), and writes a crash report into the
// error log when the process dies on a fatal signal (SIGSEGV, SIGILL,
// SIGFPE, SIGABRT, SIGBUS; not SIGTERM, which asks the program to end and
// keeps the handler the program set). Once a second it has the places that
// limit the lines of outside input report what they left out
// (core/lograte.h). Made once by the start-up code; never destroyed.

#include <QObject>
#include <QString>
#include <cstddef>

class LogManager : public QObject
{
    Q_OBJECT
public:
    // Creates the log folders, tidies the logs of earlier runs, prunes
    // log_stdout, sets glog up with the folder's budget and installs the
    // message handler.
    explicit LogManager(QObject* parent = nullptr);

    // Tidies the log folder: removes the links and the newest WARNING, ERROR
    // and FATAL files of the last run, turns its INFO files into kept logs
    // ("<n>_LOG_yyyyMMdd_hhmmss.txt", "_ERROR_" when that run logged an
    // error), deletes strays and keeps the 20 newest kept logs numbered 1..20,
    // fewer when they would leave this run less than a file's share of the
    // budget (the oldest go; the newest stays when it is an error log, cut
    // to a share).
    static void clearup_cachelogfile();

    // Bytes the log folder may hold: this run's files and the kept logs
    // together. By default LogFolder::budgetFor the folder's disk; a test
    // sets a smaller one before the manager is made (0: the default).
    static void setBudgetBytes(qint64 bytes);
    static qint64 budgetBytes();

    // The framework's message handler (installed by the constructor).
    static void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg);

    // Writes out everything logged so far (every severity); harmless before
    // the log is set up.
    static void flush();

    static LogManager* __instance; // set by the start-up code

    static const char* const kLogDir;       // "./cnt_net/workspace/log/"
    static const char* const kLogStdoutDir; // "./cnt_net/workspace/log_stdout/"
    static const int kKeptLogs = 20;
    static const int kKeptStdoutLogs = 50;

private:
    static void pruneStdoutLogs();

    static qint64 budgetBytes_;
};

// Writer for glog's failure signal handler: each piece of the crash report
// becomes one ERROR line, then the error logs are flushed.
void SignalHandle(const char* data, std::size_t size);
