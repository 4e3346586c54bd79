// The message record and the wire codec: golden bytes of the fixed message
// layout, payload kinds, and decoding of what peers send (ours and others').
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "net/execobj.h"
#include "net/peerjson.h"

#include <opencv2/core.hpp>
#include "testinstall.h"

namespace {

// Two connected sockets on 127.0.0.1 in this thread.
struct SocketPair
{
    QTcpServer server;
    QTcpSocket client;
    // Owned by server, because Qt makes each pending connection a child of its QTcpServer. It must
    // not be deleted here or used after the pair is gone. It stays null until open() gets that
    // far.
    QTcpSocket* served = nullptr;

    // Both ends live in one thread, so the waits run one after the other. The system completes the
    // client's connect from the listen queue before the server has taken the connection, which is
    // why waiting for the client first does not lock up.
    bool open()
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // serverPort() tells which one it was.
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!client.waitForConnected(5000) || !server.waitForNewConnection(5000))
            return false;
        served = server.nextPendingConnection();
        return served != nullptr;
    }

    // Everything that arrives on s until nothing more came for quietMs.
    static QByteArray drain(QTcpSocket* s, int quietMs = 150, int limitMs = 10000)
    {
        QByteArray out;
        QElapsedTimer total, quiet;
        total.start();
        quiet.start();
        // Two limits apply. The usual end is quietMs without new bytes; limitMs stops a sender
        // that never falls silent, and what came by then is returned. A message sent with a pause
        // longer than quietMs would be cut short.
        while (quiet.elapsed() < quietMs && total.elapsed() < limitMs) {
            // The other socket lives in this thread too, and its signals are delivered here.
            // largeFileStreamsWhole depends on this: without the event loop its sender would not
            // go on to the next step.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            s->waitForReadyRead(10);
            const QByteArray got = s->readAll();
            if (!got.isEmpty()) {
                out += got;
                // Only real bytes restart the quiet period, so empty wake-ups do not prolong the
                // wait.
                quiet.restart();
            }
        }
        return out;
    }
};

QByteArray lines(const QStringList& l)
{
    // The separator goes between entries, not after the last. A head without a body therefore ends
    // in two empty entries: {"A", "", ""} gives "A\r\n\r\n". With a body, one empty entry before
    // it is enough.
    return l.join(QStringLiteral("\r\n")).toUtf8();
}

// Splits a message at its empty line and decodes it as a session would.
CTask_FormData decode(const QByteArray& message, bool* ok)
{
    // The first empty line ends the head; later ones, as in multipart bodies, belong to the body.
    // The message must contain one, since the result is not checked for -1.
    const int end = message.indexOf("\r\n\r\n");
    // The head goes in without its closing empty line. 5 is the session number, which
    // goldenRequestAndReply expects back in session_index.
    SCI_ExecObj_Recv recv(message.left(end), 5);
    recv.addBody(message.mid(end + 4));
    *ok = recv.analysisIntegrality();
    // The record is returned even when the check failed, so callers have to look at ok before they
    // rely on it.
    return recv.getFormData();
}

} // namespace

// Tests of the codec in both directions: records are written to a real socket and compared byte
// for byte, and hand-made bytes are fed to the receiver. Qt Test runs the slots in the order
// declared and runs a slot once for each row of its _data partner. Each test makes its own records
// and sockets, so the order carries no state.
class TestWireCodec : public QObject
{
    Q_OBJECT
private slots:
    void recordDefaultsAndKinds_data();
    void recordDefaultsAndKinds();
    void firstLines();
    void moveKeepsTimingInSource();
    void timingAndHolder();

    void goldenRequestAndReply();
    void goldenEmptyKinds();
    void uuidsAreMadeUpInOrder();
    void fileKinds_data();
    void fileKinds();
    void largeFileStreamsWhole();
    void imageRoundTrip();

    void decodeHeads_data();
    void decodeHeads();
    void decodeBodies();
    void multipartDescriptorsAreChecked();
    void standardMultipartText();
    void repeatedKeys_data();
    void repeatedKeys();
};

// The kind is derived from which containers are filled: 1 for json, 2 for images, 3 for files, and
// 0 when none of these holds anything.
void TestWireCodec::recordDefaultsAndKinds_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<int>("kind");
    QTest::newRow("default") << 0 << 0;
    QTest::newRow("json") << 1 << 1;
    // Assigning an empty object is the same as having none; what counts is content, not that the
    // field was touched.
    QTest::newRow("empty json object") << 2 << 0;
    // With both present the images win: the result is 2, not 3.
    QTest::newRow("image and file") << 3 << 2;
    QTest::newRow("file") << 4 << 3;
    // Variants and a raw body do not make a kind by themselves, so both rows stay at 0.
    QTest::newRow("variants only") << 5 << 0;
    QTest::newRow("raw body only") << 6 << 0;
}

