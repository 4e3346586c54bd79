// The update server's directory listings as the catalogue reads them: the
// input holds the listings in the order the catalogue asks for them (the
// root first); a listing past the last one fails, and one that is exactly
// "TIMEOUT" does not answer. Every package found has its download URL.
//   input = root listing %% next listing %% ...
#include "fuzzsupport.h"

#include <cstdlib>

#include "settings/updatecatalog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> listings = fuzz::split(fuzz::bytes(data, size), fuzz::kPieceSeparator);
    int fetches = 0;
    UpdateCatalog catalog(QStringLiteral("http://10.0.0.1:10440/monitor/"), [&](const QString&) {
        UpdateCatalog::Fetched got;
        const int i = fetches++;
        if (i < listings.size() && listings[i] == "TIMEOUT") {
            got.status = UpdateCatalog::FetchStatus::TimedOut;
        } else if (i < listings.size()) {
            got.status = UpdateCatalog::FetchStatus::Ok;
            got.body = listings[i];
        }
        return got;
    });
    catalog.read();
    for (const UpdateColumn& column : catalog.columns()) {
        if (column.names.size() != column.urls.size())
            std::abort();
        for (const QString& name : column.names) {
            if (name.contains(QLatin1Char('/')) || catalog.urlOf(name).isEmpty())
                std::abort();
        }
    }
    return 0;
}
