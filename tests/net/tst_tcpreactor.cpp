// Sessions, reactors and URL dispatch over real sockets on 127.0.0.1: a
// small echo service answers curl, raw sockets and our own client reactor.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "net/httpmanager.h"
#include "net/ownedfile.h"
#include "platform/clock.h"
#include "core/lograte.h"
#include "logwatch.h"
#include "rawsocket.h"
#include "testinstall.h"
#include "timepass.h"

#include <future>
#include "waits.h"

namespace {

constexpr qint64 kIdleMs = 30000;

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A plain socket that speaks the wire format by hand.
struct Raw
{
    QTcpSocket s;
    QByteArray buf;

    bool connectTo(quint16 port)
    {
        s.connectToHost(QHostAddress::LocalHost, port);
        return s.waitForConnected(5000);
    }

    void send(const QByteArray& d)
    {
        s.write(d);
        s.waitForBytesWritten(5000);
    }

    // The next n whole messages. Without pumping, this thread's event loop
    // does not run: what arrives was answered by the reactor thread alone.
    QList<QByteArray> read(int n, bool pumpEvents = true, int timeoutMs = kWaitMs)
    {
        static const QRegularExpression lengthRe(QStringLiteral("Content-Length: (\\d+)"));
        QList<QByteArray> out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            for (;;) {
                const int e = buf.indexOf("\r\n\r\n");
                if (e < 0)
                    break;
                const QRegularExpressionMatch m = lengthRe.match(QString::fromUtf8(buf.left(e)));
                const int len = m.hasMatch() ? m.captured(1).toInt() : 0;
                if (buf.size() < e + 4 + len)
                    break;
                out << buf.left(e + 4 + len);
                buf.remove(0, e + 4 + len);
            }
            if (out.size() >= n)
                break;
            if (pumpEvents)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            s.waitForReadyRead(10);
            buf += s.readAll();
        }
        return out;
    }

    bool waitClosed(int timeoutMs = kWaitMs) { return ::waitClosed(s, timeoutMs); }
};

QByteArray bodyOf(const QByteArray& message)
{
    return message.mid(message.indexOf("\r\n\r\n") + 4);
}

QByteArray request(const QByteArray& path, const QByteArray& uuid, const QByteArray& json = QByteArray())
{
    QByteArray m = "POST " + path + " HTTP/1.1\r\nUser-Agent: " + uuid + "\r\n";
    if (!json.isEmpty())
        m += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n";
    return m + "\r\n" + json;
}

QByteArray runCurl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    if (!p.waitForStarted(5000))
        return QByteArray();
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(10);
    }
    return p.readAllStandardOutput();
}

// The service under test: echoes JSON and query back, holds one path busy
// while it probes itself, and serves a file.
class EchoService : public HttpManager
{
public:
    EchoService() : HttpManager(ZORBT_SERVER)
    {
        routes_.insert(QStringLiteral("/demo/echo"), [this](CTask_FormData r) {
            ++echoCalls;
            last = r;
            handlerThread = QThread::currentThread();
            CTask_FormData reply;
            reply.uuid = r.uuid;
            reply.session_index = r.session_index;
            reply.json = r.json;
            if (!r.query.isEmpty()) {
                QJsonObject q;
                for (auto it = r.query.constBegin(); it != r.query.constEnd(); ++it)
                    q.insert(it.key(), it.value());
                reply.json.insert(QStringLiteral("query"), q);
            }
            sendAsync(reply);
        });
        routes_.insert(QStringLiteral("/demo/busy"), [this](CTask_FormData r) {
            // While this handler runs, the same path must be refused at once
            // by the reactor thread; this thread does not pump meanwhile.
            Raw probe;
            if (probe.connectTo(port())) {
                probe.send(request("/demo/busy", "probe"));
                busyAnswer = probe.read(1, false).value(0);
            }
            callback_immediately(r, 200, QStringLiteral("done"));
        });
        routes_.insert(QStringLiteral("/demo/hold"), [this](CTask_FormData r) {
            callback_immediately(r, 200, QString());
            // The first request's handler goes on a while after its reply, as
            // long as it may take the client to answer with its next request.
            if (holdFirst && r.uuid == QLatin1String("first")) {
                QElapsedTimer t;
                t.start();
                while (!holdFirst->loadAcquire() && t.elapsed() < 3000)
                    QThread::msleep(5);
            }
        });
        // Answered off the handler, once the owner has answered a later
        // request (as a record answer is, from its worker).
        routes_.insert(QStringLiteral("/demo/later"), [this](CTask_FormData r) {
            holdRequest(r.session_index);
            const int calls = echoCalls;
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, r, calls, poll] {
                if (echoCalls == calls)
                    return;
                poll->deleteLater();
                callback_immediately(r, 200, QStringLiteral("later"));
                releaseRequest(r.session_index);
            });
            poll->start(5);
        });
        routes_.insert(QStringLiteral("/demo/file"), [this](CTask_FormData r) {
            CTask_FormData reply;
            reply.uuid = r.uuid;
            reply.session_index = r.session_index;
            reply.files.insert(filePath, QByteArray());
            sendAsync(reply);
        });
        // A copy of the file written for this answer alone.
        routes_.insert(QStringLiteral("/demo/ownedfile"), [this](CTask_FormData r) {
            const QString copy = filePath + QLatin1Char('.') + r.uuid;
            QFile::copy(filePath, copy);
            CTask_FormData reply;
            reply.uuid = r.uuid;
            reply.session_index = r.session_index;
            reply.files.insert(copy, QByteArray());
            reply.ownedFile = std::make_shared<const OwnedFile>(copy);
            sendAsync(reply);
        });
    }
    quint16 port() const { return reactor_ ? reactor_->boundPort() : 0; }
    int sessions() const { return reactor_ ? reactor_->sessionCount() : 0; }
    // From now on handedOn counts the requests the reactor hands on, as it
    // does (on its thread).
    void countHandedOn()
    {
        connect(
            reactor_.data(), &ZORBC::TcpReactor::sigRequest, this, [this]() { handedOn.ref(); }, Qt::DirectConnection);
    }

    int echoCalls = 0;
    CTask_FormData last;
    QThread* handlerThread = nullptr;
    QByteArray busyAnswer;
    QString filePath;
    QAtomicInt* holdFirst = nullptr;
    QAtomicInt handedOn{0};
};

// A client service (mode 1) that collects the responses to its requests.
class EchoClient : public HttpManager
{
public:
    EchoClient() : HttpManager(ZORBT_CLIENT)
    {
        routes_.insert(QStringLiteral("/demo/echo"), [this](CTask_FormData r) {
            responses << r;
            handlerThread = QThread::currentThread();
        });
    }
    QList<CTask_FormData> responses;
    QThread* handlerThread = nullptr;
};

// A peer that answers every request with the given uuids (%1: the request's).
struct ScriptedPeer
{
    QTcpServer server;
    QStringList answerUuids;
    QList<QTcpSocket*> sockets;

    bool listen()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this]() {
            QTcpSocket* s = server.nextPendingConnection();
            sockets << s;
            auto buf = QSharedPointer<QByteArray>::create();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf]() {
                *buf += s->readAll();
                int e;
                while ((e = buf->indexOf("\r\n\r\n")) >= 0) {
                    const QString head = QString::fromUtf8(buf->left(e));
                    buf->remove(0, e + 4);
                    const QString uuid =
                        QRegularExpression(QStringLiteral("User-Agent: (\\S+)")).match(head).captured(1);
                    for (const QString& pattern : answerUuids) {
                        const QByteArray u = (pattern.contains("%1") ? pattern.arg(uuid) : pattern).toUtf8();
                        const QByteArray body = "{\"code\":0,\"msg\":\"OK\",\"result\":{\"for\":\"" + u + "\"}}";
                        s->write("HTTP/1.1 200 OK\r\nUser-Agent: " + u +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    }
                }
            });
        });
        return server.listen(QHostAddress::LocalHost, 0);
    }
};

} // namespace