void TestWireCodec::recordDefaultsAndKinds()
{
    QFETCH(int, setup);
    QFETCH(int, kind);
    CTask_FormData fd;
    // Checked before the switch changes anything, so every row also confirms the defaults of a
    // fresh record.
    QCOMPARE(fd.method, QStringLiteral("POST"));
    QCOMPARE(fd.session_index, -1);
    switch (setup) {
    case 1:
        fd.json.insert("a", 1);
        break;
    case 2:
        fd.json = QJsonObject();
        break;
    case 3:
        fd.mats.insert("m", cv::Mat(2, 2, CV_8UC1, cv::Scalar(1)));
        fd.files.insert("/x", QByteArray());
        break;
    case 4:
        // A file entry counts even under a null name, the form used for bytes held in memory.
        fd.files.insert(QString(), "abc");
        break;
    case 5:
        fd.variants.insert("v", QJsonObject{{"a", 1}});
        break;
    case 6:
        fd.body = "raw";
        break;
    default:
        break;
    }
    QCOMPARE(fd.getTaskPkgType(), kind);
}

// Building the first line has a side effect: for a reply with status 404 or 503 it also overwrites
// the record's message, and for 404 its code is seen to change as well. The same record is used
// throughout, so each step starts from what the last one left.
void TestWireCodec::firstLines()
{
    CTask_FormData fd;
    QCOMPARE(fd.getResponseFirstLine(), QStringLiteral("HTTP/1.1 200 OK"));

    // A status without special handling keeps the caller's code and msg, and its reason text stays
    // "OK" even for 403.
    fd.status = 403;
    fd.code = 7;
    fd.msg = "keep";
    QCOMPARE(fd.getResponseFirstLine(), QStringLiteral("HTTP/1.1 403 OK"));
    QCOMPARE(fd.code, 7);
    QCOMPARE(fd.msg, QStringLiteral("keep"));

    fd.status = 404;
    QCOMPARE(fd.getResponseFirstLine(), QStringLiteral("HTTP/1.1 404 Not Found"));
    QCOMPARE(fd.code, -1);
    QCOMPARE(fd.msg, QStringLiteral("no found url"));

    fd.status = 503;
    QCOMPARE(fd.getResponseFirstLine(), QStringLiteral("HTTP/1.1 503 Service Unavailable"));
    QCOMPARE(fd.msg, QStringLiteral("服务器忙碌中"));

    // A path makes it a request whatever the status; pairs sorted, unescaped.
    CTask_FormData req;
    req.url = "/a/b";
    req.status = 404;
    req.query.insert("b", "2");
    req.query.insert("a", "x y&z=1");
    QCOMPARE(req.getResponseFirstLine(), QStringLiteral("POST /a/b?a=x y&z=1&b=2 HTTP/1.1"));
    // The method is put in front as it is, so an empty one leaves the leading blank. Without pairs
    // there is no question mark.
    req.method.clear();
    req.query.clear();
    QCOMPARE(req.getResponseFirstLine(), QStringLiteral(" /a/b HTTP/1.1"));
    // Status 404 was set above, yet code is still 0: the overwriting belongs to replies and is
    // skipped for a request.
    QCOMPARE(req.code, 0);
}

// The source is read after the move on purpose. The move empties url and json, but tsk_info is
// shared out to both records, so the timing can still be read from the source afterwards.
void TestWireCodec::moveKeepsTimingInSource()
{
    CTask_FormData src;
    src.url = "/u";
    src.json.insert("a", 1);
    src.tsk_info.setValue(TcpTsk_Info("id"));
    CTask_FormData dst(std::move(src));
    QCOMPARE(dst.url, QStringLiteral("/u"));
    QCOMPARE(dst.json.value("a").toInt(), 1);
    QVERIFY(src.url.isEmpty());
    QVERIFY(src.json.isEmpty());
    QVERIFY(!src.tsk_info.isEmpty());
    QVERIFY(!dst.tsk_info.isEmpty());
    QCOMPARE(dst.tsk_info.getValue().uuid, QStringLiteral("id"));
}

