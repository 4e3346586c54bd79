// mm_peerbench: the monitor's network servers for measurements with hostile
// peers (hostile.py beside this file drives them and reads the resident
// memory and descriptors of this process).
//
//   mm_peerbench                       serves an HTTP-API service (mode 4,
//                                      the API's caps on requests, a
//                                      route answering 1 MiB of JSON when
//                                      asked with "big", the product route
//                                      and the picture route answering the
//                                      file named in the working folder), the
//                                      Modbus server and a datagram reactor
//                                      on 127.0.0.1; prints "<api> <modbus>
//                                      <datagram>" ports on one line
//   mm_peerbench --relay PORT          the peer link's side: a client
//                                      reactor (mode 1) on 127.0.0.1:PORT
//                                      taking the relay's heartbeats
//   mm_peerbench --modbus-writes PORT  a libmodbus client on one connection:
//                                      the register writes that reset
//                                      nothing, a reset, each followed by a
//                                      read; one line each
//   mm_peerbench --sdk-init            initialises the camera kit and ends
//                                      its application at once
//   mm_peerbench --websocket           serves the camera kit's WebSocket
//                                      server on 127.0.0.1, answering every
//                                      message to its sender; prints its port
//   mm_peerbench --discovery           initialises the camera kit (its
//                                      discovery client listens on
//                                      255.255.255.255:10400) and prints
//                                      "ready"; each line on standard input
//                                      runs one enumeration and prints
//                                      "enumerated <cameras> in <ms> ms"
//   mm_peerbench --pushes MS           the HTTP API with its subscriptions
//                                      in the working folder (port 0 on all
//                                      addresses) and a machine cycle every
//                                      MS ms as the monitor reports it: two
//                                      pictures saved and reported on a
//                                      thread of their own (the last eight
//                                      kept, as the failure images are
//                                      pruned), then the finish; prints the
//                                      API's port
//   mm_peerbench --push-replies [KIB]  times the reading of a subscriber's
//                                      reply of KIB KiB (default 128) on a
//                                      push connection, per kind of reply
//                                      and size of the reads; prints a table
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <modbus/modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "camsdk/camerasdk.h"
#include "camsdk/datagramreactor.h"
#include "camsdk/wstransport.h"
#include "core/main.h"
#include "net/httpapiserver.h"
#include "net/httpmanager.h"
#include "net/modbusserver.h"
#include "net/network.h"
#include "pushreplies.h"

