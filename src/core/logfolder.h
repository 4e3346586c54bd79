#pragma once
// The log folder under a byte budget: this run's files and the kept logs
// of earlier runs together hold at most budgetBytes.
//
// The run's files are written here instead of by glog's own file writer:
// each severity has a logger (google::base::SetLogger) that writes files
// named as glog names its own ("<prefix>yyyyMMdd-hhmmss.<pid>.log", the
// link "<program>.<SEVERITY>" on the newest), so the tidying at the next
// start treats them as before. A file that would pass its share of the
// budget (shareOf) is closed and a new one begun. When the folder would
// pass the budget the oldest files go first: the kept logs by their
// number, then this run's closed files. They never take the newest kept
// log when it is an error log ("<n>_ERROR_..."; the newest earlier run's)
// nor an open file of this run. A write that fails (a full disk) loses its
// line; logging stops while the disk is full and the program goes on.

#include <QString>
#include <QStringList>

#include <memory>

namespace google {
namespace base {
class Logger;
}
} // namespace google

class LogFolder
{
public:
    // The budget that fits a disk of diskBytes: 256 MiB, or a tenth of a
    // disk smaller than 2.5 GiB; 256 MiB when the size is not known (0).
    static qint64 budgetFor(qint64 diskBytes);
    // What one file may hold of a budget: an eighth of it.
    static qint64 shareOf(qint64 budgetBytes);

    // The kept logs of dir ("<n>_LOG_..." and "<n>_ERROR_..."), smallest
    // number first, and in *newestError the newest of them when it is an
    // error log (removed from the list).
    static QStringList keptLogs(const QString& dir, QString* newestError);
    // Bytes of the regular files of dir (links not counted).
    static qint64 folderBytes(const QString& dir);

    // Starts the budget of dir (the tidying has run) and makes each
    // severity's logger of glog write there: prefixes[s] begins the names
    // of severity s's files (INFO, WARNING, ERROR, FATAL), linkBase the
    // links. The loggers belong to glog; they share the folder's state.
    static void install(const QString& dir, const QString& linkBase, const QStringList& prefixes, qint64 budgetBytes);

private:
    LogFolder() = delete;
};