void TestWireCodec::timingAndHolder()
{
    TcpTsk_Info t("u1");
    const QMap<QString, QVariant> r = t.getReportParam();
    // A new record reports all eight entries at once. Only the creation time is known to be set;
    // the stages checked below read -1 until they happen.
    QCOMPARE(r.size(), 8);
    QVERIFY(r.value("_tsk_create_timing").toLongLong() > 0);
    for (const char* k : {"_tsk_firstrecv_timing", "_tsk_finishrecv_timing", "_tsk_finishact_timing", "_tsk_recv_times",
                          "_tsk_recvpacklength"})
        QCOMPARE(r.value(k).toLongLong(), -1LL);

    // The argument must be a number already: the text "12" is not converted, and an empty list is
    // ignored. In both cases the value stays at -1 instead of becoming 0.
    t.tskup_chg_recvpacklength({QVariant(QStringLiteral("12"))});
    QCOMPARE(t.recvpacklength, -1);
    t.tskup_chg_recvpacklength({});
    QCOMPARE(t.recvpacklength, -1);
    t.tskup_chg_recvpacklength({QVariant(12)});
    QCOMPARE(t.recvpacklength, 12);

    // A holder of at most one value. Setting again replaces it, so values has size 1 after two
    // calls, and reading an empty holder gives the default value of the type.
    CVariant<int> h;
    QVERIFY(h.isEmpty());
    QCOMPARE(h.getValue(), 0);
    QVERIFY(h.isEmpty()); // reading an empty holder adds nothing
    h.setValue(1);
    h.setValue(2);
    QCOMPARE(h.values.size(), 1);
    QCOMPARE(h.getValue(), 2);
    // Copied before the clear, to show that the copy keeps its own value.
    CVariant<int> copy(h);
    h.clear();
    QCOMPARE(copy.getValue(), 2);
}

void TestWireCodec::goldenRequestAndReply()
{
    SocketPair p;
    QVERIFY(p.open());
    // A fixed uuid keeps the sender from making one up from the clock, which would make the
    // expected bytes unpredictable.
    const QString uuid = QStringLiteral("smartcam#20240101_120000_000#1");

    CTask_FormData req;
    req.url = "/demo/echo";
    req.query.insert("id", "7");
    req.uuid = uuid;
    req.device_id = "DEV01";
    req.json.insert("value", 1);
    SCI_ExecObj_Send out(req);
    QCOMPARE(out.SerializeWrite(&p.client), SCI_ExecObj_Send::Written::Whole);
    // HOST names the far end of the writing socket, here the server's port. The length is that of
    // the compact JSON: {"value":1} has 11 bytes.
    const QByteArray wantReq =
        lines({"POST /demo/echo?id=7 HTTP/1.1", QStringLiteral("HOST: 127.0.0.1:%1").arg(p.server.serverPort()),
               "User-Agent: " + uuid, "Content-Type: application/json", "Device-ID: DEV01", "Content-Length: 11", "",
               "{\"value\":1}"});
    QCOMPARE(SocketPair::drain(p.served), wantReq);

    CTask_FormData reply;
    reply.uuid = uuid;
    reply.json.insert("value", 1);
    reply.device_id = "DEV01";
    // For the reply the far end is the client, so HOST carries the client's own port, which the
    // system chose.
    const QString host = QStringLiteral("HOST: 127.0.0.1:%1").arg(p.client.localPort());
    QCOMPARE(SCI_ExecObj_Send(reply).SerializeWrite(p.served), SCI_ExecObj_Send::Written::Whole);
    // A reply wraps the json in code, msg and result. The wrapper adds 31 bytes to the 11 of the
    // payload, hence 42.
    QCOMPARE(
        SocketPair::drain(&p.client),
        lines({"HTTP/1.1 200 OK", host, "User-Agent: " + uuid, "Content-Type: application/json", "Device-ID: DEV01",
               "Content-Length: 42", "", "{\"code\":0,\"msg\":\"OK\",\"result\":{\"value\":1}}"}));

    // Only the status changes. The longer message adds 10 bytes and "-1" one more, so the length
    // grows from 42 to 53. It also shows that the first sending left the caller's json in place.
    reply.status = 404;
    QCOMPARE(SCI_ExecObj_Send(reply).SerializeWrite(p.served), SCI_ExecObj_Send::Written::Whole);
    QCOMPARE(SocketPair::drain(&p.client),
             lines({"HTTP/1.1 404 Not Found", host, "User-Agent: " + uuid, "Content-Type: application/json",
                    "Device-ID: DEV01", "Content-Length: 53", "",
                    "{\"code\":-1,\"msg\":\"no found url\",\"result\":{\"value\":1}}"}));

    // And the receiving side reads the request back.
    bool ok = false;
    // The expected bytes serve as input; they were just found equal to what went over the socket.
    const CTask_FormData back = decode(wantReq, &ok);
    QVERIFY(ok);
    QCOMPARE(back.url, QStringLiteral("/demo/echo"));
    QCOMPARE(back.query.value("id"), QStringLiteral("7"));
    QCOMPARE(back.uuid, uuid);
    QCOMPARE(back.json.value("value").toInt(), 1);
    QCOMPARE(back.session_index, 5);
}

