/*
 * Plays an IO board on the master end of a pseudo-terminal. start has to succeed before bytes
 * flow: it opens the terminal, makes the line raw and attaches the notifier that runs
 * onMasterReadable. Received bytes gather in mRx and are cut into checked frames; handleCommand
 * takes each one, updates the words and records, and may answer through sendReply. Control lines
 * enter through command and change the same members, so they decide how later frames are answered.
 * There is no locking: calls belong in the thread of the object's event loop.
 */
#include "boardsim.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr uchar kHead = 0x5F;
constexpr uchar kTail = 0xF5;
constexpr int kTraceMax = 200000;

// Adds n bytes modulo 256. The command bytes 5F 01 01 02 give 63 hex, which must then stand in the
// fifth byte; replies are summed the same way over their first six.
uchar sum8(const uchar* p, int n)
{
    uchar s = 0;
    for (int i = 0; i < n; ++i)
        s = uchar(s + p[i]);
    return s;
}

// Takes decimal or, after 0x, hexadecimal: 31 and 0x1F both give 31. On failure *v keeps its old
// value.
bool parseInt(const QString& s, int* v)
{
    bool ok = false;
    const int x = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toInt(&ok, 16) : s.toInt(&ok, 10);
    if (ok)
        *v = x;
    return ok;
}

// Bytes ahead of a bad part are already appended when this returns false, so the caller must then
// drop *out.
bool parseHex(const QStringList& parts, int from, QByteArray* out)
{
    for (int i = from; i < parts.size(); ++i) {
        bool ok = false;
        const uint b = parts.at(i).toUInt(&ok, 16);
        if (!ok || b > 0xFF)
            return false;
        out->append(char(b));
    }
    return true;
}

} // namespace

BoardSim::BoardSim(QObject* parent) : QObject(parent)
{
    mPulseTimer = new QTimer(this);
    connect(mPulseTimer, &QTimer::timeout, this, &BoardSim::onPulseTick);
}

BoardSim::~BoardSim()
{
    // mLinkPath is set only after start has made the link, and the path is removed only while it
    // is still a symbolic link; a real file put there since stays.
    if (!mLinkPath.isEmpty() && QFileInfo(mLinkPath).isSymLink())
        QFile::remove(mLinkPath);
    if (mSlaveKeep >= 0)
        ::close(mSlaveKeep);
    if (mMaster >= 0)
        ::close(mMaster);
}

