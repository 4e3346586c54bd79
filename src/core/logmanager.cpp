#include "core/logmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <glog/logging.h>

#include "core/filecopy.h"
#include "core/logfolder.h"
#include "core/lograte.h"
#include "platform/clock.h"

LogManager* LogManager::__instance = nullptr;
const char* const LogManager::kLogDir = "./cnt_net/workspace/log/";
const char* const LogManager::kLogStdoutDir = "./cnt_net/workspace/log_stdout/";
qint64 LogManager::budgetBytes_ = 0;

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

// Cuts the file at path to its last `bytes` bytes: written beside (under a
// name the tidying deletes), then swapped in; left whole on any failure.
void keepEnd(const QString& path, qint64 bytes)
{
    QFile in(path);
    if (in.size() <= bytes || !in.open(QIODevice::ReadOnly) || !in.seek(in.size() - bytes))
        return;
    const QString beside = logPath(QStringLiteral("trim.tmp"));
    QFile out(beside);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool ok = copyRest(in, out) == CopyResult::Copied;
    out.close();
    if (!ok || out.error() != QFileDevice::NoError ||
        ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(beside);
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

    FLAGS_logbufsecs = 0;
    FLAGS_logtostderr = false;
    FLAGS_alsologtostderr = false;
    FLAGS_stderrthreshold = google::NUM_SEVERITIES; // no copies of errors on standard error either
    // The files are written under the folder's budget, not by glog's own
    // writer (whose files only end at 200 MB and are all kept).
    LogFolder::install(
        QLatin1String(kLogDir), QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
        {QStringLiteral("LOG_"), QStringLiteral("WARNING_"), QStringLiteral("ERROR_"), QStringLiteral("FATAL_")},
        budgetBytes());

    // What the places of outside input left out is told within a second,
    // also when the flood has ended.
    auto* rateReports = new QTimer(this);
    connect(rateReports, &QTimer::timeout, this, []() { LogRate::reportDue(); });
    rateReports->start(Clock::interval(int(LogRate::kWindowMs)));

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

    // 5b. Within the budget they leave room for this run's first file; the
    //     oldest go first. The newest, when it is an error log (the last
    //     run's), stays: cut to a file's share, its end kept.
    const qint64 budget = budgetBytes();
    const qint64 share = LogFolder::shareOf(budget);
    const bool newestIsError = !kept.isEmpty() && kept.last().contains(QLatin1String("_ERROR_"));
    if (newestIsError)
        keepEnd(logPath(kept.last()), share);
    qint64 total = LogFolder::folderBytes(QLatin1String(kLogDir));
    while (total + share > budget && kept.size() > (newestIsError ? 1 : 0)) {
        const QString path = logPath(kept.takeFirst());
        const qint64 size = QFileInfo(path).size();
        if (QFile::remove(path))
            total -= size;
    }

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

void LogManager::setBudgetBytes(qint64 bytes)
{
    budgetBytes_ = bytes;
}

qint64 LogManager::budgetBytes()
{
    if (budgetBytes_ > 0)
        return budgetBytes_;
    return LogFolder::budgetFor(QStorageInfo(QLatin1String(kLogDir)).bytesTotal());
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