// Messages without a payload: a request goes out with an empty body, while a reply still gets its
// JSON wrapper with an empty result.
void TestWireCodec::goldenEmptyKinds()
{
    SocketPair p;
    QVERIFY(p.open());
    const QString toServer = QStringLiteral("HOST: 127.0.0.1:%1").arg(p.server.serverPort());

    CTask_FormData req;
    req.url = "/x";
    req.uuid = "u";
    // Without a payload the caller's type is dropped, and no Content-Type line is expected below.
    req.content_type = "ignored";
    // Put in against the alphabet to show that extra headers go out sorted by name, after the
    // codec's own lines.
    req.headers.insert("Z-Last", "2");
    req.headers.insert("A-First", "1");
    QCOMPARE(SCI_ExecObj_Send(req).SerializeWrite(&p.client), SCI_ExecObj_Send::Written::Whole);
    QCOMPARE(SocketPair::drain(p.served), lines({"POST /x HTTP/1.1", toServer, "User-Agent: u", "Content-Length: 0",
                                                 "A-First: 1", "Z-Last: 2", "", ""}));

    CTask_FormData busy;
    busy.uuid = "u";
    busy.status = 503;
    // The length counts UTF-8 bytes, not characters: the six characters of the message take 18
    // bytes. Taking the size of the QString would give too small a number.
    const QByteArray body = QStringLiteral("{\"code\":-1,\"msg\":\"服务器忙碌中\",\"result\":{}}").toUtf8();
    QCOMPARE(SCI_ExecObj_Send(busy).SerializeWrite(p.served), SCI_ExecObj_Send::Written::Whole);
    QCOMPARE(SocketPair::drain(&p.client),
             lines({"HTTP/1.1 503 Service Unavailable", QStringLiteral("HOST: 127.0.0.1:%1").arg(p.client.localPort()),
                    "User-Agent: u", QStringLiteral("Content-Length: %1").arg(body.size()), "", ""}) +
                 body);

    // No connected socket: nothing is written and the caller hears of it.
    QTcpSocket loose;
    QCOMPARE(SCI_ExecObj_Send(req).SerializeWrite(&loose), SCI_ExecObj_Send::Written::Failed);
}

// The uuid is filled in when the sender is constructed, before anything is written, and only if
// the caller gave none.
void TestWireCodec::uuidsAreMadeUpInOrder()
{
    // Date, time, milliseconds, then a running number. The number is captured because the time
    // part may be equal for two senders made in the same millisecond.
    const QRegularExpression re(QStringLiteral("^smartcam#\\d{8}_\\d{6}_\\d{3}#(\\d+)$"));
    const QRegularExpressionMatch a = re.match(SCI_ExecObj_Send(CTask_FormData()).formdata.uuid);
    const QRegularExpressionMatch b = re.match(SCI_ExecObj_Send(CTask_FormData()).formdata.uuid);
    QVERIFY(a.hasMatch() && b.hasMatch());
    // Holds only if no other sender is constructed between the two lines above, as the counter
    // goes up with each uuid made.
    QCOMPARE(b.captured(1).toInt(), a.captured(1).toInt() + 1);
    CTask_FormData given;
    given.uuid = "mine";
    QCOMPARE(SCI_ExecObj_Send(given).formdata.uuid, QStringLiteral("mine"));
}

void TestWireCodec::fileKinds_data()
{
    QTest::addColumn<QString>("key"); // "@file" / "@empty" / "@dir" / "@missing": a path made by the test
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type"); // content_type given by the caller
    QTest::addColumn<QByteArray>("wantType");
    QTest::addColumn<QByteArray>("wantBody");
    // A file that cannot be delivered is answered with this JSON body instead of file bytes; the
    // three rows that end in it must look alike to the peer.
    const QByteArray notFound =
        QStringLiteral("{\"code\":1,\"msg\":\"未查询到需要获取的图片文件\",\"result\":{}}").toUtf8();
    QTest::newRow("bytes") << QString() << QByteArray("12345") << QString() << QByteArray("application/octet-stream")
                           << QByteArray("12345");
    // Neither a path nor bytes: this is treated as a missing file, not as a file of length 0.
    QTest::newRow("no bytes") << QString() << QByteArray() << QString() << QByteArray("application/json") << notFound;
    QTest::newRow("file keeps caller type")
        << "@file" << QByteArray() << "image/jpeg" << QByteArray("image/jpeg") << QByteArray("JPEGDATA");
    // An existing file of 0 bytes is a success with an empty body. It must not be mixed up with
    // the missing file below.
    QTest::newRow("zero-byte file") << "@empty" << QByteArray() << QString() << QByteArray("application/octet-stream")
                                    << QByteArray();
    QTest::newRow("missing file") << "@missing" << QByteArray() << QString() << QByteArray("application/json")
                                  << notFound;
    // A directory passes a test for existence but cannot be opened as a file, so checking
    // existence alone would not be enough.
    QTest::newRow("unopenable path") << "@dir" << QByteArray() << QString() << QByteArray("application/json")
                                     << notFound;
}