namespace {

struct State : ModbusState
{
    int runState() const override { return 1; }
    int alarmState() const override { return 0; }
    int curDetect() const override { return 0; }
    QVector<int> allCounts() const override { return QVector<int>(8, 5); }
    int syncNGCount() const override { return 1; }
    bool resetCounts() override { return true; }
};

class Api : public HttpManager
{
public:
    Api() : HttpManager(ZORBT_SERVER)
    {
        setIncomingCaps(HttpApiServer::incomingCaps());
        const QString pad(1024 * 1024, QLatin1Char('p'));
        routes_.insert(QStringLiteral("/v18/http/get_records"), [this, pad](CTask_FormData r) {
            CTask_FormData reply;
            reply.uuid = r.uuid;
            reply.session_index = r.session_index;
            reply.json.insert(QStringLiteral("pad"), r.json.contains("big") ? pad : QStringLiteral("x"));
            sendAsync(reply);
        });
        // The monitor's product object: about as large, answered on this
        // (the GUI) thread.
        routes_.insert(QStringLiteral("/v18/http/get_product_infos"), [this](CTask_FormData r) {
            CTask_FormData reply;
            reply.uuid = r.uuid;
            reply.session_index = r.session_index;
            reply.json = QJsonObject{{"camera_count", 2},
                                     {"device_sn", "0123456789abcdef0123456789abcdef"},
                                     {"device_id", "MoldMonitor"},
                                     {"run_status", 1},
                                     {"detect_status", 0},
                                     {"detect_all", 1234},
                                     {"detect_ng", 5},
                                     {"detect_all_detail", QJsonArray{1234, 1234}},
                                     {"detect_ng_detail", QJsonArray{3, 2}}};
            reply.headers.insert(QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*"));
            sendAsync(reply);
        });
        routes_.insert(QStringLiteral("/v18/http/get_detected_picture"), [this](CTask_FormData r) {
            CTask_FormData reply;
            reply.uuid = r.uuid;
            reply.session_index = r.session_index;
            const QString name = QFileInfo(r.json.value(QStringLiteral("picture_name")).toString()).fileName();
            reply.content_type = QStringLiteral("image/jpeg");
            reply.files.insert(QFileInfo(name).absoluteFilePath(), QByteArray());
            sendAsync(reply);
        });
    }
    quint16 port() const { return reactor_->boundPort(); }
};

int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Api api;
    api.startReactor(QHostAddress::LocalHost, 0, 4);
    ModbusServer modbus(std::make_unique<State>(), nullptr, 0);
    modbus.reAction(QHostAddress::LocalHost, 0);
    ZORBC::UdpReactor udp;
    udp.sendMsg("hello", QStringLiteral("127.0.0.1"), 9, false);
    while (udp.localPort() == 0)
        QThread::msleep(10);
    std::printf("%d %d %d\n", api.port(), modbus.boundPort(), udp.localPort());
    std::fflush(stdout);
    return app.exec();
}

// The peer link's connection to its relay, as the monitor holds it: the
// relay's messages are handled on this (the GUI) thread.
class Link : public HttpManager
{
public:
    Link() : HttpManager(ZORBT_CLIENT)
    {
        routes_.insert(QStringLiteral("/inline/bymain/heartbeat"), [](CTask_FormData) {});
    }
};

int relayLink(int argc, char** argv, int port)
{
    QCoreApplication app(argc, argv);
    Link link;
    const bool up = link.startReactor(QHostAddress::LocalHost, static_cast<quint16>(port), 1);
    std::printf("%s\n", up ? "connected" : "no connection");
    std::fflush(stdout);
    return up ? app.exec() : 1;
}

int modbusWrites(int port)
{
    struct Case
    {
        const char* what;
        int start;
        std::vector<uint16_t> values;
    };
    const std::vector<Case> cases = {
        {"value 2 to register 4", 4, {2}},
        {"registers 0 to 3", 0, {1, 1, 1, 1}},
        {"value 1 from register 5", 5, {1}},
        {"value 1 to register 4 (reset)", 4, {1}},
    };
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0) {
        std::printf("no connection\n");
        if (ctx)
            modbus_free(ctx);
        return 1;
    }
    modbus_set_response_timeout(ctx, 2, 0);
    for (const Case& c : cases) {
        const int wrote = modbus_write_registers(ctx, c.start, int(c.values.size()), c.values.data());
        const int writeErrno = errno;
        uint16_t regs[5] = {};
        const int read = modbus_read_registers(ctx, 0, 5, regs);
        const int readErrno = errno;
        std::printf("%s: write %s; next read %s\n", c.what, wrote >= 0 ? "succeeded" : modbus_strerror(writeErrno),
                    read == 5 ? "answered" : modbus_strerror(readErrno));
        if (read != 5) {
            // The connection is out of step: start again for the next case.
            modbus_close(ctx);
            modbus_connect(ctx);
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}

int sdkInit(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int status = VelkinCameraSdkInit(0);
    std::printf("VelkinCameraSdkInit: %d\n", status);
    std::fflush(stdout);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

int webSocket(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WebSkt_Server server;
    QObject::connect(
        &server, &WebSkt_Core::sig_recv_message, &server,
        [&server](CTask_FormData_WebSkt_Json message) { server.sendTextMessage(message); }, Qt::DirectConnection);
    if (!server.reAction(QHostAddress::LocalHost, 0))
        return 1;
    std::printf("%d\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}

int discovery(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (VelkinCameraSdkInit(0) != 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app]() {
        char line[256];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0) {
            app.quit();
            return;
        }
        std::vector<tVelkinCameraDevInfo> records(4096);
        int count = static_cast<int>(records.size());
        QElapsedTimer took;
        took.start();
        VelkinCameraEnumerateDevice(records.data(), count);
        std::printf("enumerated %d in %lld ms\n", count, static_cast<long long>(took.elapsed()));
        std::fflush(stdout);
    });
    return app.exec();
}

// The monitor's side of the result pushes: the cycle record, the pictures
// saved for it on the image-saving thread (a JPEG start, the picture's name,
// 200 KiB in all) and the publications to the subscribers.
int pushes(int argc, char** argv, int cycleMs)
{
    QCoreApplication app(argc, argv);
    gDeviceID = QStringLiteral("peerbench");
    numCamera = 2;
    gDNum = 1;
    QDir().mkpath(QStringLiteral("cnt_net"));
    QFile config(QStringLiteral("cnt_net/config.json"));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"devicename": "bench", "device_workapifunc": true})") <= 0)
        return 1;
    config.close();
    HttpApiServer::setListenPort(0);
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    net->initStart();
    std::printf("%d\n", net->httpApi->listenPort());
    std::fflush(stdout);

    QThread saver;
    QObject saverObject;
    saverObject.moveToThread(&saver);
    saver.start();
    QDir().mkpath(QStringLiteral("alarmimage/camera1/detect1/NG"));
    QDir().mkpath(QStringLiteral("alarmimage/camera2/detect1/NG"));
    int cycle = 0;
    QStringList kept;
    QTimer cycles;
    QObject::connect(&cycles, &QTimer::timeout, &app, [&]() {
        ++cycle;
        net->start_PeriodRecord();
        QStringList saved;
        for (int camera = 0; camera < 2; ++camera) {
            const QString name = QStringLiteral("cycle%1-camera%2.jpg").arg(cycle).arg(camera);
            const QString path = QDir::current().absoluteFilePath(
                QStringLiteral("alarmimage/camera%1/detect1/NG/").arg(camera + 1) + name);
            QFile f(path);
            QByteArray bytes("\xff\xd8" + name.toLatin1());
            bytes.append(QByteArray(200 * 1024 - bytes.size(), 'j'));
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                continue;
            f.close();
            saved << path;
            kept << path;
        }
        while (kept.size() > 8)
            QFile::remove(kept.takeFirst());
        QMetaObject::invokeMethod(
            &saverObject,
            [net, saved]() {
                for (int camera = 0; camera < saved.size(); ++camera)
                    net->add_PeriodRecord_Picture(camera, 0, false, saved.at(camera));
            },
            Qt::QueuedConnection);
        net->finish_PeriodRecord();
    });
    cycles.start(cycleMs);
    const int status = app.exec();
    saver.quit();
    saver.wait();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--push-replies") == 0)
        return pushReplies(argc >= 3 ? std::atoi(argv[2]) : 128);
    if (argc == 3 && std::strcmp(argv[1], "--pushes") == 0)
        return pushes(argc, argv, std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--modbus-writes") == 0)
        return modbusWrites(std::atoi(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--sdk-init") == 0)
        return sdkInit(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--websocket") == 0)
        return webSocket(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--discovery") == 0)
        return discovery(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--relay") == 0)
        return relayLink(argc, argv, std::atoi(argv[2]));
    return serve(argc, argv);
}
