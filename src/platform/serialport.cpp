/*
 * Drives a serial line through a non-blocking descriptor and termios. The setters for the line
 * store a value and call apply(), which rebuilds the line settings from the stored fields; open()
 * goes through the same apply(), so both ways give the same line. Transfers try the system call
 * first, and waitFor() polls the descriptor with the stored time-out.
 */
#include "platform/serialport.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct BaudEntry
{
    int baud;
    speed_t code;
};

const BaudEntry kBauds[] = {
    {1200, B1200},   {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Leaves *code untouched when the rate is not in the table.
bool baudCode(int baud, speed_t* code)
{
    for (const BaudEntry& e : kBauds) {
        if (e.baud == baud) {
            *code = e.code;
            return true;
        }
    }
    return false;
}

// Call it right after the failed call, before anything else can change errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SerialPort::SerialPort(const QString& name) : mName(name)
{
}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open()
{
    if (isOpen())
        return true;
    const QByteArray path = QFile::encodeName(mName);
    // O_NONBLOCK also keeps the open itself from waiting for a carrier; O_CLOEXEC keeps started
    // programs from inheriting the port.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        mError = errnoText();
        return false;
    }
    if (!::isatty(fd)) {
        mError = QStringLiteral("not a terminal");
        ::close(fd);
        return false;
    }
    // apply() works on mFd, so it is set before the call and taken back when the settings fail.
    mFd = fd;
    if (!apply()) {
        ::close(fd);
        mFd = -1;
        return false;
    }
    // Drops bytes queued before the settings took effect, so they are not taken for data of this
    // session.
    tcflush(mFd, TCIOFLUSH);
    mError.clear();
    return true;
}

void SerialPort::close()
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}

bool SerialPort::apply()
{
    if (mFd < 0)
        return true;
    termios t;
    if (tcgetattr(mFd, &t) != 0) {
        mError = errnoText();
        return false;
    }
    cfmakeraw(&t);
    // CLOCAL ignores the modem status lines, and CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;

    speed_t code = B9600;
    baudCode(mBaud, &code);
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);

    // CSIZE is a mask of several bits, so the old size must be cleared before the new one is set.
    t.c_cflag &= ~CSIZE;
    switch (mDataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }

    // The attributes were read from the device and may still carry an earlier parity choice.
    t.c_cflag &= ~(PARENB | PARODD);
    t.c_iflag &= ~(INPCK | ISTRIP);
    if (mParity != ParityNone) {
        t.c_cflag |= PARENB;
        if (mParity == ParityOdd)
            t.c_cflag |= PARODD;
        t.c_iflag |= INPCK;
    }

    if (mStopBits == 2)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~CSTOPB;

    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (mFlow == FlowHardware)
        t.c_cflag |= CRTSCTS;
    else if (mFlow == FlowXonXoff)
        t.c_iflag |= IXON | IXOFF;

    // Reads never block in the line discipline; the time-out is kept by
    // read() itself.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    if (tcsetattr(mFd, TCSANOW, &t) != 0) {
        mError = errnoText();
        return false;
    }
    return true;
}

bool SerialPort::setBaudRate(int baud)
{
    speed_t code;
    // An unknown rate returns before mBaud changes, so apply() finds the stored rate in the table.
    if (!baudCode(baud, &code))
        return false;
    mBaud = baud;
    return apply();
}

bool SerialPort::setDataBits(int bits)
{
    if (bits < 5 || bits > 8)
        return false;
    mDataBits = bits;
    return apply();
}

bool SerialPort::setParity(Parity parity)
{
    mParity = parity;
    return apply();
}

bool SerialPort::setStopBits(int bits)
{
    if (bits != 1 && bits != 2)
        return false;
    mStopBits = bits;
    return apply();
}

bool SerialPort::setFlowControl(FlowControl flow)
{
    mFlow = flow;
    return apply();
}

bool SerialPort::setTimeout(int ms)
{
    // poll() takes a negative time-out as endless, so none is accepted.
    if (ms < 0)
        return false;
    mTimeoutMs = ms;
    return true;
}

qint64 SerialPort::bytesAvailable() const
{
    if (mFd < 0)
        return 0;
    int n = 0;
    if (::ioctl(mFd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool SerialPort::waitFor(short events)
{
    pollfd p{mFd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, mTimeoutMs);
    } while (r < 0 && errno == EINTR);
    // poll() also returns above 0 for an error or a hang-up; the system call that follows has to
    // find out which.
    return r > 0;
}

qint64 SerialPort::read(char* data, qint64 maxSize)
{
    if (mFd < 0)
        return -1;
    if (maxSize <= 0)
        return 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ssize_t n = ::read(mFd, data, size_t(maxSize));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // EAGAIN and EWOULDBLOCK only say that nothing is ready, so they do not go into mError.
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            mError = errnoText();
            return -1;
        }
        if (attempt == 0 && !waitFor(POLLIN))
            return 0;
    }
    return 0;
}

qint64 SerialPort::write(const char* data, qint64 size)
{
    if (mFd < 0)
        return -1;
    qint64 done = 0;
    // Never reset, so one call waits at most once. With size 100, a queue that takes 60, then 30
    // after the wait, then nothing, gives 90.
    bool waited = false;
    while (done < size) {
        const ssize_t n = ::write(mFd, data + done, size_t(size - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            mError = errnoText();
            // Bytes already handed over count more than the error: failing after 60 of 100 returns
            // 60, with the reason in errorString().
            return done > 0 ? done : -1;
        }
        // Queue full: wait once for room, then give up with what was written.
        if (waited || !waitFor(POLLOUT))
            break;
        waited = true;
    }
    return done;
}