void TestWireCodec::fileKinds()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QByteArray, wantType);
    QFETCH(QByteArray, wantBody);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(TestInstall::writeFile(inst.path("pic.jpg"), "JPEGDATA"));
    QVERIFY(TestInstall::writeFile(inst.path("zero.bin"), QByteArray()));
    QVERIFY(QDir().mkpath(inst.path("adir")));
    // The table is built before the temporary installation exists, so its rows hold marks that are
    // turned into real paths here.
    if (key == "@file")
        key = inst.path("pic.jpg");
    if (key == "@empty")
        key = inst.path("zero.bin");
    if (key == "@dir")
        key = inst.path("adir");
    if (key == "@missing")
        key = inst.path("nothere.jpg");

    SocketPair p;
    QVERIFY(p.open());
    CTask_FormData reply;
    reply.uuid = "f";
    reply.content_type = type;
    reply.files.insert(key, bytes);
    // One reply carries one file. Had this second entry been sent too, the comparison of the body
    // would fail.
    reply.files.insert("zzz-not-used", "x");
    QCOMPARE(SCI_ExecObj_Send(reply).SerializeWrite(p.served), SCI_ExecObj_Send::Written::Whole);
    bool ok = false;
    const QByteArray got = SocketPair::drain(&p.client);
    const int end = got.indexOf("\r\n\r\n");
    QVERIFY(end > 0);
    // The cut removed the line end of the last header. It is put back so that each search can
    // include it; otherwise "Content-Length: 5" would also match a length of 53.
    const QByteArray head = got.left(end) + "\r\n";
    QVERIFY2(head.contains("Content-Type: " + wantType + "\r\n"), head.constData());
    QVERIFY2(head.contains("Content-Length: " + QByteArray::number(wantBody.size()) + "\r\n"), head.constData());
    QCOMPARE(got.mid(end + 4), wantBody);
    // Reads the reply back as well: the announced length has to fit the body for the receiver to
    // accept it, including a length of 0.
    decode(got, &ok);
    QVERIFY(ok);
}