bool BoardSim::start(const QString& linkPath, QString* error)
{
    mMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mMaster < 0 || ::grantpt(mMaster) != 0 || ::unlockpt(mMaster) != 0) {
        *error = QStringLiteral("no pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const char* name = ::ptsname(mMaster);
    if (!name) {
        *error = QStringLiteral("no slave name");
        return false;
    }
    mSlaveName = QString::fromLocal8Bit(name);

    // Raw line both ways (no echo, no newline translation), and the slave
    // held open so that the master never reads end-of-file between monitors.
    mSlaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mSlaveKeep < 0) {
        *error = QStringLiteral("cannot open %1").arg(mSlaveName);
        return false;
    }
    termios t;
    if (tcgetattr(mSlaveKeep, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(mSlaveKeep, TCSANOW, &t);
    }
    ::fcntl(mMaster, F_SETFL, ::fcntl(mMaster, F_GETFL) | O_NONBLOCK);

    if (!linkPath.isEmpty()) {
        const QFileInfo fi(linkPath);
        // exists() follows a link and is false for a dangling one, hence the separate link test
        // below: a leftover link is replaced wherever it points, while a real file stops the
        // start.
        if (fi.exists() && !fi.isSymLink()) {
            *error = QStringLiteral("%1 exists and is no link; left alone").arg(linkPath);
            return false;
        }
        if (fi.isSymLink())
            QFile::remove(linkPath);
        if (!QFile::link(mSlaveName, linkPath)) {
            *error = QStringLiteral("cannot link %1").arg(linkPath);
            return false;
        }
        mLinkPath = linkPath;
    }

    mNotifier = new QSocketNotifier(mMaster, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &BoardSim::onMasterReadable);
    return true;
}

void BoardSim::onMasterReadable()
{
    char buf[4096];
    // The master is non-blocking, so this drains what has arrived and ends once read would have to
    // wait.
    for (;;) {
        const ssize_t n = ::read(mMaster, buf, sizeof buf);
        if (n <= 0)
            break;
        mRx.append(buf, int(n));
    }
    int p = 0;
    const uchar* d = reinterpret_cast<const uchar*>(mRx.constData());
    // Fewer than six bytes may be the start of a frame, so they stay in mRx for the next call.
    // handleCommand must not touch mRx, as d points into it.
    while (mRx.size() - p >= 6) {
        const uchar* f = d + p;
        // A mismatch drops a single byte, not six, so a good frame that begins inside damaged
        // bytes is still found: 00 before a good frame costs one bad byte.
        if (f[0] != kHead || f[4] != sum8(f, 4) || f[5] != kTail) {
            ++mBadBytes;
            ++p;
            continue;
        }
        handleCommand(f[1], f[2] | f[3] << 8);
        p += 6;
    }
    mRx.remove(0, p);
}

void BoardSim::handleCommand(int cmd, int value)
{
    // The range keeps the index inside the five elements of mCounts.
    if (cmd >= 1 && cmd <= 4)
        ++mCounts[cmd];
    // At the cap, further commands are still counted and answered but leave no digit until trace
    // or reset empties the array.
    if (mTrace.size() < kTraceMax)
        mTrace.append(cmd >= 1 && cmd <= 9 ? char('0' + cmd) : 'x');

    switch (cmd) {
    case 1:
        // Recorded before the refusal test, so cmd1 also lists values that never reached the
        // output word.
        mCmd1Values.append(value);
        if (mRefuse > 0) {
            --mRefuse;
            return;
        }
        mOutput = value & 0x3FF;
        return;
    case 2:
        // Packs two 10-bit words, low byte first. Input 0x201 and output 0x005 give 0x00050201,
        // which goes out as 01 02 05 00.
        sendReply(2, quint32(mInput & 0xFF) | quint32((mInput >> 8) & 0x03) << 8 | quint32(mOutput & 0xFF) << 16 |
                         quint32((mOutput >> 8) & 0x03) << 24);
        return;
    case 3:
        sendReply(3, ++mCount3);
        return;
    case 4:
        sendReply(4, ++mCount4);
        return;
    default:
        return;
    }
}

void BoardSim::sendReply(int type, quint32 data)
{
    // While muted, pending noise and an armed split stay for the first reply after it. The
    // counters of commands 3 and 4 move on all the same.
    if (mMuted)
        return;
    uchar f[8];
    f[0] = kHead;
    f[1] = uchar(type);
    f[2] = uchar(data);
    f[3] = uchar(data >> 8);
    f[4] = uchar(data >> 16);
    f[5] = uchar(data >> 24);
    f[6] = sum8(f, 6);
    f[7] = kTail;
    QByteArray bytes = mNoise + QByteArray(reinterpret_cast<const char*>(f), 8);
    mNoise.clear();
    // mSplitAt counts the noise bytes too. With no noise, 3 splits the 8 bytes into 3 and 5, while
    // 8 or more sends them whole and leaves the split armed for a longer reply.
    if (mSplitAt > 0 && mSplitAt < bytes.size()) {
        // The rest follows well after the monitor's next read. A board's
        // line keeps its order: replies to later requests wait behind it.
        const QByteArray rest = bytes.mid(mSplitAt);
        bytes.truncate(mSplitAt);
        mSplitAt = 0;
        writeRaw(bytes);
        // An earlier rest is still due, so writeRaw has just queued the first part; the second
        // joins it without a timer of its own.
        if (mHolding) {
            mHeld += rest;
            return;
        }
        mHolding = true;
        mHeld = rest;
        QTimer::singleShot(mSplitGapMs, this, [this] {
            mHolding = false;
            const QByteArray held = mHeld;
            mHeld.clear();
            writeNow(held);
        });
        return;
    }
    writeRaw(bytes);
}

void BoardSim::writeRaw(const QByteArray& bytes)
{
    if (mHolding)
        mHeld += bytes;
    else
        writeNow(bytes);
}

void BoardSim::writeNow(const QByteArray& bytes)
{
    if (mMaster < 0)
        return;
    int done = 0;
    // The write may take only part of the bytes, so it goes on from where the last one stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(mMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break; // nobody reads: the board's bytes are lost, as on a real line
        done += int(n);
    }
}

