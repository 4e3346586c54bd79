/*
 * Sends and receives the datagrams of camera discovery. A listen thread selects over the sockets
 * opened by addListen and queues what arrives; the thread owning the core empties that queue in
 * batches and passes each datagram to AnalysisRecvMessage, whose signal wakes a waiting send_core.
 * Sending uses a short-lived socket per call, and the waiting form runs its own event loop on a
 * pool thread. sockMutex guards the socket list and queueMutex the queue with its flags, and
 * neither is held while a datagram is handled.
 */
#include "camsdk/udpcore.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <arpa/inet.h>
#include <cstring>
#include <iterator>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/lograte.h"

namespace {

sockaddr_in ipv4Address(const std::string& ip, int port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = inet_addr(ip.c_str());
    return a;
}

sockaddr_in localAddress(int fd)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    socklen_t len = sizeof a;
    if (fd > 0)
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return a;
}

// The bytes before the first zero byte (all of them when there is none).
QByteArray untilZero(const char* data, int size)
{
    const void* zero = std::memchr(data, 0, size_t(size));
    return QByteArray(data, zero ? int(static_cast<const char*>(zero) - data) : size);
}

// Control characters as \xNN, so a datagram cannot forge log lines.
QString escapeControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

WEXO_BroadcastSocket::WEXO_BroadcastSocket(const Udpsend_Cond& c) : cond(c), dstAddr(ipv4Address(c.ip, c.port))
{
    const int one = 1;
    // Each attempt draws a new source port, so a port already in use just costs another turn. If
    // every attempt fails, sock stays 0, the value that send and the destructor take as no socket.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const sockaddr_in src = ipv4Address(cond.srcip, RandPort());
        if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) == 0 && set_socket_nonblock(fd) != -1 &&
            ::bind(fd, reinterpret_cast<const sockaddr*>(&src), sizeof src) == 0) {
            sock = fd;
            return;
        }
        ::close(fd);
    }
}

WEXO_BroadcastSocket::~WEXO_BroadcastSocket()
{
    if (sock > 0)
        ::close(sock);
}

int WEXO_BroadcastSocket::send(const std::string& data)
{
    return send(data.data(), int(data.size()));
}

int WEXO_BroadcastSocket::send(const void* data, int length)
{
    if (sock <= 0 || length < 0)
        return -1;
    // The socket is non-blocking, so a full send buffer gives -1 at once instead of a wait.
    const ssize_t n =
        ::sendto(sock, data, size_t(length), 0, reinterpret_cast<const sockaddr*>(&dstAddr), sizeof dstAddr);
    return n < 0 ? -1 : int(n);
}

UDP_Core::UDP_Core(QObject* parent) : QObject(parent)
{
    // Queued calls and calls by method name look up their argument types in Qt's registry, so both
    // types are registered before the core is used.
    qRegisterMetaType<sockaddr_in>("sockaddr_in");
    qRegisterMetaType<std::string>("std::string");
    loadInterfaces();
    coreUuid = new_uuid();
}

UDP_Core::~UDP_Core()
{
    // The loop must have ended before the descriptors are closed; otherwise it could select on a
    // closed number, or on one the system has since given to something else.
    stopListen();
    QMutexLocker lock(&sockMutex);
    for (int fd : qAsConst(listenSocks))
        if (fd > 0)
            ::close(fd);
    listenSocks.clear();
}

void UDP_Core::loadInterfaces()
{
    const QList<QNetworkInterface> ifaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : ifaces) {
        if (iface.name() == QLatin1String("lo"))
            continue;
        char ip[kIfAddrTextSize] = {};
        char mask[kIfAddrTextSize] = {};
        char gateway[kIfAddrTextSize] = {};
        char mac[kIfAddrTextSize] = {};
        const QByteArray name = iface.name().toLatin1();
        // A failure at any stage leaves the interface out of the table, including one with no IPv4
        // address or with a gateway that could not be settled.
        if (GetIfAddr(name.constData(), ip, mask, gateway, mac) < 0)
            continue;
        DeviceNetInfo_Detail d;
        d.name = iface.name();
        d.ip = QString::fromLatin1(ip);
        d.mask = QString::fromLatin1(mask);
        d.gateway = QString::fromLatin1(gateway);
        d.mac = QString::fromLatin1(mac);
        // The MAC text is the key, so of two interfaces sharing a MAC the later one replaces the
        // earlier.
        netInfoMap.insert(d.mac, d);
        qInfo() << "UDP_Core modify:" << netInfoMap.keys();
    }
}

