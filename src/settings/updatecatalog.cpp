/*
 * Walks a server's directory listings through the given fetcher and sorts the packages found into
 * columns. read() starts readListing at the root; that fetches a page, has listingLines cut it
 * into lines and hands them to parse, which either stores packages or calls readListing again for
 * folders. The recursion shares mVisited, mGaveUp and mColumns, and nothing resets them, so a
 * second read() on the same object fetches nothing.
 */
#include "settings/updatecatalog.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>

namespace {

const char* const kSuffixes[] = {"gz", "tar", "rar"};

} // namespace

UpdateCatalog::UpdateCatalog(QString rootUrl, Fetcher fetch) : mRoot(std::move(rootUrl)), mFetch(std::move(fetch))
{
}

void UpdateCatalog::read()
{
    readListing(mRoot, -1, 0);
}

QString UpdateCatalog::urlOf(const QString& name) const
{
    for (const UpdateColumn& column : mColumns) {
        // parse appends to names and urls in pairs, so an index found in one fits the other.
        const int at = column.names.indexOf(name);
        if (at >= 0)
            return column.urls.value(at);
    }
    return QString();
}

QStringList UpdateCatalog::listingLines(const QByteArray& body, bool* ok)
{
    if (ok)
        *ok = false;
    const int zero = body.indexOf('\0');
    // Latin-1 has a character for every byte, so decoding cannot fail; the parser then gets UTF-8,
    // which XML assumes when no encoding is declared.
    QString text = QString::fromLatin1(zero < 0 ? body : body.left(zero));
    text.remove(QStringLiteral("<hr>"));

    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text.toUtf8(), false, &error, &line, &column)) {
        qDebug().noquote() << "Error: Parse error at line " + QString::number(line) + ", " + "column " +
                                  QString::number(column) + ": " + error;
        return {};
    }
    if (ok)
        *ok = true;
    QStringList lines;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (e.isNull() || e.tagName() != QLatin1String("body"))
            continue;
        const QStringList pieces = e.text().split(QLatin1Char('/'));
        for (const QString& piece : pieces)
            lines += piece.split(QStringLiteral("\r\n"));
    }
    return lines;
}

QStringList UpdateCatalog::packageNames(const QString& line)
{
    QStringList names;
    for (const char* s : kSuffixes) {
        const QString dotted = QLatin1Char('.') + QLatin1String(s);
        // Each suffix can give its own name: "V17_1.tar.gz" yields "V17_1.tar.gz" for "gz" and
        // then "V17_1.tar" for "tar".
        const int at = line.lastIndexOf(dotted);
        if (at < 0)
            continue;
        const QString name = line.left(at + dotted.size());
        if (name.startsWith(QLatin1String("V17")) || name.startsWith(QLatin1String("v17")))
            names << name;
    }
    return names;
}

void UpdateCatalog::readListing(const QString& url, int column, int depth)
{
    // A listing that did not answer in time ends the read: the server has
    // shown itself unreachable, and every further folder would hold the
    // panel for its own wait.
    if (depth > kMaxDepth || mVisited.contains(url) || mGaveUp)
        return;
    // Marked before the fetch, so a folder leading back here ends the recursion and a failed URL
    // is not asked again.
    mVisited.insert(url);
    const Fetched got = mFetch(url);
    if (got.status == FetchStatus::TimedOut) {
        mReachable = false;
        mGaveUp = true;
        qInfo() << "error";
        return;
    }
    if (got.status == FetchStatus::Failed)
        return;
    mReachable = true;
    bool ok = false;
    const QStringList lines = listingLines(got.body, &ok);
    if (ok)
        parse(lines, url, column, depth);
}

// A column of -1 means no product folder was entered yet, so the packages get a new untitled
// column.
int UpdateCatalog::columnFor(int column)
{
    if (column >= 0)
        return column;
    mColumns.push_back(UpdateColumn{});
    return mColumns.size() - 1;
}

void UpdateCatalog::parse(const QStringList& lines, const QString& url, int column, int depth)
{
    if (lines.size() < 2)
        return;
    QStringList names;
    for (int i = 0; i + 1 < lines.size(); ++i)
        names += packageNames(lines[i]);
    if (!names.isEmpty()) {
        UpdateColumn& target = mColumns[columnFor(column)];
        for (const QString& name : names) {
            target.names << name;
            target.urls << url + name;
        }
        return;
    }
    // With the lines "A", "B", " C", "" the loop visits indexes 1 and 2; " C" starts with a space,
    // so "B" before it is taken as a folder.
    for (int i = 1; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1Char(' ')))
            continue;
        const QString folder = lines[i - 1];
        const QString product = mRoot + folder + QLatin1Char('/');
        if (!folder.contains(QLatin1Char('V')) && depth < kMaxDepth && !mVisited.contains(product)) {
            // Added before its listing is read, so a product without packages keeps an empty
            // column. The index is passed on, not a reference, because the recursion can grow
            // mColumns and move its elements.
            mColumns.push_back(UpdateColumn{folder, {}, {}});
            readListing(product, mColumns.size() - 1, depth + 1);
        }
        if (folder == QLatin1String("V17"))
            readListing(url + QStringLiteral("V17/"), column, depth + 1);
    }
}
