// mm_peerrelay: a stand-in relay for the peer link.
//
//   mm_peerrelay [CONFIG] [--port N] [--snapshot FILE] [--needokimg]
//
// Listens on 127.0.0.1 (port 10431 unless --port; 0 picks a free one) and
// prints "listening <port>". Every message from the monitor is printed as
// "message <path> <compact JSON body>". Each "/inline/bymain/heartbeat" is
// answered with "result" {"cntserver": true, "register": true} (and
// "needokimg" with --needokimg). After an "/inline/bymain/offervideomem" the
// announced shared frames are read once a second under their semaphores
// (a bounded wait) and reported as "frame <camera> <bytes> <sum of bytes>";
// with --snapshot the newest frame is also saved as a picture. CONFIG (the
// monitor's "cnt_net/config.json") is accepted and only printed.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <time.h>

namespace {

// Runs one Relay on the Qt event loop, so socket reads and the frame timer take turns on a single
// thread and share their state without locks. Bytes from a socket gather in its own buffer until a
// whole HTTP message is there, which is then printed and answered on the same socket. An offer of
// video memory replaces the list of shares, and the next timer tick copies a frame from each share
// through readFrame. Results go out through say as single lines on standard output.
void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    // A piped standard output is block buffered, so without the flush a reading program would not
    // see the line in time.
    std::fflush(stdout);
}

// Ids default to -1 because 0 can be a valid System V id; readFrame refuses negative ones.
struct Share
{
    int camera = 0;
    int shmid = -1;
    int semid = -1;
    int size = 0;
    int width = 0;
    int height = 0;
};

// Copies one frame under the semaphore; empty when it cannot.
QByteArray readFrame(const Share& s)
{
    if (s.shmid < 0 || s.semid < 0 || s.size <= 0)
        return QByteArray();
    void* at = ::shmat(s.shmid, nullptr, SHM_RDONLY);
    // shmat reports failure as -1 cast to a pointer, not as null.
    if (at == reinterpret_cast<void*>(-1))
        return QByteArray();
    QByteArray frame;
    // SEM_UNDO makes the kernel give the semaphore back should the process end between down and
    // up.
    sembuf down{0, -1, SEM_UNDO};
    timespec limit{0, 500 * 1000 * 1000};
    // Waits at most 500 ms. On a timeout the frame stays empty, but the segment is still detached
    // below.
    if (::semtimedop(s.semid, &down, 1, &limit) == 0) {
        // A deep copy, since the mapping is gone once shmdt has run.
        frame = QByteArray(static_cast<const char*>(at), s.size);
        sembuf up{0, 1, SEM_UNDO};
        ::semop(s.semid, &up, 1);
    }
    ::shmdt(at);
    return frame;
}