void TestWireCodec::largeFileStreamsWhole()
{
    TestInstall inst;
    // 1048593 bytes: the 17 extra ones keep the size from being a multiple of a round block size,
    // so the last step is a short one.
    QByteArray data(1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes. As 251 is prime, a lost, doubled or swapped block of
    // 1024 or 65536 bytes would put it out of step and show in the final comparison.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 % 251);
    QVERIFY(TestInstall::writeFile(inst.path("big.bin"), data));
    SocketPair p;
    QVERIFY(p.open());
    CTask_FormData reply;
    reply.uuid = "big";
    reply.files.insert(inst.path("big.bin"), QByteArray());
    // The file goes out a step at a time, each after the socket's report
    // that the bytes before it went out; nothing waits for the reader.
    SCI_ExecObj_Send out(reply);
    // The first call returns with the file only partly handed over. The sender has to stay alive
    // until Whole is reached, because it continues the file from its own state.
    SCI_ExecObj_Send::Written written = out.SerializeWrite(p.served);
    QCOMPARE(written, SCI_ExecObj_Send::Written::Streaming);
    // Less than the file is waiting in the socket, so the contents were not queued in memory at
    // once.
    QVERIFY(p.served->bytesToWrite() < data.size());
    // The check of written stops the calls once the file is done; bytesWritten still comes for the
    // last bytes. The slots run inside drain(), through its event loop.
    connect(p.served, &QIODevice::bytesWritten, this, [&]() {
        if (written == SCI_ExecObj_Send::Written::Streaming)
            written = out.writeFileSteps();
    });
    const QByteArray got = SocketPair::drain(&p.client);
    QCOMPARE(written, SCI_ExecObj_Send::Written::Whole);
    const int end = got.indexOf("\r\n\r\n");
    QVERIFY(got.left(end).contains("Content-Length: " + QByteArray::number(data.size())));
    QCOMPARE(got.size() - end - 4, data.size());
    QVERIFY(got.mid(end + 4) == data);
}

void TestWireCodec::imageRoundTrip()
{
    SocketPair p;
    QVERIFY(p.open());
    // 3 rows of 4 pixels with 3 channels make 36 bytes, stored without gaps in a newly made image,
    // so one index can fill them all.
    cv::Mat colour(3, 4, CV_8UC3);
    for (int i = 0; i < 36; ++i)
        colour.data[i] = uchar(i);
    cv::Mat wide(4, 6, CV_8UC1, cv::Scalar(9));
    wide(cv::Rect(1, 1, 3, 2)).setTo(cv::Scalar(200));
    // The view is 3 wide but its rows lie 6 bytes apart. Row 0 is all 9, rows 1 and 2 are all 200.
    // Copying 9 bytes in one go would give six 9s and three 200s, so the sender must go row by
    // row.
    const cv::Mat roi = wide(cv::Rect(1, 0, 3, 3)); // rows padded in memory

    CTask_FormData req;
    req.url = "/pic";
    req.uuid = "img";
    // Put in as b, then a; the body is expected to carry a first.
    req.mats.insert("b", colour);
    req.mats.insert("a", roi);
    req.variants.insert("meta", QJsonObject{{"camera", 2}});
    req.variants.insert("note", QStringLiteral("texts are not sent"));
    QCOMPARE(SCI_ExecObj_Send(req).SerializeWrite(&p.client), SCI_ExecObj_Send::Written::Whole);
    const QByteArray got = SocketPair::drain(p.served);

    const int end = got.indexOf("\r\n\r\n");
    const QByteArray head = got.left(end);
    QVERIFY(head.contains("Content-Type: multipart/form-data;boundary=------------------------tcpservreactor\r\n"));
    const QByteArray body = got.mid(end + 4);
    QVERIFY(head.contains("Content-Length: " + QByteArray::number(body.size())));
    // The variants come before the images, and the delimiter is the boundary itself, without two
    // hyphens in front. The closing one has none behind it either.
    QVERIFY(body.startsWith("------------------------tcpservreactor\r\nContent-Disposition: form-data; name=\"meta\""));
    QVERIFY(body.endsWith("\r\n------------------------tcpservreactor\r\n"));
    QVERIFY(body.indexOf("name=\"a-info\"") < body.indexOf("name=\"b-info\""));
    QVERIFY(!body.contains("note"));

    bool ok = false;
    const CTask_FormData back = decode(got, &ok);
    QVERIFY(ok);
    // Images come back under the name of their descriptor part, "a-info", not under the "a" they
    // were sent with. Code that looks up received images has to use the longer name.
    QCOMPARE(back.mats.keys(), QStringList({"a-info", "b-info"}));
    QCOMPARE(back.variants.keys(), QStringList({"meta"}));
    QCOMPARE(back.variants.value("meta").toJsonObject().value("camera").toInt(), 2);
    const cv::Mat a = back.mats.value("a-info");
    const cv::Mat b = back.mats.value("b-info");
    QCOMPARE(a.type(), CV_8UC1);
    QCOMPARE(b.type(), CV_8UC3);
    // The largest difference of any pixel; 0 means identical. The types are compared first, since
    // norm() needs both images to have the same type and size.
    QCOMPARE(cv::norm(a, roi, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(b, colour, cv::NORM_INF), 0.0);
}

void TestWireCodec::decodeHeads_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("query"); // name=value pairs joined by ';'
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("uuid"); // empty: a made-up "defalut#" uuid
    // A status line has no path, so the url stays empty, and the 404 is not taken over: the
    // record's status is still 200, as checked for each row.
    QTest::newRow("status line") << QByteArray("HTTP/1.1 404 Not Found\r\nUser-Agent: r1\r\nContent-Length: 3")
                                 << QString() << QString() << 3 << "r1";
    QTest::newRow("two pieces") << QByteArray("GET HTTP/1.1\r\nUser-Agent: r2") << QString() << QString() << 0 << "r2";
    QTest::newRow("lower-case method") << QByteArray("get /x HTTP/1.1") << "/x" << QString() << 0 << QString();
    // The line is split at blanks and the second piece is the address, so "b=2" is lost.
    QTest::newRow("blank in query") << QByteArray("POST /x?a=1 b=2 HTTP/1.1") << "/x"
                                    << "a=1" << 0 << QString();
    // Header names are matched with their exact case. In lower case the length is not found and
    // counts as 0.
    QTest::newRow("lower-case length") << QByteArray("POST /x HTTP/1.1\r\ncontent-length: 10") << "/x" << QString() << 0
                                       << QString();
    // Blanks are taken out and the double colon comes back as a single one: "a b::c" becomes
    // "ab:c".
    QTest::newRow("user agent colons") << QByteArray("POST /x HTTP/1.1\r\nUser-Agent: a b::c") << "/x" << QString() << 0
                                       << "ab:c";
    // With nothing after it the question mark stays part of the url; with any text after it, as in
    // the next row, the url is cut there.
    QTest::newRow("bare question mark") << QByteArray("POST /x? HTTP/1.1") << "/x?" << QString() << 0 << QString();
    QTest::newRow("no pair") << QByteArray("POST /x?abc HTTP/1.1") << "/x" << QString() << 0 << QString();
    // Empty pieces are skipped: "a==1" still gives a and 1, while the empty pair and "b" without a
    // value are dropped.
    QTest::newRow("odd pairs") << QByteArray("POST /x?a==1&&b HTTP/1.1") << "/x"
                               << "a=1" << 0 << QString();
    QTest::newRow("length with blanks") << QByteArray("POST /x HTTP/1.1\r\nContent-Length:  4 ") << "/x" << QString()
                                        << 4 << QString();
    // A number with anything after it counts as 0, not as the 4 in front.
    QTest::newRow("length not a number") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 4x") << "/x" << QString()
                                         << 0 << QString();
}

void TestWireCodec::decodeHeads()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, url);
    QFETCH(QString, query);
    QFETCH(int, length);
    QFETCH(QString, uuid);
    SCI_ExecObj_Recv recv(head, 9);
    // The length is known from the head alone, before any body arrives, so a caller can tell how
    // much to wait for.
    QCOMPARE(recv.content_length, length);
    recv.addBody(QByteArray(length, 'x'));
    QVERIFY(recv.analysisIntegrality());
    const CTask_FormData fd = recv.getFormData();
    QCOMPARE(fd.url, url);
    QStringList pairs;
    for (auto it = fd.query.constBegin(); it != fd.query.constEnd(); ++it)
        pairs << it.key() + "=" + it.value();
    QCOMPARE(pairs.join(';'), query);
    // The made-up uuid ends in the session number given to the receiver, here 9.
    if (uuid.isEmpty())
        QVERIFY2(QRegularExpression("^defalut#\\d{8}_\\d{6}_\\d{3}#9$").match(fd.uuid).hasMatch(), qPrintable(fd.uuid));
    else
        QCOMPARE(fd.uuid, uuid);
    // The peer's method is not taken over: rows with GET and "get" also read back as POST.
    QCOMPARE(fd.method, QStringLiteral("POST"));
    QCOMPARE(fd.status, 200);
}

