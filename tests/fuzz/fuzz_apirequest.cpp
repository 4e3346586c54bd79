// The HTTP API's request bodies: the first input byte picks the route, the
// rest is the JSON body as a client sends it; a body that parses is handed
// to the route's handler as the server does (API switched on, two cameras
// of two detections, the statistics query behind the count route, a
// temporary installation with its databases). Answers go nowhere: no
// listener runs. A record answer is written on the server's own thread and
// handed over on this one: the input is done when its file is gone.
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QThread>

#include "core/main.h"
#include "net/apihooks.h"
#include "net/execobj.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "stats/resstatisticsdatabase.h"

namespace {

using Route = void (HttpApiServer::*)(const CTask_FormData&);
const Route kRoutes[] = {
    &HttpApiServer::httpapi__get_product_infos,   &HttpApiServer::httpapi__get_production_count_bytime,
    &HttpApiServer::httpapi__get_last_detailinfo, &HttpApiServer::httpapi__get_detected_picture,
    &HttpApiServer::httpapi__get_records,         &HttpApiServer::httpapi__set_clear_curcount,
    &HttpApiServer::httpapi__set_localclock,      &HttpApiServer::httpapi__subscriber_baseinfo,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::install();
    numCamera = 2;
    gDNum = 2;
    ZORB_NETMN::getInstance()->device_workapifunc.storeRelaxed(1);
    apiHooks().loadCount = [](const QString& start, const QString& finish, QJsonObject& out) {
        ResStatisticsDatabase::loadCount(start, finish, out, QString());
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CTask_FormData request;
    request.url = QStringLiteral("/v18/http/fuzz");
    request.uuid = QStringLiteral("fuzz");
    if (!SCI_ExecObj_Recv::analysisIntegrality_json(fuzz::bytes(data + 1, size - 1), request))
        return 0; // the session drops a request whose body does not parse
    HttpApiServer* api = ZORB_NETMN::getInstance()->httpApi;
    (api->*kRoutes[data[0] % 8])(request);
    const QDir answers(api->answerDir());
    while (!answers.entryList({QStringLiteral("records-*")}, QDir::Files).isEmpty()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    api->subscribers.clear();
    fuzz::forgetCommands();
    return 0;
}
