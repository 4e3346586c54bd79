#pragma once
// The package catalogue of the update server, read from its directory
// listings below the root "/monitor/": product folders (names without "V")
// become columns, a folder named exactly "V17" is read for packages, and
// files whose names start "V17" or "v17" and contain ".gz", ".tar" or ".rar"
// are packages. Every listing is an HTML page that parses as XML once its
// "<hr>" tags are removed.
//
// Each URL is read once (the visited set) and folders are followed at most
// kMaxDepth levels below the root; the first listing that does not answer in
// time ends the read. Every column keeps its own package list,
// empty when its folder held none; packages of the root listing itself form
// a column without a title.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

struct UpdateColumn
{
    QString title;     // product folder name; empty for the root's own packages
    QStringList names; // package names, in the order found
    QStringList urls;  // download URL of each name (listing URL + name)
};

class UpdateCatalog
{
public:
    static constexpr int kMaxDepth = 4;

    enum class FetchStatus
    {
        Ok,      // answered without error
        Failed,  // answered with an error (refused, not found)
        TimedOut // no answer in time
    };
    struct Fetched
    {
        FetchStatus status = FetchStatus::Failed;
        QByteArray body;
    };
    using Fetcher = std::function<Fetched(const QString& url)>;

    // rootUrl ends with "/".
    UpdateCatalog(QString rootUrl, Fetcher fetch);

    // Reads the root listing and, through it, the folders below.
    void read();

    // True until a listing does not answer in time, which ends the read (no
    // further listing is asked); before that an answer without error sets
    // it again, an answer with an error leaves it.
    bool reachable() const { return mReachable; }
    const QVector<UpdateColumn>& columns() const { return mColumns; }
    // The download URL of the first package of that name; empty when none.
    QString urlOf(const QString& name) const;

    // The lines of a listing's body text: split at "/" and then at "\r\n",
    // empty parts kept. *ok false (and no lines) when the text is no XML.
    static QStringList listingLines(const QByteArray& body, bool* ok = nullptr);
    // The package names one line gives, in suffix order.
    static QStringList packageNames(const QString& line);

private:
    void readListing(const QString& url, int column, int depth);
    void parse(const QStringList& lines, const QString& url, int column, int depth);
    int columnFor(int column);

    QString mRoot;
    Fetcher mFetch;
    bool mReachable = true;
    bool mGaveUp = false; // a listing timed out: nothing more is read
    QSet<QString> mVisited;
    QVector<UpdateColumn> mColumns;
};