WEXO_INTER_ERROR UDP_Core::addListen(std::string ip, int port)
{
    qInfo() << "listen:" << ip.c_str() << "/" << port;
    // Must be true before the thread starts, since Slot_StartListen tests it first and would
    // return at once.
    isListen = true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (fd < 0)
        return WEXO_ERR_BROADCAST;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        ::close(fd);
        return WEXO_ERR_BROADCAST;
    }
    if (set_socket_nonblock(fd) == -1) {
        ::close(fd);
        return WEXO_ERR_NONBLOCK;
    }
    const sockaddr_in addr = ipv4Address(ip, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return WEXO_ERR_BIND;
    }
    // An fd_set has bits for descriptors below FD_SETSIZE only; FD_SET on a higher one would write
    // outside it.
    if (fd >= FD_SETSIZE) {
        qWarning() << "listen: descriptor" << fd << "beyond the select limit";
        ::close(fd);
        return WEXO_ERR_BIND;
    }
    {
        // A loop already running copies the list on its next pass, so it picks up the new socket
        // within about 200 ms and needs no restart.
        QMutexLocker lock(&sockMutex);
        listenSocks << fd;
    }
    if (!listenThread || listenThread->isFinished()) {
        listenThread.reset(QThread::create([this]() { Slot_StartListen(); }));
        listenThread->start();
    }
    return WEXO_OK;
}

void UDP_Core::stopListen()
{
    isListen = false;
    if (listenThread)
        listenThread->wait();
}

void UDP_Core::Slot_StartListen()
{
    QByteArray buffer(kRecvSize, '\0');
    while (isListen) {
        QList<int> socks;
        {
            QMutexLocker lock(&sockMutex);
            // Working on a copy keeps the mutex free during select and the handlers, so addListen
            // is not held up by them.
            socks = listenSocks;
        }
        if (socks.isEmpty()) {
            isListen = false;
            return;
        }
        fd_set readSet;
        FD_ZERO(&readSet);
        int highest = 0;
        for (int fd : qAsConst(socks))
            if (fd > 0) {
                FD_SET(fd, &readSet);
                highest = qMax(highest, fd);
            }
        // Select may change both the timeout and the set, so they are rebuilt on each pass. The
        // 200 ms limit also bounds how long the loop takes to notice isListen turning false.
        timeval wait{0, 200000};
        if (::select(highest + 1, &readSet, nullptr, nullptr, &wait) <= 0)
            continue;
        for (int fd : qAsConst(socks)) {
            if (fd <= 0 || !FD_ISSET(fd, &readSet))
                continue;
            const sockaddr_in local = localAddress(fd);
            // Clearing the buffer removes the previous datagram's bytes and provides the zero
            // padding: after 300 received bytes, bytes 300 to 2047 are zero.
            buffer.fill('\0');
            sockaddr_in sender;
            std::memset(&sender, 0, sizeof sender);
            socklen_t senderLen = sizeof sender;
            const ssize_t got =
                ::recvfrom(fd, buffer.data(), size_t(kRecvSize), 0, reinterpret_cast<sockaddr*>(&sender), &senderLen);
            const QByteArray datagram(buffer.constData(), kRecvSize);
            QString result = QStringLiteral("success");
            // Handling is direct when isDirectRecv is set or when this loop itself runs on the
            // owning thread. Otherwise just the received bytes are queued, and the log result
            // stays "success" because the handler has not run yet.
            if (!isDirectRecv && QThread::currentThread() != thread())
                enqueue(sender, datagram.left(got > 0 ? int(got) : 0));
            else
                result = AnalysisRecvMessage(sender, datagram);
            // A line a second; the rest of a flood is counted.
            static LogRate rate("[UDP_RCV]", 1);
            const QString from = QStringLiteral("%1/%2")
                                     .arg(QString::fromStdString(nint2string(sender.sin_addr.s_addr)))
                                     .arg(ntohs(sender.sin_port));
            // This skips the log line alone; the datagram has already been handled or queued
            // above.
            if (!rate.admit(from))
                continue;
            const QByteArray text = untilZero(datagram.constData(), kRecvSize);
            // The datagram's text is appended after the arg calls, so a "%1" inside it is not
            // taken for a placeholder.
            const QString line = QStringLiteral("[UDP_RCV] %1/%2 <- %3 (%4): ")
                                     .arg(QString::fromStdString(nint2string(local.sin_addr.s_addr)))
                                     .arg(ntohs(local.sin_port))
                                     .arg(from)
                                     .arg(text.size()) +
                                 QString::fromUtf8(text);
            PrintRecvMsg(result, line);
        }
    }
}