void TestWireCodec::decodeBodies()
{
    const QByteArray head("POST /x HTTP/1.1\r\nContent-Type: %1\r\nContent-Length: %2");
    auto run = [&](const char* type, const QByteArray& body, bool* ok) {
        // The copy is needed because replace() changes the array in place and head is used by
        // every call.
        SCI_ExecObj_Recv recv(QByteArray(head).replace("%1", type).replace("%2", QByteArray::number(body.size())), 1);
        // The body comes in two parts, as from a socket: 7 bytes arrive as 3 and 4. The early
        // check must fail without spoiling the one after the rest has come.
        recv.addBody(body.left(body.size() / 2));
        const bool early = recv.analysisIntegrality(); // body incomplete: never accepted
        recv.addBody(body.mid(body.size() / 2));
        *ok = !early && recv.analysisIntegrality();
        return recv.getFormData();
    };
    bool ok = false;
    CTask_FormData fd = run("application/json", "{\"a\":1}", &ok);
    QVERIFY(ok);
    QCOMPARE(fd.json.value("a").toInt(), 1);
    // Valid JSON that is not an object is accepted, but leaves json empty, so ok alone does not
    // mean there is an object.
    fd = run("application/json", "[1,2]", &ok);
    QVERIFY(ok);
    QVERIFY(fd.json.isEmpty());
    fd = run("application/json", "{broken", &ok);
    QVERIFY(!ok);
    // Of the two image types only image/jpeg lands in files, under an empty name; image/png stays
    // in body as raw bytes.
    fd = run("image/png", "PNG", &ok);
    QVERIFY(ok);
    QCOMPARE(fd.body, QByteArray("PNG"));
    QVERIFY(fd.files.isEmpty());
    fd = run("image/jpeg", "JPG", &ok);
    QVERIFY(ok);
    QCOMPARE(fd.files.value(QString()), QByteArray("JPG"));
    fd = run("multipart/form-data", "--x\r\n", &ok);
    QVERIFY(!ok); // no boundary named
    fd = run("application/json", "{\"a\":[1],\"a\":2}", &ok);
    QVERIFY(!ok); // a repeated key (see repeatedKeys)
}

