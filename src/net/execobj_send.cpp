/*
 * Turns one CTask_FormData into an HTTP message and writes it to a connected socket.
 * SerializeWrite chooses the body form from the package type; the Integrality_ methods check the
 * connection, build the body, then write a head carrying its exact length. A file on disk is the
 * exception: only its head goes out at once, and writeFileSteps feeds the content, to be called
 * again as the socket drains while it returns Streaming. Between those calls socket, file_ and
 * fileLeft_ hold the state of the send. Times of image sends are gathered process-wide behind a
 * mutex.
 */
#include "net/execobj.h"

#include "net/nettime.h"
#include "platform/clock.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QTcpSocket>
#include <QTimer>

#include <opencv2/core.hpp>

const char* const SCI_ExecObj_Send::kBoundary = "------------------------tcpservreactor";
QAtomicInt SCI_ExecObj_Send::_increase_index_task(0);

namespace {

const QByteArray kCrlf("\r\n");
// Both the size of one read and the fill level at which writeFileSteps pauses. A step starts with
// at most 65535 bytes waiting and adds at most 65536, so the file loop leaves no more than 131071
// bytes queued.
constexpr qint64 kStep = 65536;
constexpr qint64 kHeadAllowance = 1024;
// Bounds a whole SendFixLand call, not each step: the timer is started once.
constexpr int kFixLandBoundMs = 10000;

// Image-send statistics shared by every connection of the process.
struct ImageSendStats
{
    // Guards every field below; sends on different threads update the same instance.
    QMutex mutex;
    // Start of the current window of 100 sends in milliseconds; 0 until the first send is
    // recorded.
    qint64 roundtimes = 0;
    double storage_all = 0;
    // For min_time and max_time, 0 stands for "no value yet" in the current window.
    double min_time = 0;
    double max_time = 0;
    // Runs on across windows, unlike the sums and extremes, so reports fall at 100, 200, 300 and
    // so on.
    int sendtimes = 0;
};

ImageSendStats& imageStats()
{
    static ImageSendStats s;
    return s;
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray jsonPart(const QString& name, const QJsonObject& o)
{
    QByteArray part;
    part += SCI_ExecObj_Send::kBoundary + kCrlf;
    part += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + kCrlf;
    part += "Content-Type: application/json" + kCrlf;
    part += kCrlf;
    part += compact(o) + kCrlf;
    return part;
}

// Pixel rows of an image as one 8-bit block without gaps between rows.
QByteArray pixelBytes(const cv::Mat& src)
{
    // Copying a cv::Mat header shares the pixels, so nothing is duplicated unless a branch below
    // needs it.
    cv::Mat m = src;
    if (m.depth() != CV_8U) {
        qWarning() << "image part is not 8-bit, converted before sending";
        // The conversion saturates instead of scaling: a 16-bit value of 300 becomes 255. The
        // depth differs, so m gets its own storage and the caller's image stays as it was.
        src.convertTo(m, CV_8U);
    }
    // A region cut from a larger image has gaps between its rows; clone() packs them so that one
    // block can be read from m.data.
    if (!m.isContinuous())
        m = m.clone();
    // Copies the bytes, because m and possibly its pixels end with this function. A 640 x 480
    // image with 3 channels gives 921600 bytes.
    return QByteArray(reinterpret_cast<const char*>(m.data), static_cast<int>(m.total() * m.elemSize()));
}

} // namespace

SCI_ExecObj_Send::SCI_ExecObj_Send()
{
    create_time = NetTime::nowMs();
}

SCI_ExecObj_Send::SCI_ExecObj_Send(const CTask_FormData& record) : formdata(record)
{
    // An id that is already set is kept, so a reply still carries the id of its request. Otherwise
    // the atomic counter keeps ids made in the same millisecond apart; the first number is 1.
    if (formdata.uuid.isEmpty()) {
        const int n = _increase_index_task.fetchAndAddOrdered(1) + 1;
        formdata.uuid = QStringLiteral("smartcam#") +
                        Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")) + QLatin1Char('#') +
                        QString::number(n);
    }
    create_time = NetTime::nowMs();
}

bool SCI_ExecObj_Send::canWrite() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

// Dereferences socket without a check, so callers test canWrite() first. The prefix removed is the
// one an IPv4 peer gets on a dual-stack socket.
QString SCI_ExecObj_Send::hostText() const
{
    QString addr = socket->peerAddress().toString();
    addr.remove(QStringLiteral("::ffff:"));
    return QStringLiteral("%1:%2").arg(addr).arg(socket->peerPort());
}

bool SCI_ExecObj_Send::fitsBuffer(qint64 bytes)
{
    // A maxBuffered of 0 or less means no limit. With a limit of 100000 and 70000 bytes waiting,
    // 40000 more are refused and overBound is set, which sets this case apart from a failed write.
    if (maxBuffered > 0 && socket->bytesToWrite() + bytes > maxBuffered) {
        overBound = true;
        return false;
    }
    return true;
}

bool SCI_ExecObj_Send::writeAll(const QByteArray& data)
{
    // Nothing to write counts as success, so an empty chunk does not abort a multipart body.
    if (data.isEmpty())
        return true;
    // True means the socket accepted all the bytes, not that the peer has received them.
    return fitsBuffer(data.size()) && socket->write(data) == data.size();
}

// Estimates the memory a send takes without building it. Images are counted at one byte per
// channel, the form pixelBytes produces, plus an allowance for part heads.
qint64 SCI_ExecObj_Send::approxBytes() const
{
    qint64 n = kHeadAllowance;
    switch (formdata.getTaskPkgType()) {
    case CTask_FormData::PkgJson:
        n += compact(formdata.json).size();
        break;
    case CTask_FormData::PkgImage:
        for (const cv::Mat& m : formdata.mats)
            n += qint64(m.total()) * m.channels() + kHeadAllowance;
        // Variants that are not JSON objects add nothing, just as multipartChunks leaves them out.
        for (const QVariant& v : formdata.variants)
            n += v.userType() == QMetaType::QJsonObject ? compact(v.toJsonObject()).size() : 0;
        break;
    case CTask_FormData::PkgFile:
        // An empty key means the content is held in memory and counts in full. A file named by
        // path adds nothing, since it is read in steps.
        if (formdata.files.firstKey().isEmpty())
            n += formdata.files.first().size();
        break;
    default:
        break;
    }
    return n;
}

// bodyLength must be the exact byte count of what the caller writes next, as the receiver finds
// the end of the body by it. fd is not const because making the first line can change it.
QByteArray SCI_ExecObj_Send::buildHead(CTask_FormData& fd, const QString& host, qint64 bodyLength, bool withType)
{
    // The first line goes first: it may set code and msg of a 404/503 reply.
    QByteArray head = fd.getResponseFirstLine().toUtf8() + kCrlf;
    head += "HOST: " + host.toUtf8() + kCrlf;
    head += "User-Agent: " + fd.uuid.toUtf8() + kCrlf;
    if (withType) {
        head += "Content-Type: " + fd.content_type.toUtf8();
        if (fd.getTaskPkgType() == CTask_FormData::PkgImage)
            head += QByteArray(";boundary=") + kBoundary;
        head += kCrlf;
    }
    if (!fd.device_id.isEmpty())
        head += "Device-ID: " + fd.device_id.toUtf8() + kCrlf;
    head += "Content-Length: " + QByteArray::number(bodyLength) + kCrlf;
    for (auto it = fd.headers.constBegin(); it != fd.headers.constEnd(); ++it)
        head += it.key().toUtf8() + ": " + it.value().toUtf8() + kCrlf;
    // The empty line ends the head, so custom headers have to be added before it.
    head += kCrlf;
    return head;
}

QByteArray SCI_ExecObj_Send::replyBody(const CTask_FormData& fd)
{
    QJsonObject o;
    o.insert(QStringLiteral("code"), fd.code);
    o.insert(QStringLiteral("msg"), fd.msg);
    o.insert(QStringLiteral("result"), fd.json);
    return compact(o);
}

QList<QByteArray> SCI_ExecObj_Send::multipartChunks(const CTask_FormData& fd)
{
    QList<QByteArray> chunks;
    for (auto it = fd.variants.constBegin(); it != fd.variants.constEnd(); ++it) {
        if (it.value().userType() == QMetaType::QJsonObject)
            chunks << jsonPart(it.key(), it.value().toJsonObject());
    }
    for (auto it = fd.mats.constBegin(); it != fd.mats.constEnd(); ++it) {
        const cv::Mat& m = it.value();
        QJsonObject info;
        info.insert(QStringLiteral("datakey"), it.key());
        info.insert(QStringLiteral("channels"), m.channels());
        info.insert(QStringLiteral("data_type"), QStringLiteral("data_type"));
        info.insert(QStringLiteral("size_width"), m.cols);
        info.insert(QStringLiteral("size_height"), m.rows);
        // Each image becomes two parts: a JSON part named with "-info" giving width, height and
        // channels, then the raw pixels under the plain key. The pixels carry no image format, so
        // the receiver needs the first part to shape them.
        QByteArray first = jsonPart(it.key() + QStringLiteral("-info"), info);
        first += kBoundary + kCrlf;
        first += "Content-Disposition: form-data; name=\"" + it.key().toUtf8() + "\"" + kCrlf;
        first += "Content-Type: application/octet-stream" + kCrlf;
        first += kCrlf;
        chunks << first << pixelBytes(m) << kCrlf;
    }
    chunks << QByteArray(kBoundary) + kCrlf;
    return chunks;
}

// The socket is borrowed for the send. Whole means everything was handed to it; Streaming keeps
// socket and file_ set for later writeFileSteps calls. Failed does not mean nothing went out: a
// head may already be queued when a later chunk is refused.
SCI_ExecObj_Send::Written SCI_ExecObj_Send::SerializeWrite(QTcpSocket* s)
{
    socket = s;
    bool ok = false;
    bool streams = false;
    switch (formdata.getTaskPkgType()) {
    case CTask_FormData::PkgJson:
        formdata.content_type = QStringLiteral("application/json");
        ok = Integrality_Json(formdata);
        break;
    case CTask_FormData::PkgImage: {
        formdata.content_type = QStringLiteral("multipart/form-data");
        const qint64 start = NetTime::nowMs();
        ok = Integrality_Mat(formdata);
        // Recorded for failed sends too. The time covers building the parts and queuing them, not
        // their way over the network.
        recordImageSend(start, NetTime::nowMs());
        break;
    }
    case CTask_FormData::PkgFile: {
        if (formdata.content_type.isEmpty())
            formdata.content_type = QStringLiteral("application/octet-stream");
        // The first entry's key is a path and its value the content; an empty path selects the
        // bytes in memory. The map must hold at least one entry.
        const QString path = formdata.files.firstKey();
        const QByteArray bytes = formdata.files.first();
        bool missing = path.isEmpty() && bytes.isEmpty();
        if (!missing && !path.isEmpty()) {
            // A file that exists but cannot be read is answered like a
            // missing one, not with silence.
            QFile probe(path);
            missing = !QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly);
        }
        if (missing) {
            formdata.code = 1;
            formdata.msg = QStringLiteral("未查询到需要获取的图片文件");
            formdata.content_type = QStringLiteral("application/json");
            ok = Integrality_Json(formdata);
        } else if (path.isEmpty()) {
            ok = Integrality_BinaryStream(formdata);
        } else {
            ok = Integrality_File(formdata);
            streams = ok;
        }
        break;
    }
    default:
        ok = Integrality_Empty(formdata);
        break;
    }
    if (!ok) {
        file_.reset();
        socket = nullptr;
        return Written::Failed;
    }
    if (streams)
        return writeFileSteps();
    socket = nullptr;
    return Written::Whole;
}