void UDP_Core::setMaxQueuedDatagrams(int count)
{
    QMutexLocker lock(&queueMutex);
    // A limit of 0 would drop every datagram, so 1 is the least. Lowering the limit removes
    // nothing already queued.
    maxQueued = qMax(1, count);
}

int UDP_Core::queuedDatagrams() const
{
    QMutexLocker lock(&queueMutex);
    return int(queue.size());
}

quint64 UDP_Core::droppedDatagrams() const
{
    return dropped;
}

void UDP_Core::enqueue(const sockaddr_in& sender, QByteArray bytes)
{
    bool post = false;
    bool firstDrop = false;
    int cap = 0;
    {
        QMutexLocker lock(&queueMutex);
        if (int(queue.size()) >= maxQueued) {
            ++dropped;
            // One warning covers a whole run of drops: dropping stays set until deliverQueued has
            // emptied the queue.
            firstDrop = !dropping;
            dropping = true;
            cap = maxQueued;
        } else {
            queue.push_back(Received{sender, std::move(bytes)});
            // At most one deliverQueued call is pending. If 40 datagrams arrive before it runs,
            // the first posts the call and the other 39 just join the queue.
            post = !deliveryPosted;
            deliveryPosted = true;
        }
    }
    if (firstDrop)
        qWarning().noquote() << QStringLiteral("[UDP_RCV] %1 datagrams wait to be handled: further ones are dropped "
                                               "until they are (%2 dropped so far)")
                                    .arg(cap)
                                    .arg(dropped.load());
    if (post)
        QMetaObject::invokeMethod(
            this, [this]() { deliverQueued(); }, Qt::QueuedConnection);
}

void UDP_Core::deliverQueued()
{
    Q_ASSERT(QThread::currentThread() == thread());
    std::vector<Received> batch;
    bool more = false;
    {
        QMutexLocker lock(&queueMutex);
        // With 70 datagrams waiting, the passes take 32, 32 and 6.
        const size_t n = qMin(queue.size(), size_t(kDeliverBatch));
        batch.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.begin() + long(n)));
        queue.erase(queue.begin(), queue.begin() + long(n));
        more = !queue.empty();
        // Set under the same lock as the emptiness check. Otherwise enqueue could add a datagram
        // in between, believe a delivery was pending and leave it stranded.
        deliveryPosted = more;
        if (!more)
            dropping = false;
    }
    for (const Received& r : batch) {
        // Restores the zero padding that enqueue was spared. The copy fits because recvfrom was
        // limited to kRecvSize bytes.
        QByteArray datagram(kRecvSize, '\0');
        std::memcpy(datagram.data(), r.bytes.constData(), size_t(r.bytes.size()));
        AnalysisRecvMessage(r.sender, datagram);
    }
    // The rest waits for the next pass: timers and other events go first.
    if (more)
        QMetaObject::invokeMethod(
            this, [this]() { deliverQueued(); }, Qt::QueuedConnection);
}

QString UDP_Core::sendLine(const WEXO_BroadcastSocket& socket, const std::string& msg) const
{
    // Answers to a flood of requests are counted beyond a few lines a second.
    static LogRate rate("[UDP_SND]");
    if (!rate.admit(
            QStringLiteral("%1/%2").arg(QString::fromStdString(socket.conditions().ip)).arg(socket.conditions().port)))
        return QString();
    // Reads back the random source port that bind was given, so the socket must still be open
    // here.
    const sockaddr_in local = localAddress(socket.descriptor());
    return QStringLiteral("[UDP_SND] %1/%2 -> %3/%4 (%5): ")
               .arg(QString::fromStdString(nint2string(local.sin_addr.s_addr)))
               .arg(ntohs(local.sin_port))
               .arg(QString::fromStdString(socket.conditions().ip))
               .arg(socket.conditions().port)
               .arg(msg.size()) +
           QString::fromUtf8(untilZero(msg.data(), int(msg.size())));
}

