#pragma once
// The update server: plain HTTP on port 10440, listings and packages below
// "/monitor/". Its host is the server address of the network configuration
// ("serveraddr" in "cnt_net/config.json"). GUI thread: every request waits
// in a local event loop bounded by a single-shot timer, so the interface
// keeps running meanwhile.

#include <QByteArray>
#include <QString>

#include "settings/updatecatalog.h"
#include "settings/updatepackage.h"

namespace UpdateServer {

constexpr int kPort = 10440;
constexpr int kListingWaitMs = 1000;
constexpr int kDownloadWaitMs = 30000;

// "http://<serveraddr>:10440/monitor/"; empty when no address is configured.
QString rootUrl();
// Moves the server's port (tests, which serve on a free port); 0 restores 10440.
void setPortForTests(int port);

struct Reply
{
    UpdateCatalog::FetchStatus status = UpdateCatalog::FetchStatus::Failed;
    QByteArray body;
    qint64 contentLength = -1; // -1 when the reply announced none (no Content-Length)
};
// A GET with a transfer timeout of 3000 ms, waited for at most waitMs.
Reply get(const QString& url, int waitMs);

// The catalogue's fetcher: get() with the listing wait.
UpdateCatalog::Fetched fetchListing(const QString& url);

// Downloads the package `name` of the catalogue and stages it under its
// online file name: the body must be shown whole (as long as announced, or
// read to its end by its archive check) and list as an archive; then the
// installation is backed up (the earlier backup removed once the new one is
// whole) and the old package files are replaced. Failure, of the backup
// too, leaves every package file as it was.
UpdatePackage::StageResult downloadPackage(const UpdateCatalog& catalog, const QString& name);

} // namespace UpdateServer