bool SCI_ExecObj_Send::Integrality_Empty(CTask_FormData& fd)
{
    if (!canWrite())
        return false;
    const QString host = hostText();
    // Build the head first: for a 404/503 reply it fixes code and msg.
    const QByteArray firstPass = buildHead(fd, host, 0, false);
    // A set url marks a request, which goes out as a head with length 0. A reply gets a body, so
    // its head is built again with the real length.
    if (!fd.url.isEmpty())
        return writeAll(firstPass);
    const QByteArray body = replyBody(fd);
    return writeAll(buildHead(fd, host, body.size(), false) + body);
}

bool SCI_ExecObj_Send::Integrality_Json(CTask_FormData& fd)
{
    if (!canWrite())
        return false;
    const QString host = hostText();
    fd.getResponseFirstLine(); // fixes code and msg of a 404/503 reply first
    // A reply wraps the JSON in code, msg and result; a request sends it bare. Head and body go
    // out in one write, so the buffer limit takes or refuses them together.
    const QByteArray body = fd.url.isEmpty() ? replyBody(fd) : compact(fd.json);
    return writeAll(buildHead(fd, host, body.size(), true) + body);
}

bool SCI_ExecObj_Send::Integrality_Mat(CTask_FormData& fd)
{
    if (!canWrite())
        return false;
    const QList<QByteArray> chunks = multipartChunks(fd);
    // Summed over the very chunks written below, so the announced length matches the body.
    qint64 length = 0;
    for (const QByteArray& c : chunks)
        length += c.size();
    if (!writeAll(buildHead(fd, hostText(), length, true)))
        return false;
    for (const QByteArray& c : chunks) {
        if (!writeAll(c))
            return false;
    }
    return true;
}

