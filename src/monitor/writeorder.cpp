#include "monitor/writeorder.h"

#include <QFile>
#include <QHash>
#include <algorithm>

#include "core/savefile.h"

namespace WriteOrder {

namespace {

const QString kFile = QStringLiteral(".writeorder");

// Lines of the order file; an unreadable or missing file has none. A line
// cut by a power loss names no file and is passed over by the callers.
QStringList readNames(const QString& folder)
{
    QFile f(QDir(folder).filePath(kFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QFileInfoList oldestFirst(const QString& folder, const QStringList& patterns, QDir::Filters filters)
{
    const QFileInfoList byTime = QDir(folder).entryInfoList(patterns, filters, QDir::Time | QDir::Reversed);
    // Position of each name's last line: a name written again counts there.
    QHash<QString, int> written;
    const QStringList names = readNames(folder);
    for (int i = 0; i < names.size(); ++i)
        written.insert(names.at(i), i);
    QFileInfoList unnamed;
    QVector<QPair<int, QFileInfo>> named;
    for (const QFileInfo& entry : byTime) {
        const auto at = written.constFind(entry.fileName());
        if (at == written.constEnd())
            unnamed << entry;
        else
            named.append({at.value(), entry});
    }
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& n : named)
        unnamed << n.second;
    return unnamed;
}

bool noteWritten(const QString& folder, const QString& name)
{
    QFile f(QDir(folder).filePath(kFile));
    QByteArray line = name.toUtf8() + '\n';
    if (f.open(QIODevice::ReadWrite | QIODevice::Append)) {
        // A last line cut by a power loss ends here, so it does not swallow the name.
        char last = '\n';
        if (f.size() > 0 && (!f.seek(f.size() - 1) || !f.getChar(&last)))
            last = 0;
        if (last != '\n')
            line.prepend('\n');
        if (f.write(line) == line.size() && f.flush())
            return true;
    }
    qWarning("the write order of %s cannot note %s: %s", qPrintable(folder), qPrintable(name),
             qPrintable(f.errorString()));
    return false;
}

void compact(const QString& folder, const QFileInfoList& kept)
{
    // Lines for files that are gone are dropped once they are as many as
    // the files kept (and a few more): the file stays small, and is
    // rewritten about once for every `kept` files written.
    const int lines = readNames(folder).size();
    if (lines <= 2 * kept.size() + 16)
        return;
    QByteArray names;
    for (const QFileInfo& entry : kept)
        names += entry.fileName().toUtf8() + '\n';
    QString why;
    if (!writeWhole(QDir(folder).filePath(kFile), names, &why))
        qWarning("the write order of %s not rewritten: %s", qPrintable(folder), qPrintable(why));
}

} // namespace WriteOrder