// An image takes two parts: a JSON descriptor and the pixels under the name given in its datakey.
// The pixels are used only if width x height x channels equals their size exactly.
void TestWireCodec::multipartDescriptorsAreChecked()
{
    const QByteArray B("------------------------tcpservreactor");
    auto part = [&](const QByteArray& name, const QByteArray& type, const QByteArray& content) {
        return B + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\nContent-Type: " + type + "\r\n\r\n" +
               content + "\r\n";
    };
    auto info = [](const char* key, qint64 w, qint64 h, int c) {
        return QJsonDocument(QJsonObject{{"datakey", key},
                                         {"channels", c},
                                         {"data_type", "data_type"},
                                         {"size_width", double(w)},
                                         {"size_height", double(h)}})
            .toJson(QJsonDocument::Compact);
    };
    QByteArray body;
    // 2 x 2 x 4 is 16 bytes, which matches; this is the one image that is kept.
    body += part("ok-info", "application/json", info("ok", 2, 2, 4));
    body += part("ok", "application/octet-stream", QByteArray(16, 'p'));
    // 4 x 4 x 1 needs 16 bytes and only 15 come. Accepting it would let the image read past the
    // end of the data.
    body += part("short-info", "application/json", info("short", 4, 4, 1));
    body += part("short", "application/octet-stream", QByteArray(15, 'p'));
    // 65536 x 65536 x 1 is 0 in 32-bit arithmetic: must not match an empty part.
    body += part("huge-info", "application/json", info("huge", 65536, 65536, 1));
    body += part("huge", "application/octet-stream", QByteArray());
    // 2147483647 x 2147483647 x 3 is beyond even 64 bits.
    body += part("vast-info", "application/json", info("vast", 2147483647, 2147483647, 3));
    body += part("vast", "application/octet-stream", QByteArray(12, 'p'));
    // 1 x 1 x 5 agrees with the 5 bytes, so only the channel count can be the reason to refuse it.
    body += part("five-info", "application/json", info("five", 1, 1, 5));
    body += part("five", "application/octet-stream", QByteArray(5, 'p'));
    body += part("plain", "application/json", "{\"x\":1}");
    body += part("text", "text/plain", "hello");
    body += part("bad", "application/json", "{nope");
    body += B + "\r\n";
    CTask_FormData fd;
    // A part that does not hold up is dropped by itself, and the message as a whole is still
    // accepted.
    QVERIFY(SCI_ExecObj_Recv::analysisIntegrality_multipart(B, body, fd));
    QCOMPARE(fd.mats.keys(), QStringList({"ok-info"}));
    QCOMPARE(fd.mats.value("ok-info").type(), CV_8UC4);
    // Descriptors of refused images do not turn up as variants, and neither does the part with
    // broken JSON.
    QCOMPARE(fd.variants.keys(), QStringList({"plain", "text"}));
    QCOMPARE(fd.variants.value("text").toString(), QStringLiteral("hello"));
}

void TestWireCodec::standardMultipartText()
{
    // Delimiters of other peers ("--" + boundary) leave their CR LF in the
    // content and lose the two hyphens.
    const QByteArray body("--XYZ\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nhello\r\n--XYZ--\r\n");
    // The head names the boundary without the hyphens that the body puts before it, and the length
    // is computed so that the check for a complete body passes.
    SCI_ExecObj_Recv recv(QByteArray("POST /m HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XYZ\r\n"
                                     "Content-Length: ") +
                              QByteArray::number(body.size()),
                          1);
    recv.addBody(body);
    QVERIFY(recv.analysisIntegrality());
    QCOMPARE(recv.getFormData().variants.value("t").toString(), QStringLiteral("hello\r\n"));
}

// Supplies main() and the application object. The moc include is needed because the Q_OBJECT class
// is defined in a .cpp file. The functions below still run, as their slots are declared in the
// class.
QTEST_MAIN(TestWireCodec)
#include "tst_wirecodec.moc"

void TestWireCodec::repeatedKeys_data()
{
    // at is the offset of the opening quote of the second key, or -1 if no object repeats one. In
    // the first row "a" occurs four times, but each time in a different object.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("at");
    QTest::newRow("none") << QByteArray(R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})") << -1;
    QTest::newRow("top level") << QByteArray(R"({"a":[1],"a":2})") << 9;
    // The outer object is left open while the inner ones come and go: the keys of "x" must be
    // remembered across the empty object in "k" to find the second "k" at 19.
    QTest::newRow("nested") << QByteArray(R"({"x":{"k":{},"y":1,"k":0}})") << 19;
    QTest::newRow("after escapes") << QByteArray(R"({"a":1,"\u0061":2})") << 7;
    QTest::newRow("quote in key") << QByteArray(R"({"a\"":1,"a\"":{}})") << 9;
    // Text that looks like a key inside a string, and equal strings in an array, are values and do
    // not count.
    QTest::newRow("key text in a value") << QByteArray(R"({"a":"\"a\":","b":["a","a"]})") << -1;
    // A key that is not closed is not reported; such text is left for the parser to reject.
    QTest::newRow("unterminated") << QByteArray(R"({"a":1,"a)") << -1;
}

void TestWireCodec::repeatedKeys()
{
    // Qt's parser loses the memory of a value that a repeated key replaces:
    // peers' texts with one are refused before they reach it.
    QFETCH(QByteArray, text);
    QFETCH(int, at);
    QCOMPARE(repeatedJsonKeyAt(text), at);
    QJsonParseError error;
    const QJsonDocument doc = peerJsonDocument(text, &error);
    // A refusal looks to callers like a parse error: a null document with the offset of the
    // repeated key. For -1 only the scan is checked, as those rows hold both valid and broken
    // text.
    if (at >= 0) {
        QVERIFY(doc.isNull());
        QCOMPARE(error.error, QJsonParseError::IllegalValue);
        QCOMPARE(error.offset, at);
    }
}