int UDP_Core::send_core(Udpsend_Cond cond, std::string msg, std::string& reply)
{
    if (cond.timeout < 0 || cond.interval < 0)
        return WEXO_ERR_ARGUMENT;
    if (cond.timeout == 0) {
        // The outcome of the send is not passed on: WEXO_OK here does not prove that the datagram
        // left.
        WEXO_BroadcastSocket socket(cond);
        socket.send(msg);
        const QString line = sendLine(socket, msg);
        if (!line.isEmpty())
            PrintRecvMsg(line, line);
        return WEXO_OK;
    }
    // The job always runs on a pool thread (a future's wait could run it on
    // this thread instead), so deliveries queued to this thread wait.
    bool replied = false;
    // The job captures this function's locals by reference, which holds because acquire below
    // blocks until the job is done. The release comes after the inner block, so the socket, timers
    // and connection are gone before the caller continues.
    QSemaphore finished;
    QThreadPool::globalInstance()->start([&]() {
        {
            WEXO_BroadcastSocket socket(cond);
            QEventLoop loop;
            QObject context;
            QTimer timeoutTimer;
            timeoutTimer.setSingleShot(true);
            timeoutTimer.setInterval(qMin(cond.timeout, 1000));
            QObject::connect(&timeoutTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
            // The queued connection to context, which lives on the pool thread, runs the handler
            // in this loop whichever thread emits. It is made before the first send, so a quick
            // reply is not missed.
            QObject::connect(
                this, &UDP_Core::sig_sync_send_core, &context,
                [&](const QString& recv) {
                    // The signal carries one character per received byte, and the reply is its
                    // UTF-8 form: a byte E9 comes back as the two bytes C3 A9.
                    reply = recv.toUtf8().toStdString();
                    replied = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
            QTimer sendTimer;
            QObject::connect(&sendTimer, &QTimer::timeout, &context, [&]() {
                socket.send(msg);
                // With interval 0 the timer fires as soon as the loop runs, then stops itself.
                // Otherwise the first send comes after one full interval: 40 with a timeout of 100
                // sends at about 40 and 80 ms.
                if (cond.interval == 0)
                    sendTimer.stop();
                const QString line = sendLine(socket, msg);
                if (!line.isEmpty())
                    PrintRecvMsg(line, line);
            });
            timeoutTimer.start();
            sendTimer.start(cond.interval);
            loop.exec();
            timeoutTimer.stop();
            sendTimer.stop();
        }
        finished.release();
    });
    // Blocks the calling thread without running its events. With isDirectRecv set, the listen
    // thread emits the signal itself, so a reply can arrive even while the owning thread waits
    // here.
    finished.acquire();
    return replied ? WEXO_OK : WEXO_ERR_TIMEOUT;
}

DeviceNetInfo_Detail UDP_Core::foundNetBaseByIP(const QString& ip) const
{
    for (const DeviceNetInfo_Detail& d : netInfoMap)
        if (d.ip == ip)
            return d;
    return DeviceNetInfo_Detail();
}

QString UDP_Core::getSameUseNet(QString ip) const
{
    QString found;
    for (const DeviceNetInfo_Detail& d : netInfoMap) {
        const QString theirs = getSubNet(ip, d.mask);
        if (!theirs.isEmpty() && getSubNet(d.ip, d.mask) == theirs)
            found = d.ip;
    }
    return found;
}

QString UDP_Core::AnalysisRecvMessage(sockaddr_in saclient, const QByteArray& recvbuf)
{
    // The signal emitted next is what ends a waiting send_core; an override that emits nothing
    // leaves such calls to their timeout.
    Q_UNUSED(saclient)
    emit sig_sync_send_core(QString::fromLatin1(untilZero(recvbuf.constData(), recvbuf.size())));
    return QStringLiteral("success");
}

void UDP_Core::PrintRecvMsg(QString result, QString line)
{
    // The line passes through Latin-1 before escaping, so characters above 255 are lost from the
    // log. A newline is printed as \x0a.
    Q_UNUSED(result)
    qInfo().noquote() << escapeControls(QString::fromLatin1(line.toLatin1()));
}
