/*
 * Runs a camera over separate connections: one for commands and parameters, one owned by the image
 * thread for the steady pull of pictures, and one for single pictures on request. The constructor
 * opens the control connection and loads the parameter document; start() sends play 1 and lets the
 * thread loop, and stop() joins the thread before it sends play 0. Pictures from the loop pass
 * through deliver() to the registered callback, which therefore runs in the image thread. The
 * ports and the two counters are shared by all cameras of the process, so they are atomics.
 */
#include "camsdk/velkincamera.h"

#include "core/publictools.h"
#include "platform/clock.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>

#include <cstring>

namespace {

// A port is read when a connection is opened, so a change leaves open connections alone and counts
// from the next attempt.
QAtomicInt gControlPort(10401);
QAtomicInt gImagePort(10402);
QAtomicInt gReconnect(0);
QAtomicInt gNullImage(0);
constexpr int kFps = 20;
constexpr int kPictureTimeoutMs = 500;
constexpr int kStatisticsEvery = 100;

// The integer of an answer's entry, 0 when it has none.
int entryInt(const QMap<QString, QVariant>& answer, const QString& name)
{
    // A missing entry and one that does not convert to a number both give 0, so the result cannot
    // tell them apart from a real 0.
    return answer.value(name).toInt();
}

// Timing figures of one fetched picture, when its record carries them.
void takeTiming(const CTask_FormData& record, QList<double>& fetchTimes, QList<double>& recvCounts)
{
    QMutexLocker lock(&record.tsk_info.mutex);
    if (record.tsk_info.values.isEmpty())
        return;
    const QMap<QString, QVariant> report = record.tsk_info.values.first().getReportParam();
    // The difference of the two stamps is divided by 1000, so 45000 is kept as 45.0, which the
    // statistics line prints under avg_ms.
    fetchTimes << (report.value(QStringLiteral("_tsk_finishact_timing")).toLongLong() -
                   report.value(QStringLiteral("_tsk_create_timing")).toLongLong()) /
                      1000.0;
    recvCounts << report.value(QStringLiteral("_tsk_recv_times")).toLongLong();
}

double sum(const QList<double>& values)
{
    double s = 0;
    for (double v : values)
        s += v;
    return s;
}

} // namespace

namespace CameraPorts {
quint16 control()
{
    return static_cast<quint16>(gControlPort.loadAcquire());
}
quint16 image()
{
    return static_cast<quint16>(gImagePort.loadAcquire());
}
void set(quint16 controlPort, quint16 imagePort)
{
    gControlPort.storeRelease(controlPort);
    gImagePort.storeRelease(imagePort);
}
void reset()
{
    set(10401, 10402);
}
} // namespace CameraPorts

bool AllowPass_byfps(int fps, qint64& last)
{
    const qint64 now = Clock::monotonicMs();
    // At 20 fps the limit is 50.0 ms: a difference of 50 is still refused and 51 passes. With fps
    // 0 the division gives infinity and nothing passes.
    if (static_cast<double>(now - last) <= 1000.0 / fps)
        return false;
    last = Clock::monotonicMs();
    return true;
}

// ---------------------------------------------------------------- image thread

ImageThread::ImageThread(VelkinCamera* camera) : camera_(camera)
{
}

ImageThread::~ImageThread()
{
    // The flag has to drop before the wait, or the loop would never end and wait() would not
    // return. A thread that was not started makes wait() return at once.
    setRunning(false);
    wait();
}

int ImageThread::reconnectCount()
{
    // Counts the first opening of each connection too, not just the repeats, and failed attempts
    // as well as good ones.
    return gReconnect.loadAcquire();
}

int ImageThread::nullImageCount()
{
    return gNullImage.loadAcquire();
}