void BoardSim::setPulse(int bit, int periodMs, int widthMs)
{
    mPulseTimer->stop();
    mPulseBit = bit;
    // The pulse must end before the next one starts: period 100 with width 150 becomes 99, and
    // width 0 becomes 1.
    mPulseWidth = qBound(1, widthMs, qMax(1, periodMs - 1));
    if (periodMs > 0)
        mPulseTimer->start(periodMs);
}

void BoardSim::onPulseTick()
{
    const int bit = mPulseBit;
    mInput |= 1 << bit;
    // The bit is captured, so a setPulse call during the pulse cannot make this clear another
    // input or leave this one set.
    QTimer::singleShot(mPulseWidth, this, [this, bit] { mInput &= ~(1 << bit); });
}

QString BoardSim::command(const QString& rawLine)
{
    const QString line = rawLine.trimmed();
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Blank lines and # comments give an empty answer, which the callers in main.cpp do not print
    // or send.
    if (parts.isEmpty() || parts.first().startsWith(QLatin1Char('#')))
        return QString();
    const QString cmd = parts.first().toLower();
    int a = 0, b = 0, c = 0;

    if (cmd == QLatin1String("in") && parts.size() == 2 && parseInt(parts[1], &a)) {
        mInput = a & 0x3FF;
        return QStringLiteral("ok");
    }
    if ((cmd == QLatin1String("set") || cmd == QLatin1String("clear")) && parts.size() == 2 && parseInt(parts[1], &a) &&
        a >= 0 && a < 10) {
        if (cmd == QLatin1String("set"))
            mInput |= 1 << a;
        else
            mInput &= ~(1 << a);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("pulse") && parts.size() == 4 && parseInt(parts[1], &a) && parseInt(parts[2], &b) &&
        parseInt(parts[3], &c) && a >= 0 && a < 10 && b >= 0 && c >= 0) {
        setPulse(a, b, c);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("noise") && parts.size() >= 2) {
        QByteArray bytes;
        if (!parseHex(parts, 1, &bytes))
            return QStringLiteral("error bad hex");
        // Repeated noise commands add up until a reply carries them off.
        mNoise += bytes;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("raw") && parts.size() >= 2) {
        QByteArray bytes;
        if (!parseHex(parts, 1, &bytes))
            return QStringLiteral("error bad hex");
        writeRaw(bytes);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("split") && (parts.size() == 2 || parts.size() == 3) && parseInt(parts[1], &a) && a >= 0 &&
        (parts.size() == 2 || (parseInt(parts[2], &b) && b >= 0))) {
        mSplitAt = a;
        mSplitGapMs = parts.size() == 3 ? b : 30;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("mute") && parts.size() == 2 && parseInt(parts[1], &a)) {
        mMuted = a != 0;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("refuse") && parts.size() == 2 && parseInt(parts[1], &a) && a >= 0) {
        mRefuse = a;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("stats")) {
        return QStringLiteral("stats cmd1=%1 cmd2=%2 cmd3=%3 cmd4=%4 bad=%5 in=%6 out=%7")
            .arg(mCounts[1])
            .arg(mCounts[2])
            .arg(mCounts[3])
            .arg(mCounts[4])
            .arg(mBadBytes)
            .arg(mInput)
            .arg(mOutput);
    }
    if (cmd == QLatin1String("cmd1")) {
        QStringList values;
        for (int v : qAsConst(mCmd1Values))
            values << QString::number(v);
        return (QStringLiteral("cmd1 ") + values.join(QLatin1Char(' '))).trimmed();
    }
    if (cmd == QLatin1String("trace")) {
        const QString t = QStringLiteral("trace ") + QString::fromLatin1(mTrace);
        mTrace.clear();
        return t.trimmed();
    }
    // Clears only the records of what was received; the words, the reply counters and the line
    // disturbances keep their state.
    if (cmd == QLatin1String("reset")) {
        mCmd1Values.clear();
        std::fill(std::begin(mCounts), std::end(mCounts), 0);
        mBadBytes = 0;
        mTrace.clear();
        return QStringLiteral("ok");
    }
    // Known words with a wrong count or range of arguments end here too, since the tests above
    // check word and arguments together.
    return QStringLiteral("error unknown command: %1").arg(line);
}
