/*
 * Puts folders and files onto the disk in guarded steps: each creating step asks mounted() first,
 * refuses a target that exists already, and appends the path to mWritten once it is made.
 * copyTree() recurses through makeFolder() and copyFile(), so the same checks hold at each level
 * and mWritten lists a folder before its contents. A failure is logged by fail(), whose false is
 * passed straight up. Nothing is undone on the way; that waits for a call of removeWritten().
 */
#include "core/exportwriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <utility>

#include "core/filecopy.h"
#include "platform/mountpoint.h"

ExportWriter::ExportWriter(const QString& mount, std::function<void()> afterEachFile)
    : mMount(mount), mAfterEachFile(std::move(afterEachFile))
{
}

bool ExportWriter::makeFolder(const QString& path)
{
    if (!mounted(path))
        return false;
    if (!QDir().mkdir(path))
        return fail(QStringLiteral("cannot create"), path);
    mWritten << path;
    return true;
}

bool ExportWriter::useFolder(const QString& path)
{
    const QFileInfo there(path);
    // A link to a folder falls through to makeFolder(), where mkdir fails because the name is
    // taken.
    if (there.isDir() && !there.isSymLink())
        return mounted(path);
    return makeFolder(path);
}

bool ExportWriter::copyTree(const QString& source, const QString& target)
{
    if (!makeFolder(target))
        return false;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        const QString to = target + QLatin1Char('/') + e.fileName();
        if (e.isDir()) {
            // Following a link that points back to a parent folder would recurse without end.
            if (!e.isSymLink() && !copyTree(e.absoluteFilePath(), to))
                return false;
        } else if (e.isFile()) {
            if (!copyFile(e.absoluteFilePath(), to))
                return false;
            if (mAfterEachFile)
                mAfterEachFile();
        } else {
            qInfo().noquote() << "export: left out" << e.absoluteFilePath();
        }
    }
    return true;
}

bool ExportWriter::copyFile(const QString& from, const QString& to)
{
    if (!mounted(to))
        return false;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read"), from);
    QFile out(to);
    // NewOnly refuses an existing file, so removeWritten() cannot delete one that was there
    // before.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("cannot create"), to);
    // Noted before the first byte, so that a half-written file is taken off too.
    mWritten << to;
    qint64 copied = 0;
    const CopyResult copy = copyRest(in, out, &copied);
    if (copy == CopyResult::ReadFailed)
        return fail(QStringLiteral("cannot read"), from);
    if (copy == CopyResult::WriteFailed)
        return fail(QStringLiteral("cannot write"), to);
    // flush() comes first: fsync does not see bytes still held in QFile's own buffer.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(QStringLiteral("cannot write"), to);
    out.close();
    if (QFileInfo(to).size() != copied)
        return fail(QStringLiteral("size differs after the copy"), to);
    // Unmounted while it was written: it may have landed on the system disk.
    return mounted(to);
}

void ExportWriter::removeWritten()
{
    // Newest first empties a folder before its own turn, as rmdir takes only empty ones.
    for (auto it = mWritten.crbegin(); it != mWritten.crend(); ++it)
        if (!QFile::remove(*it))
            QDir().rmdir(*it);
    mWritten.clear();
}

bool ExportWriter::mounted(const QString& next)
{
    if (isMountPoint(mMount))
        return true;
    return fail(QStringLiteral("USB disk not mounted any more, stopped before"), next);
}

bool ExportWriter::fail(const QString& what, const QString& path)
{
    qWarning().noquote() << "export:" << what << path;
    return false;
}