void ImageThread::run()
{
    const QString address = camera_->addressText();
    const QHostAddress host(address);
    int delivered = 0;
    qint64 mark = 0;
    qint64 gate = 0;
    QList<double> fetchTimes;
    QList<double> recvCounts;
    QSharedPointer<TcpManager_Client> client;

    // A pass that is stopped by the gate costs 1 ms of sleep, so a cleared flag is noticed quickly
    // unless an open, a request or the callback is in progress.
    while (runningFlag()) {
        QThread::msleep(1);
        if (!AllowPass_byfps(kFps, gate))
            continue;
        if (!client) {
            client.reset(new TcpManager_Client);
            const bool up = client->startReactor(host, CameraPorts::image());
            // The flag holds the outcome of the latest attempt and is not cleared when the loop
            // ends. stop() relies on that: it tests the flag after the join to decide whether to
            // send play 0.
            camera_->setImageConnected(up);
            gReconnect.fetchAndAddOrdered(1);
            if (!up) {
                client.reset();
                qInfo() << "image reconnect fail";
                continue;
            }
        } else {
            // A lost session drops the client here, and the next pass through the gate opens a new
            // one.
            auto* cli = qobject_cast<ZORBC::TcpCliReactor*>(client->reactor.data());
            if (cli && !cli->hasSession()) {
                client.reset();
                continue;
            }
        }

        // Number of the picture about to be fetched. It becomes delivered only after success, so a
        // failed fetch uses the same number again.
        const int k = delivered + 1;
        if (k % kStatisticsEvery == 0) {
            const qint64 now = gettimeofday_ms();
            // The elapsed time over 100 pictures gives ms per picture: 5000 ms make 50 ms each,
            // printed as 20 fps.
            qInfo().noquote() << k << "(" << address << ")"
                              << "fps:" << 1000.0 / ((now - mark) / 100.0)
                              << "(avg_ms:" << QString::number(sum(fetchTimes) / 100.0, 'f', 3)
                              << "avg_times:" << static_cast<int>(sum(recvCounts) / 100.0) << ")"
                              << "recnt:" << gReconnect.loadAcquire() << "nullimg:" << gNullImage.loadAcquire();
            fetchTimes.clear();
            recvCounts.clear();
            mark = gettimeofday_ms();
        }

        CTask_FormData record;
        cv::Mat image;
        if (client->act_getPicture_sync(record, kPictureTimeoutMs) == 0 && !record.mats.isEmpty())
            image = record.mats.first();
        if (image.empty()) {
            qInfo().noquote() << "(" << address << ")"
                              << "****mat empty****";
            gNullImage.fetchAndAddOrdered(1);
            // A request without a picture costs the connection as well; the next pass opens a
            // fresh one, which also raises the reconnect count.
            client.reset();
            continue;
        }
        takeTiming(record, fetchTimes, recvCounts);
        // image shares its pixels with the record, so the callback is handed a copy of its own.
        camera_->deliver(image.clone());
        delivered = k;
    }
    client.reset();
}

// ---------------------------------------------------------------- camera

VelkinCamera::VelkinCamera(const tVelkinCameraDevInfo* record)
    : control_(new TcpManager_Client), second_(new TcpManager_Client)
{
    // A null record leaves every byte zero, which makes addressText() empty. The raw copy needs
    // the record to stay a plain C structure.
    std::memset(&record_, 0, sizeof record_);
    if (record)
        std::memcpy(&record_, record, sizeof record_);
    const QString address = addressText();
    qInfo().noquote() << "VelkinCamera startReactor: " << address;
    // The result is kept for the object's life: nothing sets it again, so after a failure here
    // setHDR(), commonCall() and the parameter requests keep returning without an exchange.
    controlConnected_ = control_->startReactor(QHostAddress(address), CameraPorts::control());
    if (controlConnected_) {
        QJsonObject params;
        if (control_->act_getparams(params) == 0)
            setDocument(params);
    } else {
        qDebug() << "connect fail";
    }
    imageThread_.reset(new ImageThread(this));
}

VelkinCamera::~VelkinCamera()
{
    // The loop reads this camera: it ends before anything of it goes.
    imageThread_.reset();
    second_.reset();
    control_.reset();
}

QString VelkinCamera::addressText() const
{
    // The length is bounded by the field, so an address that fills it without a terminating zero
    // is still read correctly.
    return QString::fromLatin1(record_.address, static_cast<int>(strnlen(record_.address, sizeof record_.address)));
}

