/*
 * Fetches listings and packages over HTTP and passes downloads on to staging. rootUrl builds the
 * address the catalogue starts from, and fetchListing and downloadPackage both go through get,
 * which turns an asynchronous request into a blocking call with a time limit. While get waits,
 * other events of the thread are handled, so code elsewhere can run, and even call in here, before
 * it returns.
 */
#include "settings/updateserver.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "net/network.h"
#include "platform/clock.h"

namespace UpdateServer {

namespace {

// Read when rootUrl builds a URL; a catalogue already holding its root keeps the old port.
int gPort = kPort;

} // namespace

QString rootUrl()
{
    const QString host = ZORB_NETMN::getConfigValue(QStringLiteral("serveraddr")).toString().trimmed();
    if (host.isEmpty())
        return QString();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(gPort);
    url.setPath(QStringLiteral("/monitor/"));
    return url.isValid() ? url.toString() : QString();
}

void setPortForTests(int port)
{
    gPort = port > 0 ? port : kPort;
}

Reply get(const QString& url, int waitMs)
{
    Reply result;
    // Declared before the reply so that it is destroyed after it: the manager is the reply's
    // parent and would otherwise delete it first, leaving unique_ptr to delete it again.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Limits a stall, not the whole transfer. A download stuck for 3000 ms ends with an error and
    // so as Failed, before a waitMs of 30000 makes it TimedOut.
    request.setTransferTimeout(3000);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(Clock::interval(waitMs));
    if (!reply->isFinished())
        loop.exec();
    // The loop ends on either signal, so the reply's own state tells which came first.
    if (!reply->isFinished()) {
        reply->abort();
        result.status = UpdateCatalog::FetchStatus::TimedOut;
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qInfo().noquote() << "update server:" << url << reply->errorString();
        // The status is still the default Failed, which lets a catalogue read go on to other
        // folders, unlike TimedOut.
        return result;
    }
    result.status = UpdateCatalog::FetchStatus::Ok;
    result.body = reply->readAll();
    // Only a Content-Length announces the size. A chunked body says nothing
    // we can check: a connection closed before its last chunk sometimes
    // ends the reply without an error.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Without the header contentLength stays -1, and staging then needs an archive check that
    // reads to the end.
    if (length.isValid())
        result.contentLength = length.toLongLong();
    return result;
}

UpdateCatalog::Fetched fetchListing(const QString& url)
{
    Reply r = get(url, kListingWaitMs);
    return {r.status, r.body};
}

UpdatePackage::StageResult downloadPackage(const UpdateCatalog& catalog, const QString& name)
{
    const QString url = catalog.urlOf(name);
    if (url.isEmpty())
        return {false, QStringLiteral("no such package: ") + name};
    const Reply r = get(url, kDownloadWaitMs);
    if (r.status == UpdateCatalog::FetchStatus::TimedOut) {
        qInfo() << "error";
        return {false, QStringLiteral("download timed out")};
    }
    if (r.status != UpdateCatalog::FetchStatus::Ok)
        return {false, QStringLiteral("download failed")};
    // The backup is handed over as a hook, so it runs only once the body has passed its checks;
    // 1000 bytes of an announced 1200 are refused before any backup starts.
    UpdatePackage::StageResult staged = UpdatePackage::stageData(
        r.body, r.contentLength, UpdatePackage::onlineFileName(name), &UpdatePackage::backUpInstallation);
    if (!staged.ok)
        qInfo().noquote() << "update package refused:" << name << staged.error;
    return staged;
}

} // namespace UpdateServer
