#include "core/logfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QList>
#include <QRegularExpression>

#include <fcntl.h>
#include <glog/logging.h>
#include <mutex>
#include <unistd.h>

namespace {

const qint64 kBudgetBytes = 256LL * 1024 * 1024;
const int kBudgetDiskShare = 10; // a small disk gives a tenth
const int kFileShare = 8;        // a file holds an eighth of the budget
const int kSeverities = 4;

const char* const kSeverityNames[kSeverities] = {"INFO", "WARNING", "ERROR", "FATAL"};

// What every file of the run shares: the budget, the bytes counted in the
// folder and the files that may go, oldest first.
class Folder
{
public:
    Folder(const QString& dir, const QString& linkBase, qint64 budgetBytes)
        : dir_(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')), linkBase_(linkBase),
          budget_(budgetBytes), share_(LogFolder::shareOf(budgetBytes)), total_(LogFolder::folderBytes(dir))
    {
        QString newestError;
        for (const QString& name : LogFolder::keptLogs(dir, &newestError))
            removable_.append(dir_ + name);
    }

    qint64 share() const { return share_; }

    // Deletes the oldest removable files until `bytes` more fit the budget
    // (or none is left). Called under the lock.
    void makeRoom(qint64 bytes)
    {
        while (total_ + bytes > budget_ && !removable_.isEmpty()) {
            const QString path = removable_.takeFirst();
            const qint64 size = QFileInfo(path).size();
            if (QFile::remove(path))
                total_ -= size;
        }
    }

    // A new file of severity stamped `*when` (seconds since the epoch):
    // created with a name no other file has, linked as the newest, its
    // header written; *when is the stamp it got. -1 when it cannot be made.
    // Called under the lock.
    int create(int severity, const QString& prefix, qint64* when, QString* path, qint64* written)
    {
        makeRoom(share_);
        const QString pid = QString::number(::getpid());
        // Two files begun within one second would share a name: the later
        // one takes the next free second.
        for (int step = 0; step < 60; ++step, ++*when) {
            const QDateTime stamp = QDateTime::fromSecsSinceEpoch(*when);
            const QString name = prefix + stamp.toString(QStringLiteral("yyyyMMdd-hhmmss")) + QLatin1Char('.') + pid +
                                 QStringLiteral(".log");
            const QByteArray full = QFile::encodeName(dir_ + name);
            const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, 0664);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return -1;
            }
            const QByteArray link =
                QFile::encodeName(dir_ + linkBase_ + QLatin1Char('.') + QLatin1String(kSeverityNames[severity]));
            ::unlink(link.constData());
            if (::symlink(QFile::encodeName(name).constData(), link.constData()) != 0) {
                // A missing link only costs the next start its marks.
            }
            *path = dir_ + name;
            *written = 0;
            const QByteArray header =
                QStringLiteral("Log file created at: %1\nRunning on machine: %2\n"
                               "Log line format: [IWEF]yyyymmdd hh:mm:ss.uuuuuu threadid "
                               "file:line] msg\n")
                    .arg(stamp.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")), QHostInfo::localHostName())
                    .toUtf8();
            append(fd, header.constData(), size_t(header.size()), written);
            return fd;
        }
        return -1;
    }

    // Writes what the disk takes and counts it.
    void append(int fd, const char* data, size_t size, qint64* written)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            *written += n;
            total_ += n;
        }
    }

    // A file of this run closed: it may go, after the files begun before it.
    void closed(const QString& path, quint64 begun)
    {
        int at = removable_.size();
        while (at > 0 && closedOrder_.value(removable_.at(at - 1), 0) > begun)
            --at;
        removable_.insert(at, path);
        closedOrder_.insert(path, begun);
    }

    quint64 nextBegun() { return ++begun_; }

    std::mutex mutex;

private:
    const QString dir_;
    const QString linkBase_;
    const qint64 budget_;
    const qint64 share_;
    qint64 total_ = 0;
    QStringList removable_;
    QHash<QString, quint64> closedOrder_; // this run's closed files by when they were begun
    quint64 begun_ = 0;
};

// The logger of one severity: its current file, a new one at its share.
class SeverityFile : public google::base::Logger
{
public:
    SeverityFile(std::shared_ptr<Folder> folder, int severity, const QString& prefix)
        : folder_(std::move(folder)), severity_(severity), prefix_(prefix)
    {
    }
    ~SeverityFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void Write(bool /*force_flush*/, time_t timestamp, const char* message, size_t length) override
    {
        if (length == 0)
            return; // glog's flush before a fatal end: nothing is buffered
        std::lock_guard<std::mutex> lock(folder_->mutex);
        if (fd_ >= 0 && written_ + qint64(length) > folder_->share()) {
            ::close(fd_);
            fd_ = -1;
            folder_->closed(path_, begun_);
        }
        if (fd_ < 0) {
            // Stamps grow with every file, so the names of this run's files
            // sort as they were begun, even when an earlier one is gone.
            qint64 stamp = qMax(qint64(timestamp), lastStamp_ + 1);
            fd_ = folder_->create(severity_, prefix_, &stamp, &path_, &written_);
            if (fd_ < 0)
                return; // tried again with the next line
            lastStamp_ = stamp;
            begun_ = folder_->nextBegun();
        }
        folder_->makeRoom(qint64(length));
        folder_->append(fd_, message, length, &written_);
    }

    void Flush() override {}

    google::uint32 LogSize() override
    {
        std::lock_guard<std::mutex> lock(folder_->mutex);
        return google::uint32(qBound<qint64>(0, written_, 0xffffffffLL));
    }

private:
    const std::shared_ptr<Folder> folder_;
    const int severity_;
    const QString prefix_;
    int fd_ = -1;
    QString path_;
    qint64 written_ = 0;
    quint64 begun_ = 0;
    qint64 lastStamp_ = 0;
};

} // namespace

qint64 LogFolder::budgetFor(qint64 diskBytes)
{
    if (diskBytes <= 0)
        return kBudgetBytes;
    return qMin(kBudgetBytes, diskBytes / kBudgetDiskShare);
}

qint64 LogFolder::shareOf(qint64 budgetBytes)
{
    return qMax<qint64>(1, budgetBytes / kFileShare);
}

QStringList LogFolder::keptLogs(const QString& dir, QString* newestError)
{
    static const QRegularExpression kept(QStringLiteral("^(\\d+)_(LOG|ERROR)_\\d{8}_\\d{6}\\.txt$"));
    QMap<qlonglong, QString> byNumber;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = kept.match(name);
        if (m.hasMatch())
            byNumber.insert(m.captured(1).toLongLong(), name);
    }
    QStringList list = byNumber.values();
    newestError->clear();
    if (!list.isEmpty() && list.last().contains(QLatin1String("_ERROR_")))
        *newestError = list.takeLast();
    return list;
}

qint64 LogFolder::folderBytes(const QString& dir)
{
    qint64 total = 0;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& fi : files)
        total += fi.size();
    return total;
}

void LogFolder::install(const QString& dir, const QString& linkBase, const QStringList& prefixes, qint64 budgetBytes)
{
    const auto folder = std::make_shared<Folder>(dir, linkBase, budgetBytes);
    for (int s = 0; s < kSeverities && s < prefixes.size(); ++s)
        google::base::SetLogger(s, new SeverityFile(folder, s, prefixes.at(s)));
}
