#include "core/logmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <glog/logging.h>

LogManager* LogManager::__instance = nullptr;
const char* const LogManager::kLogDir = "./cnt_net/workspace/log/";
const char* const LogManager::kLogStdoutDir = "./cnt_net/workspace/log_stdout/";

namespace {

QString logPath(const QString& name)
{
    return QLatin1String(LogManager::kLogDir) + name;
}

// The parts of a kept log name ("<n>_LOG_yyyyMMdd_hhmmss.txt").
QStringList underscoreParts(const QString& name)
{
    return name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
}

} // namespace

LogManager::LogManager(QObject* parent) : QObject(parent)
{
    QDir().mkpath(QLatin1String(kLogDir));
    QDir().mkpath(QLatin1String(kLogStdoutDir));

    clearup_cachelogfile();
    pruneStdoutLogs();

    // glog keeps a pointer into the program name, so it has to outlive the process.
    static QByteArray programName;
    if (!google::IsGoogleLoggingInitialized()) {
        programName = QCoreApplication::applicationFilePath().toLatin1();
        google::InitGoogleLogging(programName.constData());
    }

    FLAGS_log_dir = kLogDir;
    FLAGS_logbufsecs = 0;
    FLAGS_max_log_size = 200;
    FLAGS_stop_logging_if_full_disk = true;
    FLAGS_logtostderr = false;
    FLAGS_alsologtostderr = false;
    FLAGS_stderrthreshold = google::NUM_SEVERITIES; // no copies of errors on standard error either
    google::SetLogFilenameExtension(".log");
    google::SetLogDestination(google::GLOG_INFO, "./cnt_net/workspace/log/LOG_");
    google::SetLogDestination(google::GLOG_WARNING, "./cnt_net/workspace/log/WARNING_");
    google::SetLogDestination(google::GLOG_ERROR, "./cnt_net/workspace/log/ERROR_");
    google::SetLogDestination(google::GLOG_FATAL, "./cnt_net/workspace/log/FATAL_");

    // The crash report is for the fatal signals only: a request to end
    // (SIGTERM) keeps whatever handler the program gave it, so that a
    // plain "kill" leaves no crash trace and the next start does not take
    // this run for a crashed one.
    struct sigaction termAction = {};
    ::sigaction(SIGTERM, nullptr, &termAction);
    google::InstallFailureSignalHandler();
    ::sigaction(SIGTERM, &termAction, nullptr);
    google::InstallFailureWriter(&SignalHandle);
    qInstallMessageHandler(&LogManager::outputMessage);
}

void LogManager::clearup_cachelogfile()
{
    QDir dir{QString::fromLatin1(kLogDir)};

    // 1. The links of the last run. A link's target is resolved before the
    //    link goes, otherwise it could no longer be found.
    bool hadErrorLog = false;
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*")}, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo& fi : entries) {
        if (!fi.exists() || !fi.isSymLink())
            continue;
        const QString path = fi.filePath();
        if (path.contains(QLatin1String(".ERROR")))
            hadErrorLog = true;
        if (path.contains(QLatin1String(".INFO"))) {
            QFile::remove(path);
        } else {
            const QString target = fi.canonicalFilePath();
            QFile::remove(path);
            if (!target.isEmpty())
                QFile::remove(target);
        }
    }

    // 2. Every file name with a dot, by name.
    QStringList names = dir.entryList({QStringLiteral("*.*")}, QDir::Files | QDir::Hidden, QDir::Name);

    // 3. The numbered logs, smallest number first.
    QStringList kept;
    for (;;) {
        int best = -1;
        qlonglong bestNumber = 0;
        for (int i = 0; i < names.size(); ++i) {
            const QStringList parts = underscoreParts(names.at(i));
            if (parts.size() != 4)
                continue;
            bool ok = false;
            const qlonglong n = parts.at(0).toLongLong(&ok, 10);
            if (!ok)
                continue;
            if (best < 0 || n > bestNumber) {
                best = i;
                bestNumber = n;
            }
        }
        if (best < 0)
            break;
        kept.prepend(names.takeAt(best));
    }

    // 4. glog files of earlier runs become kept logs; everything else goes.
    const QString mark = hadErrorLog ? QStringLiteral("X_ERROR_") : QStringLiteral("X_LOG_");
    for (const QString& name : qAsConst(names)) {
        const QStringList parts = underscoreParts(name);
        if (parts.size() != 2) {
            QFile::remove(logPath(name));
            continue;
        }
        const QString stampText = parts.at(1).section(QLatin1Char('.'), 0, 0);
        const QDateTime stamp = QDateTime::fromString(stampText, QStringLiteral("yyyyMMdd-hhmmss"));
        if (!stamp.isValid()) {
            // Unreadable time stamp: the file cannot be named, so it goes now
            // rather than taking the place of a kept log.
            QFile::remove(logPath(name));
            continue;
        }
        const QString newName = mark + stamp.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".txt");
        QFile::remove(logPath(newName));
        QFile::rename(logPath(name), logPath(newName));
        kept.append(newName);
    }

    // 5. The 20 newest stay.
    while (kept.size() > kKeptLogs)
        QFile::remove(logPath(kept.takeFirst()));

    // 6. Numbered from 1 (oldest) upwards.
    for (int i = 0; i < kept.size(); ++i) {
        const QString& name = kept.at(i);
        QStringList parts = underscoreParts(name);
        if (parts.size() != 4) {
            QFile::remove(logPath(name));
            continue;
        }
        parts[0] = QString::number(i + 1);
        const QString newName = parts.join(QLatin1Char('_'));
        if (newName != name)
            QFile::rename(logPath(name), logPath(newName));
    }
}

void LogManager::pruneStdoutLogs()
{
    QDir dir{QString::fromLatin1(kLogStdoutDir)};
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*")}, QDir::Files, QDir::Time);
    while (files.size() > kKeptStdoutLogs)
        QFile::remove(files.takeLast().filePath());
}

void LogManager::outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    QByteArray file("unknow");
    if (context.file) {
        file = QByteArray(context.file);
        const int slash = file.lastIndexOf('/');
        if (slash >= 0)
            file = file.mid(slash + 1);
    }
    const QByteArray text = msg.toUtf8();

    switch (type) {
    case QtInfoMsg:
        google::LogMessage(file.constData(), context.line, google::GLOG_INFO).stream()
            << std::string(text.constData(), size_t(text.size()));
        break;
    case QtWarningMsg:
        google::LogMessage(file.constData(), context.line, google::GLOG_INFO).stream()
            << "---warning--- " << std::string(text.constData(), size_t(text.size()));
        break;
    case QtCriticalMsg:
        LOG(ERROR) << '\t' << std::string(text.constData(), size_t(text.size()));
        break;
    case QtFatalMsg:
        LOG(FATAL) << '\t' << std::string(text.constData(), size_t(text.size()));
        break;
    default: // debug and anything else
        break;
    }
}

void LogManager::flush()
{
    if (google::IsGoogleLoggingInitialized())
        google::FlushLogFiles(google::GLOG_INFO);
}

void SignalHandle(const char* data, std::size_t size)
{
    LOG(ERROR) << std::string(data, size);
    google::FlushLogFiles(google::GLOG_ERROR);
}