class TestTcpReactor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void curlTalksToTheService();
    void reassemblyOfSplitAndJoinedMessages();
    void capsCloseTheConnection_data();
    void capsCloseTheConnection();
    void notFoundAndBusyAnsweredByTheReactorThread();
    void clientPostSync();
    void postSyncBounds();
    void postSyncMatchesContainedUuid();
    void clientServiceRoutesResponses();
    void postAsyncAndSweep_data();
    void postAsyncAndSweep();
    void sessionGoesWithItsSocket();
    void startAndStop();
    void sessionSendsOneMessageAtATime();
    void brokenFileSendClosesTheConnection();
    void workerAndSilentModes();
    void backlogOfOneConnectionIsCapped_data();
    void backlogOfOneConnectionIsCapped();
    void halfSentBodiesShareOneCap_data();
    void halfSentBodiesShareOneCap();
    void clientThatNeverReadsIsHeld();
    void requestsWaitingForTheOwnerAreCapped();
    void answersLeaveInTheOrderOfTheirRequests_data();
    void answersLeaveInTheOrderOfTheirRequests();
    void noRefusalAheadOfAnEarlierAnswer();
    void replyLeavesAfterTheBusyMarkGoes();
    void idleConnectionsCloseAndMovingOnesStay();
    void idleLimitIgnoresASetClock_data();
    void idleLimitIgnoresASetClock();
    void fullTableMakesTheOldestIdleGo();
    void burstKeepsTheNewestConnections();
    void outputOfAllConnectionsIsCapped();
    void tasksLeaveWithTheirMessages();
    void floodingPeersAreReadInSteps_data();
    void floodingPeersAreReadInSteps();
    void fileSendsHoldUpNoOtherConnection();
    void ownedFileStreamsWhileTaken();
    void steadySlowReaderKeepsItsFile();
    void clockJumpsDuringAFileSend_data();
    void clockJumpsDuringAFileSend();

private:
    // `service` started on a port of its own, its file routes serving
    // `data` from the installation's file `name`.
    bool serveFile(EchoService& service, const QString& name, const QByteArray& data);

    TestInstall* inst_ = nullptr;
    EchoService* service_ = nullptr;
};

void TestTcpReactor::initTestCase()
{
    // The tests follow each connection by its lines: every line is written.
    LogRate::setLinesPerSecond(1 << 20);
    inst_ = new TestInstall;
    QVERIFY2(inst_->isValid(), qPrintable(inst_->error()));
    service_ = new EchoService;
    QByteArray data(300 * 1024 + 3, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 % 253);
    service_->filePath = inst_->path(QStringLiteral("served.bin"));
    QVERIFY(TestInstall::writeFile(service_->filePath, data));
    QVERIFY(service_->startReactor(QHostAddress::LocalHost, 0, 4));
    QVERIFY(service_->port() != 0);
}

bool TestTcpReactor::serveFile(EchoService& service, const QString& name, const QByteArray& data)
{
    service.filePath = inst_->path(name);
    return TestInstall::writeFile(service.filePath, data) && service.startReactor(QHostAddress::LocalHost, 0, 4);
}

void TestTcpReactor::cleanupTestCase()
{
    delete service_;
    delete inst_;
}

void TestTcpReactor::cleanup()
{
    Session::setMaxBodyBytes(64LL * 1024 * 1024);
    Session::setMaxPendingSendBytes(8LL * 1024 * 1024);
    Session::setMaxHeldIncomingBytes(256LL * 1024 * 1024);
    Session::setMaxHeldRequests(8);
    Session::setReadBufferBytes(64 * 1024);
    ZORBC::TcpServReactor::setMaxConnections(256);
    ZORBC::TcpServReactor::setIdleLimitMs(kIdleMs);
    ZORBC::TcpReactor::setMaxPendingSendTotal(32LL * 1024 * 1024);
    Clock::reset();
}

void TestTcpReactor::curlTalksToTheService()
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service_->port());
    const QStringList common{"-s", "-i", "-H", "Expect:", "--max-time", "15"};

    QByteArray out = runCurl(common + QStringList{"-H", "Content-Type: application/json", "--data", "{\"value\":1}",
                                                  base + "/demo/echo?id=7"});
    QVERIFY2(out.startsWith("HTTP/1.1 200 OK\r\n"), out.constData());
    QCOMPARE(bodyOf(out), QByteArray("{\"code\":0,\"msg\":\"OK\",\"result\":{\"query\":{\"id\":\"7\"},\"value\":1}}"));
    QCOMPARE(service_->handlerThread, QThread::currentThread());
    QCOMPARE(service_->last.duplex_addr, QStringLiteral("127.0.0.1"));

    out = runCurl(common + QStringList{"--data", "", base + "/nope"});
    QVERIFY2(out.startsWith("HTTP/1.1 404 Not Found\r\n"), out.constData());
    QCOMPARE(bodyOf(out), QByteArray("{\"code\":-1,\"msg\":\"no found url\",\"result\":{}}"));

    const QString saved = inst_->path(QStringLiteral("fetched.bin"));
    runCurl(QStringList{"-s", "-H", "Expect:", "--max-time", "15", "-o", saved, "--data", "", base + "/demo/file"});
    QFile a(saved), b(service_->filePath);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY(a.readAll() == b.readAll());
}

void TestTcpReactor::reassemblyOfSplitAndJoinedMessages()
{
    Raw raw;
    QVERIFY(raw.connectTo(service_->port()));

    // Head in two reads, body in the second and in two more.
    const QByteArray whole = request("/demo/echo", "split-1", "{\"value\":12345}");
    const int headEnd = whole.indexOf("\r\n\r\n") + 4;
    raw.send(whole.left(10));
    pump(60);
    raw.send(whole.mid(10, headEnd - 10 + 3));
    pump(60);
    raw.send(whole.mid(headEnd + 3, 4));
    pump(60);
    raw.send(whole.mid(headEnd + 7));
    QList<QByteArray> got = raw.read(1);
    QCOMPARE(got.size(), 1);
    QVERIFY(got.first().contains("User-Agent: split-1\r\n"));
    QCOMPARE(service_->last.json.value("value").toInt(), 12345);
    QVERIFY(!service_->last.tsk_info.isEmpty());
    QCOMPARE(service_->last.tsk_info.getValue().recv_times, 3LL);
    QCOMPARE(service_->last.tsk_info.getValue().recvpacklength, 15);

    // Three messages in one write: a stray line before a first line, a head
    // of the request line alone, and a JSON request. None waits for more.
    raw.send("stray line\r\n" + request("/demo/echo", "joined-1", "{\"n\":1}") + "POST /demo/echo HTTP/1.1\r\n\r\n" +
             request("/demo/echo", "joined-3", "{\"n\":3}"));
    got = raw.read(3);
    QCOMPARE(got.size(), 3);
    QVERIFY(got.at(0).contains("User-Agent: joined-1\r\n"));
    QVERIFY(got.at(1).contains("User-Agent: defalut#"));
    QVERIFY(got.at(2).contains("User-Agent: joined-3\r\n"));
    QCOMPARE(bodyOf(got.at(2)), QByteArray("{\"code\":0,\"msg\":\"OK\",\"result\":{\"n\":3}}"));
}

void TestTcpReactor::capsCloseTheConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("bodyCap");
    QTest::newRow("endless head") << QByteArray(Session::kMaxHeadBytes + 10, 'h') << qint64(64 << 20);
    QTest::newRow("long head") << QByteArray("POST /demo/echo HTTP/1.1\r\nX: ") +
                                      QByteArray(Session::kMaxHeadBytes, 'h') + "\r\n\r\n"
                               << qint64(64 << 20);
    QTest::newRow("body over cap") << QByteArray("POST /demo/echo HTTP/1.1\r\nContent-Length: 2000\r\n\r\n")
                                   << qint64(1000);
    QTest::newRow("length beyond int") << QByteArray("POST /demo/echo HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n")
                                       << qint64(64 << 20);
}

void TestTcpReactor::capsCloseTheConnection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, bodyCap);
    Session::setMaxBodyBytes(bodyCap);
    const int before = service_->echoCalls;
    Raw raw;
    QVERIFY(raw.connectTo(service_->port()));
    raw.send(bytes);
    QVERIFY(raw.waitClosed());
    QCOMPARE(service_->echoCalls, before);

    // A message just under the cap still goes through.
    Session::setMaxBodyBytes(20);
    Raw ok;
    QVERIFY(ok.connectTo(service_->port()));
    ok.send(request("/demo/echo", "fits", "{\"v\":\"0123456789\"}"));
    QCOMPARE(ok.read(1).size(), 1);
}

