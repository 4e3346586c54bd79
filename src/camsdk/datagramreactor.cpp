/*
 * Runs a UDP socket on one pool thread and turns the bytes each sender delivers into records.
 * initialize starts a job that creates the socket, wakes the waiting caller and then sits in an
 * event loop until readyToClose is emitted; outgoing datagrams reach that loop as sigSendMsg.
 * Incoming ones pass from readPending into a buffer per sender, are cut into head and body by
 * analyseBuffer_Setup1 and leave as sigRequest or sigResponse. Bytes held for unfinished messages
 * are totalled over all senders, capped on arrival and expired by the alive timer.
 */
#include "camsdk/datagramreactor.h"

#include "net/nettime.h"
#include "net/session.h"
#include "platform/clock.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QSemaphore>
#include <QTimer>
#include <QUdpSocket>

namespace ZORBC {

namespace {
constexpr int kAliveTickMs = 1000;
// Stamps come about 100 hundredths apart, so a tick may be almost a full second late before the
// reactor counts as not alive.
constexpr int kAliveWindow = 199; // hundredths of a second
constexpr int kFoldModulus = 1000000000;
// Both limits are shared by every reactor in the process and read afresh at each use, so a change
// also affects reactors already running.
QAtomicInteger<qint64> gMaxHeldBytes(32LL * 1024 * 1024);
QAtomicInteger<qint64> gPartialExpiryMs(10000);
const QByteArray kHeadEnd("\r\n\r\n");
const QByteArray kCrlf("\r\n");

// Age of a folded stamp in hundredths of a second, across the fold.
int foldedAge(int now, int stamp)
{
    // The remainder keeps the sign of the difference, so a stamp taken just before the fold gives
    // a negative age. With now 5 and stamp 999999990 it is -999999985, and adding the modulus
    // gives 15 hundredths.
    const int age = (now - stamp) % kFoldModulus;
    return age < 0 ? age + kFoldModulus : age;
}
} // namespace

qint64 UdpReactor::maxHeldBytes()
{
    return gMaxHeldBytes.loadAcquire();
}

void UdpReactor::setMaxHeldBytes(qint64 bytes)
{
    gMaxHeldBytes.storeRelease(bytes);
}

qint64 UdpReactor::partialExpiryMs()
{
    return gPartialExpiryMs.loadAcquire();
}

void UdpReactor::setPartialExpiryMs(qint64 ms)
{
    gPartialExpiryMs.storeRelease(ms);
}

void UdpReactor::setHeld(qint64 bytes)
{
    heldBytes_.storeRelease(bytes);
}

void UdpReactor::expirePartials()
{
    // Runs on the reactor thread at each alive tick, so a message goes at the first tick at or
    // after its expiry, not at the exact moment. The total is lowered in a local copy and
    // published once after the loop.
    const qint64 now = Clock::monotonicMs();
    qint64 held = heldBytes();
    for (auto it = framing_.begin(); it != framing_.end();) {
        if (now - it.value().lastMs >= partialExpiryMs()) {
            qInfo() << "datagram: incomplete message from" << it.key().first << it.key().second << "dropped after"
                    << (now - it.value().lastMs) << "ms of silence";
            held -= it.value().held();
            it = framing_.erase(it);
        } else {
            ++it;
        }
    }
    setHeld(held);
}

UdpReactor::UdpReactor(QObject* parent) : QObject(parent), socketThreadPool_(new QThreadPool)
{
    // With a single thread, an active thread in the pool means that the reactor job exists, which
    // is what isRunning relies on.
    socketThreadPool_->setMaxThreadCount(1);
    // Records are emitted on the reactor thread, and Qt can queue an argument to another thread
    // only if its type is registered.
    registerNetMetaTypes();
}

UdpReactor::~UdpReactor()
{
    // The job uses this object's members, so it has to end before they are destroyed.
    deinitialize();
    socketThreadPool_.reset();
}

bool UdpReactor::reAction()
{
    deinitialize();
    return initialize();
}

bool UdpReactor::isRunning()
{
    return socketThreadPool_ && socketThreadPool_->activeThreadCount() > 0;
}

bool UdpReactor::getTimerAlived() const
{
    // Zero is the initial value and means that no job has stamped yet.
    const int stamp = aliveTiming_.loadAcquire();
    return stamp != 0 && foldedAge(NetTime::nowFolded(), stamp) <= kAliveWindow;
}

bool UdpReactor::initialize()
{
    if (isRunning())
        return false;
    QSemaphore started(0);
    bool ok = false;
    socketThreadPool_->start([this, &started, &ok]() {
        QEventLoop loop;
        // Connected before the caller is released and queued to the loop's thread: a stop
        // requested before exec begins waits as an event, where a direct quit would be lost.
        const QMetaObject::Connection quit =
            connect(this, &UdpReactor::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (!onStart()) {
            disconnect(quit);
            started.release();
            return;
        }
        // Stamped before the release, so getTimerAlived does not depend on the first timer tick
        // once initialize returns.
        aliveTiming_.storeRelease(NetTime::nowFolded());
        ok = true;
        started.release(); // nothing of the caller's stack is touched after this
        QTimer alive;
        connect(
            &alive, &QTimer::timeout, &alive,
            [this]() {
                aliveTiming_.storeRelease(NetTime::nowFolded());
                expirePartials();
            },
            Qt::QueuedConnection);
        alive.start(Clock::interval(kAliveTickMs));
        loop.exec();
        alive.stop();
        disconnect(quit);
        onFinish();
    });
    started.acquire();
    // Without this wait the ending job could still count as active, and an immediate retry would
    // be refused by isRunning.
    if (!ok)
        socketThreadPool_->waitForDone(); // the failed job is ending: let it end
    return ok;
}

void UdpReactor::deinitialize()
{
    if (!isRunning())
        return;
    emit readyToClose();
    if (!socketThreadPool_->waitForDone())
        qInfo() << "socketThreadPool_->waitForDone error!";
}

bool UdpReactor::onStart()
{
    // Created here and not in the constructor because a QObject belongs to the thread that creates
    // it. With the socket as context, a sigSendMsg emitted elsewhere is queued to this thread.
    udpSocket_.reset(new QUdpSocket);
    QUdpSocket* socket = udpSocket_.data();
    connect(socket, &QUdpSocket::readyRead, socket, [this]() { readPending(); });
    connect(this, &UdpReactor::sigSendMsg, socket,
            [this](const QByteArray& content, QString ip, int port) { writeDatagram(content, ip, port); });
    localPort_.storeRelease(0);
    // Set last: whoever sees the flag finds the socket and its connections in place.
    socketReady_.storeRelease(1);
    return true;
}

void UdpReactor::onFinish()
{
    // Cleared first, so a sendMsg from here on starts the reactor again instead of relying on a
    // socket about to go. Deleting the socket also ends the connections made in onStart.
    socketReady_.storeRelease(0);
    localPort_.storeRelease(0);
    udpSocket_.reset();
    framing_.clear(); // nothing waits across a restart
    setHeld(0);
}

bool UdpReactor::sendMsg(const QByteArray& content, QString ip, int port, bool restart)
{
    if (!socketReady_.loadAcquire() || restart)
        reAction();
    emit sigSendMsg(content, ip, port);
    return true;
}

void UdpReactor::writeDatagram(const QByteArray& content, const QString& ip, int port)
{
    QUdpSocket* socket = udpSocket_.data();
    if (!socket)
        return;
    const qint64 written = socket->writeDatagram(content, QHostAddress(ip), static_cast<quint16>(port));
    // Read after the write because the first write is what binds the socket to a port.
    localPort_.storeRelease(socket->localPort());
    if (written != content.size())
        qInfo() << "udp heartsend error:" << written << content.size() << socket->localPort();
}

void UdpReactor::readPending()
{
    QUdpSocket* socket = udpSocket_.data();
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        const QHostAddress sender = datagram.senderAddress();
        const quint16 port = static_cast<quint16>(datagram.senderPort());
        QString text = sender.toString();
        // An IPv4 sender can appear in IPv4-mapped IPv6 form; without the prefix both forms give
        // one key. analyseBuffer_Setup1 has to build its key the same way.
        text.remove(QStringLiteral("::ffff:"));
        const SenderKey key = qMakePair(text, port);
        Framing& f = framing_[key];
        const qint64 before = f.held();
        f.buffer.append(datagram.data());
        f.lastMs = Clock::monotonicMs();
        // What the other senders hold. With a total of 1000, of which this sender had 300, held is
        // 700; a datagram of 200 bytes makes the sum 700 + 500 = 1200, which is compared with the
        // cap before any message is cut out.
        qint64 held = heldBytes() - before;
        if (held + f.held() > maxHeldBytes()) {
            // The count first: whoever reads the line sees what is held now.
            framing_.remove(key);
            setHeld(held);
            qInfo() << "datagram: incomplete messages of all senders over their cap; dropped what" << text << port
                    << "had sent";
            continue;
        }
        analyseBuffer_Setup1(sender, port);
        // Looked up again because the cutting erases an entry that has nothing left, so f may no
        // longer be valid.
        const auto it = framing_.constFind(key);
        setHeld(held + (it == framing_.constEnd() ? 0 : it.value().held()));
        socket = udpSocket_.data(); // a receiver may have stopped the reactor
    }
}

void UdpReactor::analyseBuffer_Setup1(const QHostAddress& sender, unsigned short port)
{
    QString text = sender.toString();
    text.remove(QStringLiteral("::ffff:"));
    const SenderKey key = qMakePair(text, port);
    for (;;) {
        // Found anew on each pass rather than keeping a reference across the emit that ends the
        // previous one.
        auto it = framing_.find(key);
        if (it == framing_.end())
            return;
        Framing& f = it.value();
        if (!f.current) {
            const int end = f.buffer.indexOf(kHeadEnd);
            if (end < 0) {
                if (f.buffer.size() > kMaxHeadBytes) {
                    qInfo() << "datagram head too long from" << text << port;
                    f.buffer.clear();
                }
                break;
            }
            QByteArray head = f.buffer.left(end);
            f.buffer.remove(0, end + kHeadEnd.size());
            // Lines before the first one holding "HTTP/1.1" are dropped; that
            // line must be followed by at least one more.
            while (!head.isEmpty() && head.contains(kCrlf)) {
                const int eol = head.indexOf(kCrlf);
                if (head.left(eol).contains("HTTP/1.1"))
                    break;
                head.remove(0, eol + kCrlf.size());
            }
            if (head.isEmpty() || !head.contains(kCrlf) || !head.left(head.indexOf(kCrlf)).contains("HTTP/1.1"))
                continue;
            QSharedPointer<SCI_ExecObj_Recv> message(new SCI_ExecObj_Recv(head, -1));
            // Checked before the message becomes current, so no body bytes are gathered for a
            // rejected one.
            if (message->content_length > Session::maxBodyBytes()) {
                qInfo() << "datagram message body too long from" << text << port;
                f.buffer.clear();
                break;
            }
            message->setDuplex_Info(sender, port);
            f.current = message;
        }
        const int need = f.current->getNeedLength();
        if (need > 0 && !f.buffer.isEmpty()) {
            // Datagram borders do not matter here. If 500 bytes are needed and 800 are buffered,
            // 500 complete the body and 300 stay as the start of the next head.
            const int n = qMin(need, f.buffer.size());
            f.current->addBody(f.buffer.left(n));
            f.buffer.remove(0, n);
        }
        if (f.current->getNeedLength() > 0)
            break;
        const QSharedPointer<SCI_ExecObj_Recv> done = f.current;
        // Detached from the sender's entry before the emit, so receivers run while the entry is
        // ready for the next head.
        f.current.reset();
        Framing finished;
        finished.current = done;
        analyseBuffer_Setup2_5(finished);
    }
    const auto it = framing_.find(key);
    // Entries with nothing pending are removed; otherwise the map would keep one for every sender
    // ever heard.
    if (it != framing_.end() && it.value().buffer.isEmpty() && !it.value().current)
        framing_.erase(it);
}

void UdpReactor::analyseBuffer_Setup2_5(Framing& framing)
{
    if (!framing.current || !framing.current->analysisIntegrality())
        return;
    const CTask_FormData record = framing.current->getFormData();
    // The url decides the direction: a record without one is a response.
    if (record.url.isEmpty())
        emit sigResponse(record);
    else
        emit sigRequest(record);
}

} // namespace ZORBC