bool SCI_ExecObj_Send::Integrality_BinaryStream(CTask_FormData& fd)
{
    if (!canWrite())
        return false;
    const QByteArray bytes = fd.files.first();
    if (bytes.isEmpty())
        return false;
    return writeAll(buildHead(fd, hostText(), bytes.size(), true)) && writeAll(bytes);
}

bool SCI_ExecObj_Send::Integrality_File(CTask_FormData& fd)
{
    if (!canWrite())
        return false;
    file_ = std::make_shared<QFile>(fd.files.firstKey());
    if (!file_->open(QIODevice::ReadOnly)) {
        file_.reset();
        return false;
    }
    // The size is fixed here for both Content-Length and the step loop. Bytes appended to the file
    // later are not sent.
    fileLeft_ = file_->size();
    return writeAll(buildHead(fd, hostText(), fileLeft_, true));
}

// Sends as much of the file as the socket has room for. With 150000 bytes and no draining, the
// first call queues 65536 and returns Streaming with 84464 left; later steps take 65536 and 18928.
// An empty file is Whole at once.
SCI_ExecObj_Send::Written SCI_ExecObj_Send::writeFileSteps()
{
    auto fail = [this]() {
        qInfo() << "file send incomplete:" << formdata.files.firstKey() << "bytes left" << fileLeft_;
        file_.reset();
        socket = nullptr;
        return Written::Failed;
    };
    if (!file_ || !canWrite())
        return fail();
    // A step waits while the socket still holds a step's worth (the system
    // may take less than a step at a time): the file is never held in memory
    // whole, and the socket's report that bytes went out starts the next.
    while (fileLeft_ > 0 && socket->bytesToWrite() < kStep) {
        const qint64 size = qMin(fileLeft_, kStep);
        if (!fitsBuffer(size))
            return fail();
        const QByteArray chunk = file_->read(size);
        // An empty read with bytes still owed means a read error or a file that shrank. The
        // announced length can no longer be met, so the send fails.
        if (chunk.isEmpty() || socket->write(chunk) != chunk.size())
            return fail();
        fileLeft_ -= chunk.size();
    }
    if (fileLeft_ > 0)
        return Written::Streaming;
    file_.reset();
    socket = nullptr;
    return Written::Whole;
}

