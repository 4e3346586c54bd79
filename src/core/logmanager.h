#pragma once
// Turns the framework's messages into glog files below
// "./cnt_net/workspace/log/", keeps that folder tidy across runs and writes
// a crash report into the error log when the process dies on a fatal
// signal (SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS; not SIGTERM, which
// asks the program to end and keeps the handler the program set).
// Made once by the start-up code; never destroyed.

#include <QObject>
#include <QString>
#include <cstddef>

class LogManager : public QObject
{
    Q_OBJECT
public:
    // Creates the log folders, tidies the logs of earlier runs, prunes
    // log_stdout, sets glog up and installs the message handler.
    explicit LogManager(QObject* parent = nullptr);

    // Tidies the log folder: removes the links and the newest WARNING, ERROR
    // and FATAL files of the last run, turns its INFO files into kept logs
    // ("<n>_LOG_yyyyMMdd_hhmmss.txt", "_ERROR_" when that run logged an
    // error), deletes strays and keeps the 20 newest kept logs numbered 1..20.
    static void clearup_cachelogfile();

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
};

// Writer for glog's failure signal handler: each piece of the crash report
// becomes one ERROR line, then the error logs are flushed.
void SignalHandle(const char* data, std::size_t size);
