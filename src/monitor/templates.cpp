/*
 * Names, picks and clears the template files of a camera's step folder. The write order kept by
 * noteWritten decides which slot replacementSlot gives up next.
 */
#include "monitor/templates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "monitor/writeorder.h"

namespace Templates {

// Both numbers count from 1 in the name: camera 0, step 1 is "./cammer12".
QString folder(int camera, int step)
{
    return QStringLiteral("./cammer%1%2").arg(camera + 1).arg(step + 1);
}

QString file(int camera, int step, int slot)
{
    return folder(camera, step) + QStringLiteral("/template%1.bmp").arg(slot);
}

// With slotCount 8 and template0, template3, template5 in write order, slot 3 is chosen.
int replacementSlot(const QString& folderPath, int slotCount)
{
    const int last = slotCount - 1;
    const QFileInfoList files = WriteOrder::oldestFirst(folderPath, {QStringLiteral("template*.bmp")});
    WriteOrder::compact(folderPath, files);
    if (files.size() < 2)
        return last;
    const QFileInfo& pick = files.at(0).fileName() == QLatin1String("template0.bmp") ? files.at(1) : files.at(0);
    QString name = pick.fileName();
    name.chop(4); // ".bmp"
    bool ok = false;
    // Skips the eight letters of "template".
    const int slot = name.mid(8).toInt(&ok);
    if (!ok || slot < 1)
        return last;
    // With 8 slots, template9.bmp is deleted and slot 7 returned.
    if (slot >= slotCount) {
        QFile::remove(pick.absoluteFilePath());
        return last;
    }
    return slot;
}

int nextUsedSlot(const int* used, int slotCount, int from, int dir)
{
    if (slotCount <= 0)
        return -1;
    int i = from;
    for (int n = 0; n < slotCount; ++n) {
        // The second modulo keeps the index from going negative: from 0 backwards over 4 slots
        // gives 3. The last step returns to `from`, so a lone used slot finds itself.
        i = ((i + dir) % slotCount + slotCount) % slotCount;
        if (used[i])
            return i;
    }
    return -1;
}

void noteWritten(const QString& folderPath, int slot)
{
    WriteOrder::noteWritten(folderPath, QStringLiteral("template%1.bmp").arg(slot));
}

QString fileTime(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    return info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
}

QFileInfoList recordPictures(const QString& folderPath)
{
    return QDir(folderPath).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
}

void deleteAllButFirst(const QString& folderPath)
{
    QDir dir(folderPath);
    // entryList returns a finished list, so removing files does not disturb the loop.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.startsWith(QLatin1String("template")) && !name.contains(QLatin1String("template0.bmp")))
            dir.remove(name);
    }
}

} // namespace Templates