// Blocks the caller in a nested event loop, which goes on handling other events of this thread,
// until the data is written, a write fails or the time is up.
bool SCI_ExecObj_Send::SendFixLand(const QByteArray& data)
{
    if (!canWrite())
        return false;
    qint64 offset = 0;
    qint64 remaining = data.size();
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool failed = false;
    bool done = false;
    QTcpSocket* s = socket;
    auto step = [&]() {
        if (failed || done)
            return;
        // Reached by the bytesWritten after the last write, or at once for empty data, which
        // therefore succeeds without waiting.
        if (remaining < 1) {
            done = true;
            bound.stop();
            loop.quit();
            return;
        }
        const qint64 n = s->write(data.constData() + offset, qMin(remaining, kStep));
        if (n <= 0) {
            failed = true;
            loop.quit();
            return;
        }
        remaining -= n;
        offset += n;
    };
    // The lambda refers to locals of this call, so the connection has to be cut before returning.
    const QMetaObject::Connection c = QObject::connect(s, &QIODevice::bytesWritten, [&](qint64) { step(); });
    bound.start(Clock::interval(kFixLandBoundMs));
    // The first step is called directly, since bytesWritten only follows a write. If it already
    // finishes or fails, the loop must not start: a quit() before exec() has no effect.
    step();
    if (!done && !failed)
        loop.exec();
    bound.stop();
    QObject::disconnect(c);
    return !failed && remaining < 1;
}

void SCI_ExecObj_Send::recordImageSend(qint64 startMs, qint64 endMs)
{
    ImageSendStats& st = imageStats();
    QMutexLocker lock(&st.mutex);
    const double elapsed = (endMs - startMs) / 1000.0;
    st.storage_all += elapsed;
    st.min_time = st.min_time == 0 ? elapsed : qMin(st.min_time, elapsed);
    st.max_time = st.max_time == 0 ? elapsed : qMax(st.max_time, elapsed);
    st.sendtimes += 1;
    if (st.roundtimes == 0)
        st.roundtimes = NetTime::nowMs();
    if (st.sendtimes % 100 == 0) {
        const qint64 now = NetTime::nowMs();
        // Average milliseconds per send over the window: 20000 ms for 100 sends gives 200, hence 5
        // fps. A span of 0 reports 0 instead of dividing by it.
        const double span = (now - st.roundtimes) / 100.0;
        const double fps = span > 0 ? 1000.0 / span : 0.0;
        qInfo().noquote() << "ImgSend_Report --send:" << QStringLiteral("(%1)").arg(st.storage_all / 100.0, 0, 'f', 3)
                          << "--min/max:"
                          << QStringLiteral("(%1 / %2)").arg(st.min_time, 0, 'f', 3).arg(st.max_time, 0, 'f', 3)
                          << "--fps:" << fps;
        st.roundtimes = now;
        st.storage_all = 0;
        st.min_time = 0;
        st.max_time = 0;
    }
}