int VelkinCamera::start()
{
    QMap<QString, QVariant> command;
    command.insert(QStringLiteral("play"), 1);
    bool ok = false;
    const QMap<QString, QVariant> answer = control_->act_Command(command, &ok);
    // Set before the thread starts, since run() tests it first and would end at once. The thread
    // starts whatever the reply was, so stop() is needed even after -2.
    imageThread_->setRunning(true);
    imageThread_->start(QThread::InheritPriority);
    return ok ? entryInt(answer, QStringLiteral("play")) : -2;
}

int VelkinCamera::stop()
{
    imageThread_->setRunning(false);
    // Lasts until a request or callback in progress has returned; after it the loop delivers no
    // more pictures.
    imageThread_->wait();
    if (!imageConnected())
        return -2;
    QMap<QString, QVariant> command;
    command.insert(QStringLiteral("play"), 0);
    bool ok = false;
    const QMap<QString, QVariant> answer = control_->act_Command(command, &ok);
    return ok ? entryInt(answer, QStringLiteral("play")) : -2;
}

int VelkinCamera::setHDR(bool on)
{
    if (!controlConnected_)
        return -2;
    QMap<QString, QVariant> command;
    command.insert(QStringLiteral("aiqWorkingMode"), on);
    bool ok = false;
    const QMap<QString, QVariant> answer = control_->act_Command(command, &ok);
    return ok ? entryInt(answer, QStringLiteral("aiqWorkingMode")) : -2;
}

int VelkinCamera::commonCall(const char* name, char* out, unsigned int value)
{
    Q_UNUSED(out)
    if (!controlConnected_ || !name)
        return -2;
    QMap<QString, QVariant> command;
    command.insert(QString::fromUtf8(name), value);
    bool ok = false;
    control_->act_Command(command, &ok);
    return ok ? 0 : -2;
}

int VelkinCamera::requestGetParams(const QStringList& keys, QMap<QString, QVariant>& out, bool full)
{
    if (!controlConnected_)
        return -2;
    // Works on a copy, so a failed exchange leaves the stored document as it was.
    QJsonObject params = document();
    const int result = control_->act_getparams(params);
    if (result != 0)
        return result;
    setDocument(params);
    checkParams(keys, out, full);
    return 0;
}

QMap<QString, QVariant> VelkinCamera::requestSetParams(const QMap<QString, QVariant>& params, bool* ok)
{
    if (!controlConnected_) {
        if (ok)
            *ok = false;
        // An empty map is no proof of failure; ok is what tells, and it may be null.
        return QMap<QString, QVariant>();
    }
    return control_->act_setparams(params, ok);
}

void VelkinCamera::setImageCallback(VelkinImageCallback callback, void* user)
{
    // Callback and user pointer change under one lock, so deliver() cannot pair a new function
    // with an old pointer.
    QMutexLocker lock(&callbackMutex_);
    imageCallback_ = callback;
    imageUser_ = user;
}

void VelkinCamera::setConnectionCallback(VelkinConnectionCallback callback, void* user)
{
    QMutexLocker lock(&callbackMutex_);
    connectionCallback_ = callback;
    connectionUser_ = user;
}

bool VelkinCamera::deliver(const cv::Mat& image)
{
    VelkinImageCallback callback = nullptr;
    void* user = nullptr;
    {
        // The pair is copied and the lock released before the call, so a callback may itself
        // register another one without a deadlock. A call already under way can outlast a change
        // of the callback.
        QMutexLocker lock(&callbackMutex_);
        callback = imageCallback_;
        user = imageUser_;
    }
    if (!callback)
        return false;
    callback(image, user);
    return true;
}

int VelkinCamera::requestImage(cv::Mat& image, QJsonObject& imageHead, int timeout)
{
    if (!imageConnected())
        return -1;
    // The second client opens its own image connection on first use and
    // again after it was lost.
    auto* cli = qobject_cast<ZORBC::TcpCliReactor*>(second_->reactor.data());
    // A reactor not yet made or of another type gives null here and leads to an opening, just like
    // a lost session.
    if (!cli || !cli->hasSession()) {
        if (!second_->startReactor(QHostAddress(addressText()), CameraPorts::image()))
            return kCameraExchangeFailed;
    }
    return second_->act_getPicture(image, imageHead, timeout);
}

void VelkinCamera::recvImage(cv::Mat image)
{
    deliver(image);
}