void TestTcpReactor::notFoundAndBusyAnsweredByTheReactorThread()
{
    Raw raw;
    QVERIFY(raw.connectTo(service_->port()));
    raw.send(request("/nope", "q1"));
    const QByteArray body("{\"code\":-1,\"msg\":\"no found url\",\"result\":{}}");
    const QList<QByteArray> got = raw.read(1, false);
    QCOMPARE(got.value(0),
             QByteArray("HTTP/1.1 404 Not Found\r\nHOST: 127.0.0.1:" + QByteArray::number(raw.s.localPort()) +
                        "\r\nUser-Agent: q1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                        body));

    Raw busy;
    QVERIFY(busy.connectTo(service_->port()));
    busy.send(request("/demo/busy", "first"));
    const QByteArray answer = busy.read(1).value(0);
    QVERIFY2(answer.contains("User-Agent: first\r\n"), answer.constData());
    QCOMPARE(bodyOf(answer), QByteArray("{\"code\":0,\"msg\":\"done\",\"result\":{}}"));
    QVERIFY2(service_->busyAnswer.startsWith("HTTP/1.1 503 Service Unavailable\r\n"), service_->busyAnswer.constData());
    QVERIFY(service_->busyAnswer.contains("User-Agent: probe\r\n"));
    QCOMPARE(bodyOf(service_->busyAnswer),
             QStringLiteral("{\"code\":-1,\"msg\":\"服务器忙碌中\",\"result\":{}}").toUtf8());
}

void TestTcpReactor::clientPostSync()
{
    ZORBC::TcpCliReactor cli;
    QVERIFY(cli.reAction(QHostAddress::LocalHost, service_->port()));
    QVERIFY(cli.hasSession());
    CTask_FormData req;
    req.url = QStringLiteral("/demo/echo");
    req.uuid = QStringLiteral("sync-1");
    req.query.insert(QStringLiteral("a"), QStringLiteral("b"));
    req.json.insert(QStringLiteral("value"), 5);
    CTask_FormData reply;
    QVERIFY(cli.post_sync(req, reply, 60000));
    QVERIFY(reply.url.isEmpty());
    QCOMPARE(reply.uuid, QStringLiteral("sync-1"));
    const QJsonObject result = reply.json.value(QStringLiteral("result")).toObject();
    QCOMPARE(result.value(QStringLiteral("value")).toInt(), 5);
    QCOMPARE(result.value(QStringLiteral("query")).toObject().value(QStringLiteral("a")).toString(),
             QStringLiteral("b"));
    // The reply carries the timing of the task it answered.
    QVERIFY(!reply.tsk_info.isEmpty());
    QCOMPARE(reply.tsk_info.getValue().url, QStringLiteral("/demo/echo"));
    QVERIFY(!cli.isAliveTcpTask(QStringLiteral("sync-1")));
    QVERIFY(cli.lastContactMs() > 0);
}

void TestTcpReactor::postSyncBounds()
{
    ZORBC::TcpCliReactor unconnected;
    CTask_FormData req;
    req.url = QStringLiteral("/demo/echo");
    req.uuid = QStringLiteral("bounds");
    CTask_FormData reply;
    QVERIFY(!unconnected.post_sync(req, reply, 1000));

    ZORBC::TcpCliReactor cli;
    QVERIFY(cli.reAction(QHostAddress::LocalHost, service_->port()));
    const int before = service_->echoCalls;
    for (int bad : {0, -5, 60001})
        QVERIFY(!cli.post_sync(req, reply, bad));
    pump(200);
    QCOMPARE(service_->echoCalls, before); // nothing was sent

    cli.post_sync(req, reply, 1); // accepted: the request goes out whatever the wait gives
    QTRY_COMPARE_WITH_TIMEOUT(service_->echoCalls, before + 1, kWaitMs);
}

void TestTcpReactor::postSyncMatchesContainedUuid()
{
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    peer.answerUuids = QStringList{QStringLiteral("unrelated"), QStringLiteral("pre-%1-post")};
    ZORBC::TcpCliReactor cli;
    QVERIFY(cli.reAction(QHostAddress::LocalHost, peer.server.serverPort()));
    CTask_FormData req;
    req.url = QStringLiteral("/x");
    req.uuid = QStringLiteral("want");
    CTask_FormData reply;
    QVERIFY(cli.post_sync(req, reply, 5000));
    QCOMPARE(reply.uuid, QStringLiteral("pre-want-post"));

    // Without a uuid the first response to arrive is taken.
    req.uuid.clear();
    QVERIFY(cli.post_sync(req, reply, 5000));
    QCOMPARE(reply.uuid, QStringLiteral("unrelated"));

    peer.answerUuids.clear(); // nobody answers: the wait ends with false
    req.uuid = QStringLiteral("silent");
    QVERIFY(!cli.post_sync(req, reply, 300));
}

void TestTcpReactor::clientServiceRoutesResponses()
{
    EchoClient client;
    QVERIFY(client.startReactor(QHostAddress::LocalHost, service_->port(), 1));
    CTask_FormData req;
    req.url = QStringLiteral("/demo/echo");
    req.json.insert(QStringLiteral("value"), 9);
    client.sendAsync(req);
    QTRY_COMPARE_WITH_TIMEOUT(client.responses.size(), 1, kWaitMs);
    QCOMPARE(client.handlerThread, QThread::currentThread());
    QCOMPARE(
        client.responses.first().json.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toInt(),
        9);
    QVERIFY(client.responses.first().uuid.startsWith(QStringLiteral("defalut#")));

    // A reply that answers no request of the client reaches no handler
    // (sent by the service to every connection it holds).
    CTask_FormData unsolicited;
    unsolicited.uuid = QStringLiteral("unsolicited");
    unsolicited.json.insert(QStringLiteral("x"), 1);
    service_->sendAsync(unsolicited);
    pump(300);
    QCOMPARE(client.responses.size(), 1);

    // Index -2 goes nowhere; restarting replaces the reactor.
    unsolicited.session_index = -2;
    service_->sendAsync(unsolicited);
    QVERIFY(client.startReactor(QHostAddress::LocalHost, service_->port(), 1));
    client.sendAsync(req);
    QTRY_COMPARE_WITH_TIMEOUT(client.responses.size(), 2, kWaitMs);
}

void TestTcpReactor::postAsyncAndSweep_data()
{
    QTest::addColumn<qint64>("jumpMs");
    QTest::newRow("clock left alone") << qint64(0);
    QTest::newRow("clock set forward a day") << qint64(86400) * 1000;
    QTest::newRow("clock set back a day") << -qint64(86400) * 1000;
}

// A task lives 60 s, whatever the system clock is set to meanwhile: a
// forward jump does not sweep a fresh one (its reply would find no task),
// a jump back does not keep a stale one.
void TestTcpReactor::postAsyncAndSweep()
{
    QFETCH(qint64, jumpMs);
    ZORBC::TcpServReactor idle;
    CTask_FormData rec;
    rec.url = QStringLiteral("/x");
    rec.uuid = QStringLiteral("lonely");
    QVERIFY(idle.post_async(rec)); // no session: nothing sent, still a task
    QVERIFY(idle.isAliveTcpTask(QStringLiteral("lonely")));
    QCOMPARE(idle.getTcpTask(QStringLiteral("lonely")).getValue().url, QStringLiteral("/x"));
    Clock::advance(jumpMs);
    Clock::advanceMonotonic(59000);
    idle.sweepTcpTasks();
    QVERIFY(idle.isAliveTcpTask(QStringLiteral("lonely")));
    Clock::advanceMonotonic(2000);
    idle.sweepTcpTasks();
    QVERIFY(!idle.isAliveTcpTask(QStringLiteral("lonely")));
    QVERIFY(idle.remove_TaskFromList(QStringLiteral("lonely")).isEmpty());
}

void TestTcpReactor::sessionGoesWithItsSocket()
{
    // The peer resets every connection as soon as something arrives.
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    connect(&peer, &QTcpServer::newConnection, this, [&peer]() {
        QTcpSocket* s = peer.nextPendingConnection();
        s->setReadBufferSize(1); // leave bytes unread: closing then resets
        connect(s, &QTcpSocket::readyRead, s, [s]() { s->abort(); });
    });
    ZORBC::TcpCliReactor cli;
    QVERIFY(cli.reAction(QHostAddress::LocalHost, peer.serverPort()));
    QVERIFY(cli.hasSession());
    CTask_FormData rec;
    rec.url = QStringLiteral("/x");
    rec.json.insert(QStringLiteral("pad"), QString(4096, QLatin1Char('p')));
    cli.post_async(rec);
    QTRY_VERIFY_WITH_TIMEOUT(!cli.hasSession(), kWaitMs);
}

void TestTcpReactor::startAndStop()
{
    ZORBC::TcpServReactor server;
    QVERIFY(!server.isRunning());
    QVERIFY(server.reAction(QHostAddress::LocalHost, 0));
    QVERIFY(server.isRunning());
    QVERIFY(!server.initialize());
    const quint16 port = server.boundPort();

    ZORBC::TcpCliReactor a, b;
    QVERIFY(a.reAction(QHostAddress::LocalHost, port));
    QVERIFY(b.reAction(QHostAddress::LocalHost, port));
    QTRY_COMPARE_WITH_TIMEOUT(server.getAliveSession().size(), 2, kWaitMs);
    const QList<int> indexes = server.getAliveSession();
    QVERIFY(indexes.at(0) < indexes.at(1));

    server.deinitialize();
    QVERIFY(!server.isRunning());
    QVERIFY(server.getAliveSession().isEmpty());
    // The clients see their connections end.
    QTRY_VERIFY_WITH_TIMEOUT(!a.hasSession(), kWaitMs);

    // Nothing listens there any more: the client start fails.
    ZORBC::TcpCliReactor c;
    QVERIFY(!c.reAction(QHostAddress::LocalHost, port));
    QVERIFY(!c.isRunning());

    // A second server on a port in use fails to start.
    QVERIFY(server.reAction(QHostAddress::LocalHost, 0));
    ZORBC::TcpServReactor clash;
    QVERIFY(!clash.reAction(QHostAddress::LocalHost, server.boundPort()));
    QVERIFY(!clash.isRunning());
}

namespace {
// A session over one end of a local connection; the other end is raw.
struct SessionPair
{
    QTcpServer server;
    Raw peer;
    QPointer<Session> session;

    bool open()
    {
        if (!server.listen(QHostAddress::LocalHost, 0) || !peer.connectTo(server.serverPort()) ||
            !server.waitForNewConnection(5000))
            return false;
        session = new Session(nullptr, server.nextPendingConnection(), 99);
        return true;
    }
    ~SessionPair() { delete session.data(); }
};

CTask_FormData fileReply(const QString& path, const QString& uuid)
{
    CTask_FormData r;
    r.uuid = uuid;
    r.files.insert(path, QByteArray());
    return r;
}
} // namespace

void TestTcpReactor::sessionSendsOneMessageAtATime()
{
    const QByteArray data = QByteArray(2 * 1024 * 1024, 'f');
    QVERIFY(TestInstall::writeFile(inst_->path(QStringLiteral("two-mb.bin")), data));
    SessionPair p;
    QVERIFY(p.open());
    // A message handed over while the file streams must wait until the file
    // is out.
    CTask_FormData json;
    json.uuid = QStringLiteral("after");
    json.json.insert(QStringLiteral("n"), 1);
    bool queued = false;
    connect(&p.peer.s, &QTcpSocket::readyRead, this, [&]() {
        p.peer.buf += p.peer.s.readAll();
        if (!queued) {
            queued = true;
            QCOMPARE(p.session->SlotSendAction(SCI_ExecObj_Send(json)), 1);
        }
    });
    QCOMPARE(p.session->SlotSendAction(SCI_ExecObj_Send(fileReply(inst_->path("two-mb.bin"), "file"))), 1);
    const QList<QByteArray> got = p.peer.read(2);
    QVERIFY(queued);
    QCOMPARE(got.size(), 2);
    QVERIFY(got.at(0).contains("User-Agent: file\r\n"));
    QVERIFY(bodyOf(got.at(0)) == data);
    QVERIFY(got.at(1).contains("User-Agent: after\r\n"));
}

void TestTcpReactor::brokenFileSendClosesTheConnection()
{
    const QString path = inst_->path(QStringLiteral("shrinks.bin"));
    QVERIFY(TestInstall::writeFile(path, QByteArray(2 * 1024 * 1024, 's')));
    SessionPair p;
    QVERIFY(p.open());
    CTask_FormData json;
    json.uuid = QStringLiteral("never");
    json.json.insert(QStringLiteral("n"), 1);
    bool cut = false;
    connect(&p.peer.s, &QTcpSocket::readyRead, this, [&]() {
        p.peer.buf += p.peer.s.readAll();
        if (!cut) {
            cut = true; // the file loses its tail while it is being sent
            QFile f(path);
            QVERIFY(f.resize(1000));
            p.session->SlotSendAction(SCI_ExecObj_Send(json));
        }
    });
    p.session->SlotSendAction(SCI_ExecObj_Send(fileReply(path, "cut")));
    QVERIFY(p.peer.waitClosed());
    // The peer never gets the announced body, nor anything after it.
    QVERIFY(p.peer.buf.contains("Content-Length: 2097152\r\n"));
    QVERIFY(p.peer.buf.size() < 2 * 1024 * 1024);
    QVERIFY(!p.peer.buf.contains("never"));
}

void TestTcpReactor::workerAndSilentModes()
{
    // Mode 3: request handlers run on the service's worker threads; a path
    // without handler is still answered 404.
    EchoService workers;
    QVERIFY(workers.startReactor(QHostAddress::LocalHost, 0, 3));
    Raw raw;
    QVERIFY(raw.connectTo(workers.port()));
    raw.send(request("/demo/echo", "w1", "{\"v\":1}") + request("/nope", "w2"));
    const QList<QByteArray> got = raw.read(2, false);
    QCOMPARE(got.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(workers.handlerThread != nullptr, kWaitMs);
    QVERIFY(workers.handlerThread != QThread::currentThread());
    QVERIFY(bodyOf(got.at(0)).contains("\"v\":1") || bodyOf(got.at(1)).contains("\"v\":1"));
    QVERIFY(got.at(0).startsWith("HTTP/1.1 404") || got.at(1).startsWith("HTTP/1.1 404"));

    // Any other mode starts the reactor, but nothing receives its records.
    EchoService silent;
    QVERIFY(silent.startReactor(QHostAddress::LocalHost, 0, 5));
    Raw quiet;
    QVERIFY(quiet.connectTo(silent.port()));
    quiet.send(request("/demo/echo", "s1", "{\"v\":1}"));
    QVERIFY(quiet.read(1, true, 300).isEmpty());
    QCOMPARE(silent.echoCalls, 0);
}

namespace {
CTask_FormData jsonReply(const QString& uuid, int padBytes)
{
    CTask_FormData r;
    r.uuid = uuid;
    r.json.insert(QStringLiteral("pad"), QString(padBytes, QLatin1Char('p')));
    return r;
}

// Waits until done holds (20 s at most) without running this thread's
// events: what the owner's thread would handle stays queued.
void waitUnpumped(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QThread::msleep(10);
}

QByteArray echoRequest(const QByteArray& uuid, int padBytes)
{
    return request("/demo/echo", uuid, "{\"pad\":\"" + QByteArray(padBytes, 'p') + "\"}");
}
} // namespace

void TestTcpReactor::backlogOfOneConnectionIsCapped_data()
{
    QTest::addColumn<bool>("behindFile");
    // Written at once: what the socket holds unsent counts.
    QTest::newRow("socket buffer") << false;
    // Queued while a file streams to a peer that does not read: the queued
    // messages count in full.
    QTest::newRow("queue behind a file") << true;
}

void TestTcpReactor::backlogOfOneConnectionIsCapped()
{
    QFETCH(bool, behindFile);
    const qint64 cap = 256 * 1024;
    Session::setMaxPendingSendBytes(cap);
    QVERIFY(TestInstall::writeFile(inst_->path(QStringLiteral("big.bin")), QByteArray(2 * 1024 * 1024, 'b')));
    SessionPair p;
    QVERIFY(p.open());
    p.peer.s.setReadBufferSize(1); // the peer takes nothing
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("closed: bytes waiting to go out over their cap"));

    int sent = 0;
    qint64 highest = 0;
    auto flood = [&]() {
        // Nothing runs the event loop meanwhile: nothing leaves the socket.
        while (sent < 20 && p.session->isWorking()) {
            p.session->SlotSendAction(SCI_ExecObj_Send(jsonReply(QStringLiteral("r%1").arg(sent), 64 * 1024)));
            ++sent;
            highest = qMax(highest, p.session->pendingSendBytes());
        }
    };
    if (behindFile)
        p.session->SlotSendAction(SCI_ExecObj_Send(fileReply(inst_->path("big.bin"), "file")));
    flood();
    QVERIFY(!p.session->isWorking());
    QVERIFY2(sent >= 3 && sent < 6, qPrintable(QString::number(sent)));
    QVERIFY2(highest <= cap, qPrintable(QString::number(highest)));
    QCOMPARE(p.session->pendingSendBytes(), qint64(0));
    // Later messages to the closed connection are dropped at once.
    p.session->SlotSendAction(SCI_ExecObj_Send(jsonReply(QStringLiteral("late"), 10)));
    QCOMPARE(p.session->pendingSendBytes(), qint64(0));
}

void TestTcpReactor::halfSentBodiesShareOneCap_data()
{
    // The cap of the whole process, or the service's own on its reactor
    // (the process's then far above it).
    QTest::addColumn<bool>("serviceCap");
    QTest::newRow("process") << false;
    QTest::newRow("service") << true;
}

void TestTcpReactor::halfSentBodiesShareOneCap()
{
    QFETCH(bool, serviceCap);
    const int body = 400000;
    const int part = 300000; // three parts fit under the cap, four do not
    EchoService own;
    EchoService* service = service_;
    std::function<qint64()> held = []() { return Session::heldIncomingBytes(); };
    if (serviceCap) {
        ZORBC::TcpReactor::IncomingCaps caps;
        caps.maxHeldBytes = 1000000;
        own.setIncomingCaps(caps);
        QVERIFY(own.startReactor(QHostAddress::LocalHost, 0, 4));
        service = &own;
        held = [&own]() { return own.reactor()->heldIncomingBytes(); };
    } else {
        Session::setMaxHeldIncomingBytes(1000000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(held(), qint64(0), kWaitMs);
    const QByteArray head = "POST /demo/echo HTTP/1.1\r\nUser-Agent: half\r\nContent-Type: application/json\r\n"
                            "Content-Length: " +
                            QByteArray::number(body) + "\r\n\r\n";
    const QByteArray whole = "{\"pad\":\"" + QByteArray(body - 10, 'p') + "\"}";
    QCOMPARE(whole.size(), body);

    std::vector<std::unique_ptr<Raw>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<Raw>());
        Raw& c = *clients.back();
        QVERIFY(c.connectTo(service->port()));
        if (i >= 3)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("closed: incomplete messages of all connections"));
        c.send(head + whole.left(part));
        if (i < 3)
            QTRY_COMPARE_WITH_TIMEOUT(held(), qint64(i + 1) * part, kWaitMs);
        else
            QVERIFY(c.waitClosed());
        QVERIFY(held() <= 1000000);
    }
    QCOMPARE(held(), qint64(3) * part);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(clients[i]->s.state(), QAbstractSocket::ConnectedState);

    // A finished body gives its share back: the next one fits again.
    clients[0]->send(whole.mid(part));
    QCOMPARE(clients[0]->read(1).size(), 1);
    QCOMPARE(held(), qint64(2) * part);
    Raw next;
    QVERIFY(next.connectTo(service->port()));
    next.send(head + whole.left(part));
    QTRY_COMPARE_WITH_TIMEOUT(held(), qint64(3) * part, kWaitMs);

    // Connections that go take their shares with them.
    clients.clear();
    next.s.abort();
    QTRY_COMPARE_WITH_TIMEOUT(held(), qint64(0), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(Session::heldIncomingBytes(), qint64(0), kWaitMs);
}

namespace {
// Sends 32 KiB echo requests without reading a byte of the answers until the
// server stops reading the connection (or 400 requests went).
int floodUntilPaused(EchoService& service, Raw& greedy, const LogWatch& log, const QString& pausedLine)
{
    int sent = 0;
    while (sent < 400 && log.count(pausedLine) == 0) {
        greedy.send(echoRequest("greedy-" + QByteArray::number(sent), 32 * 1024));
        ++sent;
        QElapsedTimer t;
        t.start();
        while (service.echoCalls < sent && log.count(pausedLine) == 0 && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return sent;
}
} // namespace

void TestTcpReactor::clientThatNeverReadsIsHeld()
{
    Session::setMaxPendingSendBytes(512 * 1024);
    Clock::setFrozen(true);
    LogWatch log;
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    Raw greedy;
    QVERIFY(greedy.connectTo(service.port()));
    holdBackReads(greedy.s);
    QTRY_COMPARE_WITH_TIMEOUT(service.sessions(), 1, kWaitMs);
    const quint16 greedyPort = greedy.s.localPort();

    const QString paused =
        QStringLiteral("from 127.0.0.1:%1 reading paused: bytes waiting to go out at half their cap").arg(greedyPort);
    const int sent = floodUntilPaused(service, greedy, log, paused);
    QVERIFY2(log.count(paused) == 1, "reading never paused");
    // Held, not closed: the connection stays, its requests wait unread.
    const int calls = service.echoCalls;
    greedy.send(echoRequest("greedy-late", 10));
    pump(200);
    QCOMPARE(service.echoCalls, calls);
    QCOMPARE(greedy.s.state(), QAbstractSocket::ConnectedState);
    QVERIFY(sent < 400);

    // Others are served meanwhile.
    Raw polite;
    QVERIFY(polite.connectTo(service.port()));
    polite.send(echoRequest("polite", 10));
    QCOMPARE(polite.read(1).size(), 1);

    // Nothing moves on the held connection: it goes as idle.
    Clock::advanceMonotonic(kIdleMs + 1000);
    // (The client itself learns of it only once it has read what was sent.)
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("from 127.0.0.1:%1 closed: idle").arg(greedyPort)), 1, kWaitMs);
}

void TestTcpReactor::requestsWaitingForTheOwnerAreCapped()
{
    Session::setMaxHeldRequests(3);
    LogWatch log;
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    service.countHandedOn();
    Raw raw;
    QVERIFY(raw.connectTo(service.port()));
    // Ten requests in one write while this (the owner's) thread runs no
    // events: three are handed on, the rest wait unread.
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += echoRequest("p" + QByteArray::number(i), 10);
    raw.s.write(ten);
    raw.s.waitForBytesWritten(5000);
    const QString capped = QStringLiteral("reading paused: requests waiting for the owner at their cap");
    // The pause is told as the third request is held, on the session's
    // side; the reactor's hand-on of it may come a moment after.
    waitUnpumped([&] { return log.count(capped) > 0 && service.handedOn.loadAcquire() >= 3; });
    QCOMPARE(log.count(capped), 1);
    QCOMPARE(service.handedOn.loadAcquire(), 3);

    // As the owner works them off, the rest follow in order.
    const QList<QByteArray> got = raw.read(10);
    QCOMPARE(got.size(), 10);
    for (int i = 0; i < 10; ++i)
        QVERIFY(got.at(i).contains("User-Agent: p" + QByteArray::number(i) + "\r\n"));
    QCOMPARE(service.handedOn.loadAcquire(), 10);
}

void TestTcpReactor::answersLeaveInTheOrderOfTheirRequests_data()
{
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QStringList>("answers"); // status and uuid, in the order read
    // The reactor thread answers an unknown path at once while the request
    // before it still waits for the owner's thread (a 503 alike).
    QTest::newRow("answered at once on the reactor thread")
        << (echoRequest("a", 10) + request("/demo/none", "b") + echoRequest("c", 10))
        << QStringList{"200 a", "404 b", "200 c"};
    // The first answer is made after the owner answered the second.
    QTest::newRow("answered later off the handler")
        << (request("/demo/later", "a") + echoRequest("b", 10)) << QStringList{"200 a", "200 b"};
}

void TestTcpReactor::answersLeaveInTheOrderOfTheirRequests()
{
    // A client may send its next requests before the answers come: it
    // reads each answer as the one to its own request.
    QFETCH(QByteArray, requests);
    QFETCH(QStringList, answers);
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    service.countHandedOn();
    Raw raw;
    QVERIFY(raw.connectTo(service.port()));
    raw.send(requests);
    // Every request read before this (the owner's) thread runs events.
    waitUnpumped([&] { return service.handedOn.loadAcquire() >= answers.size(); });
    const QList<QByteArray> got = raw.read(answers.size());
    QStringList read;
    static const QRegularExpression line(QStringLiteral("^HTTP/1.1 (\\d+) .*\r\nUser-Agent: ([^\r]*)\r\n"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (const QByteArray& answer : got) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(answer));
        read << (m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) : QString::fromUtf8(answer.left(40)));
    }
    QCOMPARE(read, answers);
}

void TestTcpReactor::noRefusalAheadOfAnEarlierAnswer()
{
    // A body over the cap behind a request still waiting for the owner: a
    // 413 would be read as the earlier request's answer, so the connection
    // ends without it.
    Session::setMaxBodyBytes(1024);
    LogWatch log;
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    Raw raw;
    QVERIFY(raw.connectTo(service.port()));
    raw.send(echoRequest("a", 10) +
             "POST /demo/echo HTTP/1.1\r\nUser-Agent: b\r\nContent-Type: application/json\r\nContent-Length: "
             "4096\r\n\r\n");
    const QString closed = QStringLiteral("closed: body of 4096 bytes over the cap of 1024");
    waitUnpumped([&] { return log.count(closed) > 0; });
    QCOMPARE(log.count(closed), 1);
    QCOMPARE(log.count(QStringLiteral("answered 413")), 0);
    QVERIFY(raw.s.state() == QAbstractSocket::UnconnectedState || raw.s.waitForDisconnected(5000));
    QCOMPARE(raw.s.readAll(), QByteArray());
}

void TestTcpReactor::replyLeavesAfterTheBusyMarkGoes()
{
    // A client that sends its next request as soon as it has the answer: the
    // path's busy mark must already be gone. The handler keeps running a
    // while after its reply, as long as it may take a reply to make the
    // round trip.
    EchoService service;
    QAtomicInt secondArrived(0);
    service.holdFirst = &secondArrived;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    connect(
        service.reactor().data(), &ZORBC::TcpReactor::sigRequest, this,
        [&secondArrived](CTask_FormData r) {
            if (r.uuid == QLatin1String("second"))
                secondArrived.storeRelease(1);
        },
        Qt::DirectConnection);
    const quint16 port = service.port();
    auto client = std::async(std::launch::async, [port]() {
        Raw c;
        QList<QByteArray> answers;
        if (!c.connectTo(port))
            return answers;
        c.send(request("/demo/hold", "first"));
        answers << c.read(1, false).value(0);
        c.send(request("/demo/hold", "second"));
        answers << c.read(1, false).value(0);
        return answers;
    });
    while (client.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QList<QByteArray> answers = client.get();
    QCOMPARE(answers.size(), 2);
    QVERIFY2(answers.at(0).startsWith("HTTP/1.1 200 OK\r\n"), answers.at(0).constData());
    QVERIFY2(answers.at(1).startsWith("HTTP/1.1 200 OK\r\n"), answers.at(1).constData());
    QVERIFY(answers.at(1).contains("User-Agent: second\r\n"));
}

namespace {
// File contents of size bytes, each 4 KiB block marked with its number.
QByteArray markedBlocks(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < data.size(); i += 4096)
        data[i] = char(i / 4096);
    return data;
}
} // namespace

void TestTcpReactor::idleConnectionsCloseAndMovingOnesStay()
{
    // More than the system's socket buffers on both ends take.
    const QByteArray data = markedBlocks(32 * 1024 * 1024);
    Clock::setFrozen(true);
    LogWatch log;
    EchoService service;
    QVERIFY(serveFile(service, QStringLiteral("big-file.bin"), data));

    Raw silent; // connects and says nothing
    QVERIFY(silent.connectTo(service.port()));
    const quint16 silentPort = silent.s.localPort();
    Raw asking; // asks once now
    QVERIFY(asking.connectTo(service.port()));
    Raw slow; // asks for a big file and takes it later
    QVERIFY(slow.connectTo(service.port()));
    slow.s.setReadBufferSize(1);
    slow.send(request("/demo/file", "slow"));
    QTRY_VERIFY_WITH_TIMEOUT(slow.s.bytesAvailable() > 0, kWaitMs);

    Clock::advanceMonotonic(20000);
    asking.send(echoRequest("asking", 10));
    QCOMPARE(asking.read(1).size(), 1);
    // The slow reader takes the whole file now: output moves 20 s in.
    slow.s.setReadBufferSize(0);
    const QList<QByteArray> file = slow.read(1, true, kWaitMs);
    QCOMPARE(file.size(), 1);
    QVERIFY(bodyOf(file.first()) == data);

    // 35 s after the start: the silent one goes; the one that asked 15 s ago
    // and the one whose output moved 15 s ago stay.
    Clock::advanceMonotonic(15000);
    QVERIFY(silent.waitClosed());
    QCOMPARE(log.count(QStringLiteral("from 127.0.0.1:%1 closed: idle").arg(silentPort)), 1);
    QCOMPARE(asking.s.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(slow.s.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(service.sessions(), 2, kWaitMs);

    // 16 s more: both have been quiet for 31 s.
    Clock::advanceMonotonic(16000);
    QVERIFY(asking.waitClosed());
    QVERIFY(slow.waitClosed());
}

void TestTcpReactor::idleLimitIgnoresASetClock_data()
{
    QTest::addColumn<qint64>("jumpMs");
    QTest::newRow("clock set forward an hour") << qint64(3600) * 1000;
    QTest::newRow("clock set back an hour") << -qint64(3600) * 1000;
}

// The idle limit is a duration: with the system clock set forward past it
// or back, the connection quiet for 30 s goes and the one that asked 2 s
// ago stays (the same check of the reactor judges both).
void TestTcpReactor::idleLimitIgnoresASetClock()
{
    QFETCH(qint64, jumpMs);
    Clock::setFrozen(true);
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    Raw silent;
    QVERIFY(silent.connectTo(service.port()));
    Raw asking;
    QVERIFY(asking.connectTo(service.port()));
    QTRY_COMPARE_WITH_TIMEOUT(service.sessions(), 2, kWaitMs);
    Clock::advanceMonotonic(kIdleMs - 2000);
    asking.send(echoRequest("asking", 10));
    QCOMPARE(asking.read(1).size(), 1);
    // A round trip on a third connection: the reactor thread has stamped
    // the bytes of the answer above as taken before the clock is set.
    Raw probe;
    QVERIFY(probe.connectTo(service.port()));
    probe.send(echoRequest("probe", 10));
    QCOMPARE(probe.read(1).size(), 1);

    Clock::advance(jumpMs);
    Clock::advanceMonotonic(2000);
    QVERIFY(silent.waitClosed());
    // The same sweep closed the silent one and judged the other, which answers.
    asking.send(echoRequest("again", 10));
    QCOMPARE(asking.read(1).size(), 1);
}

void TestTcpReactor::fullTableMakesTheOldestIdleGo()
{
    ZORBC::TcpServReactor::setMaxConnections(3);
    Clock::setFrozen(true);
    LogWatch log;
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    std::vector<std::unique_ptr<Raw>> clients;
    QList<quint16> ports;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Raw>());
        QVERIFY(clients.back()->connectTo(service.port()));
        ports << clients.back()->s.localPort();
        QTRY_COMPARE_WITH_TIMEOUT(service.sessions(), i + 1, kWaitMs);
        Clock::advanceMonotonic(1000);
    }
    // The first has been quiet longest; the second asks something.
    clients[1]->send(echoRequest("second", 10));
    QCOMPARE(clients[1]->read(1).size(), 1);

    const QString full = QStringLiteral("from 127.0.0.1:%1 closed: connection table full");
    for (int i = 3; i < 5; ++i) {
        clients.push_back(std::make_unique<Raw>());
        QVERIFY(clients.back()->connectTo(service.port()));
        clients.back()->send(echoRequest("late-" + QByteArray::number(i), 10));
        QCOMPARE(clients.back()->read(1).size(), 1);
    }
    QVERIFY(clients[0]->waitClosed());
    QVERIFY(clients[2]->waitClosed());
    QCOMPARE(log.count(full.arg(ports[0])), 1);
    QCOMPARE(log.count(full.arg(ports[2])), 1);
    QCOMPARE(service.sessions(), 3);
    clients[1]->send(echoRequest("second-again", 10));
    QCOMPARE(clients[1]->read(1).size(), 1);
}

// Connections that came in the same millisecond: the one accepted first
// makes room, so the newest stay.
void TestTcpReactor::burstKeepsTheNewestConnections()
{
    ZORBC::TcpServReactor::setMaxConnections(3);
    Clock::setFrozen(true);
    LogWatch log;
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    constexpr int kBurst = 8;
    std::vector<std::unique_ptr<Raw>> clients;
    QList<quint16> ports;
    for (int i = 0; i < kBurst; ++i) {
        clients.push_back(std::make_unique<Raw>());
        QVERIFY(clients.back()->connectTo(service.port()));
        ports << clients.back()->s.localPort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("closed: connection table full")), kBurst - 3, kWaitMs);
    QString wrong;
    for (int i = 0; i < kBurst; ++i) {
        const bool closed = log.count(QStringLiteral("from 127.0.0.1:%1 closed").arg(ports[i])) == 1;
        if (closed != (i < kBurst - 3))
            wrong += QStringLiteral(" %1%2").arg(closed ? "closed " : "kept ").arg(i);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestTcpReactor::outputOfAllConnectionsIsCapped()
{
    ZORBC::TcpReactor::setMaxPendingSendTotal(1024 * 1024);
    Clock::setFrozen(true); // held connections never turn idle here
    LogWatch log;
    EchoService service;
    QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
    Raw greedy;
    QVERIFY(greedy.connectTo(service.port()));
    const quint16 greedyPort = greedy.s.localPort();
    holdBackReads(greedy.s);
    const QString paused =
        QStringLiteral("reading paused: bytes waiting to go out on all connections at half their cap");
    floodUntilPaused(service, greedy, log, paused);
    QCOMPARE(log.count(paused), 1);
    QCOMPARE(greedy.s.state(), QAbstractSocket::ConnectedState);

    // An answer that does not fit beside the held bytes: the connection
    // holding the most makes room, the asking one is answered.
    Raw polite;
    QVERIFY(polite.connectTo(service.port()));
    polite.send(echoRequest("polite", 700 * 1024));
    QCOMPARE(polite.read(1).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(service.sessions(), 1, kWaitMs);
    QCOMPARE(
        log.count(
            QStringLiteral("from 127.0.0.1:%1 closed: bytes waiting to go out on all connections").arg(greedyPort)),
        1);
}

void TestTcpReactor::tasksLeaveWithTheirMessages()
{
    // A peer sends every request under a uuid of its own: neither the answer
    // to one nor a request that is dropped may leave its uuid in the task
    // table (for a minute, until the sweep).
    ZORBC::TcpReactor* reactor = service_->reactor().data();
    Raw raw;
    QVERIFY(raw.connectTo(service_->port()));
    raw.send(request("/demo/echo", "answered", "{\"n\":1}") + request("/demo/echo", "rejected", "{\"n\":") +
             request("/demo/echo", "after", "{\"n\":3}"));
    const QList<QByteArray> got = raw.read(2);
    QCOMPARE(got.size(), 2);
    QVERIFY(got.at(1).contains("User-Agent: after\r\n"));
    for (const char* uuid : {"answered", "rejected", "after"})
        QVERIFY2(!reactor->isAliveTcpTask(QString::fromLatin1(uuid)), uuid);
}

void TestTcpReactor::floodingPeersAreReadInSteps_data()
{
    QTest::addColumn<QString>("peer");
    QTest::newRow("client that reads every answer") << "reader";
    QTest::newRow("client that never reads") << "greedy";
    QTest::newRow("relay flooding a client reactor") << "relay";
}

void TestTcpReactor::floodingPeersAreReadInSteps()
{
    // Half a megabyte of pipelined requests in one go, against a cap on what
    // all connections may hold of unfinished messages that is far below it:
    // a connection takes no more from its socket than a read step while
    // requests wait for the owner, so it never comes near the cap.
    QFETCH(QString, peer);
    const int count = 500;
    const qint64 step = 16 * 1024;
    Session::setReadBufferBytes(step);
    Session::setMaxHeldIncomingBytes(128 * 1024);
    QTRY_COMPARE_WITH_TIMEOUT(Session::heldIncomingBytes(), qint64(0), kWaitMs);
    LogWatch log;
    QByteArray flood;
    for (int i = 0; i < count; ++i)
        flood += echoRequest("f" + QByteArray::number(i), 1000);
    qint64 mostHeld = 0;
    auto handledAll = [&](const std::function<int()>& handled) {
        QElapsedTimer t;
        t.start();
        while (handled() < count && log.count(QStringLiteral("closed:")) == 0 && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            mostHeld = qMax(mostHeld, Session::heldIncomingBytes());
        }
        return handled() == count;
    };

    if (peer == QLatin1String("relay")) {
        // The peer link's side: a client reactor handing requests to its
        // owner's thread (mode 1), as the relay's messages are.
        QTcpServer relay;
        QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
        EchoClient link;
        QVERIFY(link.startReactor(QHostAddress::LocalHost, relay.serverPort(), 1));
        QVERIFY(relay.waitForNewConnection(5000));
        QTcpSocket* s = relay.nextPendingConnection();
        s->write(flood);
        QVERIFY(handledAll([&]() { return link.responses.size(); }));
        QCOMPARE(link.responses.last().uuid, QStringLiteral("f%1").arg(count - 1));
        QVERIFY(static_cast<ZORBC::TcpCliReactor*>(link.reactor().data())->hasSession());
    } else {
        EchoService service;
        QVERIFY(service.startReactor(QHostAddress::LocalHost, 0, 4));
        service.countHandedOn();
        Raw client;
        QVERIFY(client.connectTo(service.port()));
        if (peer == QLatin1String("greedy"))
            holdBackReads(client.s);
        client.s.write(flood);
        if (peer == QLatin1String("reader")) {
            const QList<QByteArray> got = client.read(count, true, kWaitMs);
            QCOMPARE(got.size(), count);
            QVERIFY(got.last().contains("User-Agent: f" + QByteArray::number(count - 1) + "\r\n"));
        } else {
            // Its answers pile up unread (below the output cap); every
            // request is still taken and handed on (or answered 503 while
            // the owner runs the one before).
            QVERIFY(handledAll([&]() { return service.handedOn.loadAcquire(); }));
        }
        QCOMPARE(client.s.state(), QAbstractSocket::ConnectedState);
    }
    QCOMPARE(log.count(QStringLiteral("closed:")), 0);
    // A step, and the partial head or body left before it.
    QVERIFY2(mostHeld <= 2 * step, qPrintable(QString::number(mostHeld)));
}

void TestTcpReactor::fileSendsHoldUpNoOtherConnection()
{
    // More than the system's socket buffers take for a reader that holds
    // back.
    const QByteArray data = markedBlocks(8 * 1024 * 1024);
    Clock::setFrozen(true);
    ZORBC::TcpServReactor::setIdleLimitMs(0);
    LogWatch log;
    EchoService service;
    QVERIFY(serveFile(service, QStringLiteral("eight-mb.bin"), data));

    // P asks for the file and holds back its reads: the file is on its way.
    Raw p;
    QVERIFY(p.connectTo(service.port()));
    p.s.setReadBufferSize(1);
    p.send(request("/demo/file", "p-file"));
    QTRY_VERIFY_WITH_TIMEOUT(p.s.bytesAvailable() > 0, kWaitMs);
    // H asks for it three times and never reads.
    Raw h;
    QVERIFY(h.connectTo(service.port()));
    holdBackReads(h.s);
    const quint16 hPort = h.s.localPort();
    for (int i = 0; i < 3; ++i)
        h.send(request("/demo/file", "h-file-" + QByteArray::number(i)));
    QTRY_VERIFY_WITH_TIMEOUT(h.s.bytesAvailable() > 0, kWaitMs);

    // P takes its file whole and is answered at once afterwards, while H's
    // file still waits for H.
    p.s.setReadBufferSize(0);
    const QList<QByteArray> file = p.read(1, true, kWaitMs);
    QCOMPARE(file.size(), 1);
    QVERIFY(bodyOf(file.first()) == data);
    p.send(echoRequest("p-next", 10));
    QCOMPARE(p.read(1, true, kWaitMs).size(), 1);
    Raw polite;
    QVERIFY(polite.connectTo(service.port()));
    polite.send(echoRequest("polite", 10));
    QCOMPARE(polite.read(1, true, kWaitMs).size(), 1);
    QCOMPARE(h.s.state(), QAbstractSocket::ConnectedState);

    // A file may take its time, within its bound: past it H's connection
    // goes, the others stay.
    letTimePass(Session::kFileSendMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count(QStringLiteral("from 127.0.0.1:%1 closed: file send ran out of time").arg(hPort)), 1, kWaitMs);
    QCOMPARE(log.count(QStringLiteral("closed:")), 1);
    p.send(echoRequest("p-last", 10));
    QCOMPARE(p.read(1, true, kWaitMs).size(), 1);
}

// A body written beside for its message goes on as long as the peer keeps
// taking it, however long that is; a peer that takes nothing for the bound
// is closed. Either way the file goes once the message is done with.
void TestTcpReactor::ownedFileStreamsWhileTaken()
{
    // Far more than the system's socket buffers take.
    const QByteArray data = markedBlocks(32 * 1024 * 1024);
    Clock::setFrozen(true);
    ZORBC::TcpServReactor::setIdleLimitMs(0);
    LogWatch log;
    EchoService service;
    QVERIFY(serveFile(service, QStringLiteral("owned.bin"), data));

    Raw h;
    QVERIFY(h.connectTo(service.port()));
    holdBackReads(h.s);
    const quint16 hPort = h.s.localPort();
    h.send(request("/demo/ownedfile", "h"));
    QTRY_VERIFY_WITH_TIMEOUT(h.s.bytesAvailable() > 0, kWaitMs);

    // P takes a little at a time while the clock runs far past the bound.
    Raw p;
    QVERIFY(p.connectTo(service.port()));
    p.s.setReadBufferSize(64 * 1024);
    p.send(request("/demo/ownedfile", "p"));
    qint64 advanced = 0;
    QElapsedTimer t;
    t.start();
    while (p.buf.size() < data.size() && p.s.state() == QAbstractSocket::ConnectedState && t.elapsed() < kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.s.waitForReadyRead(10);
        const QByteArray got = p.s.read(64 * 1024);
        if (got.isEmpty())
            continue;
        p.buf += got;
        letTimePass(1000);
        advanced += 1000;
    }
    QVERIFY2(advanced > 2 * Session::kFileStallMs, qPrintable(QString::number(advanced)));
    const QList<QByteArray> file = p.read(1, true, kWaitMs);
    QCOMPARE(file.size(), 1);
    QVERIFY(bodyOf(file.first()) == data);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(service.filePath + QStringLiteral(".p")), kWaitMs);

    QTRY_COMPARE_WITH_TIMEOUT(
        log.count(QStringLiteral("from 127.0.0.1:%1 closed: file send stalled: the peer took nothing").arg(hPort)), 1,
        kWaitMs);
    QCOMPARE(log.count(QStringLiteral("closed:")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(service.filePath + QStringLiteral(".h")), kWaitMs);
}

// A peer that reads its answer steadily but slowly: 1 KiB in each second of
// the clock seam, and a check of the reactor in each second. Its system lets
// ours send on only once it has read a whole received chunk (up to 64 KiB),
// so for a minute at a time nothing shows that it takes bytes: neither the
// stall bound nor the idle limit closes it. Once it stops taking, the stall
// bound ends it.
void TestTcpReactor::steadySlowReaderKeepsItsFile()
{
    const QByteArray data = markedBlocks(8 * 1024 * 1024);
    Clock::setFrozen(true);
    Clock::setScale(0.01); // the reactor checks every 10 ms
    ZORBC::TcpServReactor::setIdleLimitMs(kIdleMs);
    LogWatch log;
    EchoService service;
    QVERIFY(serveFile(service, QStringLiteral("slow.bin"), data));

    Raw p;
    QVERIFY(p.connectTo(service.port()));
    holdBackReads(p.s);
    p.s.setReadBufferSize(1024);
    p.send(request("/demo/ownedfile", "p"));
    QTRY_VERIFY_WITH_TIMEOUT(p.s.bytesAvailable() > 0, kWaitMs);
    const auto connected = [&p]() { return p.s.state() == QAbstractSocket::ConnectedState; };
    // Longer than the stall bound, with chunks taken all along.
    for (qint64 second = 0; second < Session::kFileStallMs / 1000 + 30 && connected(); ++second) {
        QElapsedTimer t;
        t.start();
        for (qint64 took = 0; took < 1024 && connected() && t.elapsed() < kWaitMs;) {
            if (p.s.bytesAvailable() == 0)
                p.s.waitForReadyRead(50);
            const QByteArray got = p.s.read(1024 - took);
            took += got.size();
            p.buf += got;
        }
        letTimePass(1000);
        pump(20); // a check or two of the reactor
    }
    QCOMPARE(log.count(QStringLiteral("closed:")), 0);
    QVERIFY(connected());
    QVERIFY(p.buf.size() < data.size());

    // It stops taking; the reactor's last checks see its queue settle. The
    // idle limit leaves it be; the stall bound, counted from the last chunk
    // its system freed (up to a minute before it stopped), ends it.
    const quint16 port = p.s.localPort();
    pump(1500);
    Clock::advanceMonotonic(kIdleMs + 1000);
    pump(200);
    QCOMPARE(log.count(QStringLiteral("closed:")), 0);
    Clock::advanceMonotonic(Session::kFileStallMs);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("from 127.0.0.1:%1 closed: file send stalled").arg(port)), 1,
                              kWaitMs);
    QCOMPARE(log.count(QStringLiteral("closed:")), 1);
}

// The stall of a file send is measured on the monotonic clock: the wall
// clock set an hour on while a reader pauses does not cut its answer, and
// set an hour back it does not keep a peer that takes nothing past its
// bound.
void TestTcpReactor::clockJumpsDuringAFileSend_data()
{
    QTest::addColumn<qint64>("jumpMs");
    QTest::newRow("an hour on") << qint64(3600 * 1000);
    QTest::newRow("an hour back") << qint64(-3600 * 1000);
}

void TestTcpReactor::clockJumpsDuringAFileSend()
{
    QFETCH(qint64, jumpMs);
    // Far more than the system's socket buffers take.
    const QByteArray data = markedBlocks(32 * 1024 * 1024);
    Clock::setFrozen(true);
    ZORBC::TcpServReactor::setIdleLimitMs(0);
    LogWatch log;
    EchoService service;
    QVERIFY(serveFile(service, QStringLiteral("jump.bin"), data));

    Raw p;
    QVERIFY(p.connectTo(service.port()));
    p.s.setReadBufferSize(1); // takes nothing until it reads on
    const QString stalled =
        QStringLiteral("from 127.0.0.1:%1 closed: file send stalled: the peer took nothing").arg(p.s.localPort());
    p.send(request("/demo/ownedfile", "p"));
    QTRY_VERIFY_WITH_TIMEOUT(p.s.bytesAvailable() > 0, kWaitMs);
    pump(1000);             // the socket buffers fill
    Clock::advance(jumpMs); // the wall clock only, as when it is set
    if (jumpMs > 0) {
        pump(2500); // a pause over a few of the reactor's checks
        QCOMPARE(log.count(stalled), 0);
        p.s.setReadBufferSize(0);
        const QList<QByteArray> file = p.read(1, true, kWaitMs);
        QCOMPARE(file.size(), 1);
        QVERIFY(bodyOf(file.first()) == data);
    } else {
        // The monotonic clock runs on (a second at a time) until the bound.
        QElapsedTimer t;
        t.start();
        while (log.count(stalled) == 0 && t.elapsed() < kWaitMs) {
            Clock::advanceMonotonic(1000);
            pump(20);
        }
        QCOMPARE(log.count(stalled), 1);
    }
    QCOMPARE(log.count(QStringLiteral("closed:")), jumpMs > 0 ? 0 : 1);
}

QTEST_MAIN(TestTcpReactor)
#include "tst_tcpreactor.moc"