class Relay : public QObject
{
public:
    Relay(bool needOkImg, QString snapshot) : needOkImg_(needOkImg), snapshot_(std::move(snapshot))
    {
        connect(&server_, &QTcpServer::newConnection, this, [this]() {
            // One signal can stand for several waiting connections, so the queue is drained until
            // it yields null.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s]() { readFrom(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        connect(&frameTimer_, &QTimer::timeout, this, [this]() { readFrames(); });
        frameTimer_.start(1000);
    }

    bool listen(quint16 port)
    {
        if (!server_.listen(QHostAddress::LocalHost, port))
            return false;
        say(QStringLiteral("listening %1").arg(server_.serverPort()));
        return true;
    }

private:
    // Handles every complete message in the buffer and leaves a partial one for the next
    // readyRead, as TCP keeps no message borders.
    void readFrom(QTcpSocket* s)
    {
        static const QRegularExpression lengthRe(QStringLiteral("(?i)Content-Length:\\s*(\\d+)"));
        static const QRegularExpression uuidRe(QStringLiteral("(?i)User-Agent:\\s*(\\S+)"));
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        for (;;) {
            const int end = buf.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QString head = QString::fromUtf8(buf.left(end));
            const QRegularExpressionMatch len = lengthRe.match(head);
            const int bodyLength = len.hasMatch() ? len.captured(1).toInt() : 0;
            // The 4 is the blank line's "\r\n\r\n": with end at 100 and a body of 20, 124 bytes
            // must be there. A head without a length counts as having no body.
            if (buf.size() < end + 4 + bodyLength)
                return;
            const QByteArray body = buf.mid(end + 4, bodyLength);
            // Taken out before the message is looked at, so that the continue below also moves on
            // to the next one.
            buf.remove(0, end + 4 + bodyLength);
            // "POST /a HTTP/1.1" gives "POST" and "/a"; value() yields an empty string where a
            // part is missing.
            const QStringList first = head.section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(' '));
            if (first.value(0).startsWith(QLatin1String("HTTP/")))
                continue; // a reply of the monitor's
            const QString path = first.value(1);
            const QString uuid = uuidRe.match(head).captured(1);
            const QJsonObject json = QJsonDocument::fromJson(body).object();
            say(QStringLiteral("message %1 %2")
                    .arg(path, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))));
            if (path == QLatin1String("/inline/bymain/offervideomem"))
                takeShares(json.value(QStringLiteral("memoryinfo")).toArray());
            QJsonObject result{{"cntserver", true}, {"register", true}};
            if (needOkImg_)
                result.insert(QStringLiteral("needokimg"), true);
            const QJsonObject reply{
                {"code", 0},
                {"msg", "OK"},
                {"result", path == QLatin1String("/inline/bymain/heartbeat") ? result : QJsonObject()}};
            const QByteArray out = QJsonDocument(reply).toJson(QJsonDocument::Compact);
            // The request's User-Agent value goes back unchanged, as the uuid that ties the reply
            // to its request. The length counts UTF-8 bytes, not characters.
            s->write("HTTP/1.1 200 OK\r\nUser-Agent: " + uuid.toUtf8() +
                     "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(out.size()) +
                     "\r\n\r\n" + out);
        }
    }

    // Each offer replaces the earlier list as a whole, so an empty one stops the frame reports.
    void takeShares(const QJsonArray& list)
    {
        shares_.clear();
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            Share s;
            s.camera = o.value(QStringLiteral("cameraid")).toInt();
            s.shmid = o.value(QStringLiteral("shmid")).toInt(-1);
            s.semid = o.value(QStringLiteral("semid")).toInt(-1);
            s.size = o.value(QStringLiteral("size")).toInt();
            s.width = o.value(QStringLiteral("width")).toInt();
            s.height = o.value(QStringLiteral("height")).toInt();
            // I420 holds a full-size Y plane and two quarter-size colour planes: 1280 x 720 needs
            // 1382400 bytes. Shares of another size are dropped, which the conversion in
            // readFrames relies on.
            if (s.width > 0 && s.height > 0 && s.size == s.width * s.height * 3 / 2)
                shares_ << s;
        }
    }

    void readFrames()
    {
        for (const Share& s : qAsConst(shares_)) {
            const QByteArray frame = readFrame(s);
            if (frame.isEmpty())
                continue;
            quint64 sum = 0;
            // Through quint8 a byte 0xFF adds 255, where a signed char would add -1.
            for (char c : frame)
                sum += quint8(c);
            say(QStringLiteral("frame %1 %2 %3").arg(s.camera).arg(frame.size()).arg(sum));
            if (!snapshot_.isEmpty()) {
                // Wraps the frame's bytes without copying, so frame must outlive it. The planes
                // lie in one channel under each other: 720 picture rows become 1080 matrix rows.
                const cv::Mat i420(s.height * 3 / 2, s.width, CV_8UC1, const_cast<char*>(frame.constData()));
                cv::Mat bgr;
                cv::cvtColor(i420, bgr, cv::COLOR_YUV2BGR_I420);
                cv::imwrite(snapshot_.toStdString(), bgr);
            }
        }
    }

    QTcpServer server_;
    QTimer frameTimer_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    QList<Share> shares_;
    bool needOkImg_;
    QString snapshot_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("config"), QStringLiteral("the monitor's cnt_net/config.json"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("port to listen on"), QStringLiteral("N"),
                                     QStringLiteral("10431"));
    const QCommandLineOption snapOpt(QStringLiteral("snapshot"), QStringLiteral("save the newest frame here"),
                                     QStringLiteral("FILE"));
    const QCommandLineOption okOpt(QStringLiteral("needokimg"), QStringLiteral("ask for good pictures too"));
    parser.addOptions({portOpt, snapOpt, okOpt});
    parser.addHelpOption();
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        say(QStringLiteral("config %1").arg(parser.positionalArguments().first()));
    bool ok = false;
    const uint port = parser.value(portOpt).toUInt(&ok);
    // Checked before the cast to quint16, which would turn 65536 into 0 and so pick a free port.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "mm_peerrelay: bad port\n");
        return 2;
    }
    Relay relay(parser.isSet(okOpt), parser.value(snapOpt));
    if (!relay.listen(quint16(port))) {
        std::fprintf(stderr, "mm_peerrelay: cannot listen on port %u\n", port);
        return 1;
    }
    return app.exec();
}
