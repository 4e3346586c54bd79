// The frame codec of the IO board line, over byte tables.
#include <QtTest>

#include "monitor/ioframe.h"

namespace {

// A reply frame with a correct check byte.
QByteArray reply(int type, uchar d0, uchar d1, uchar d2, uchar d3)
{
    // The frame is 8 bytes: head 0x5F, the type, four data bytes, the check byte and the end byte
    // 0xF5. The check covers the first six, head included, so it has to be computed before
    // anything else is appended.
    QByteArray f;
    for (int b : {0x5F, type, int(d0), int(d1), int(d2), int(d3)})
        f.append(char(b));
    f.append(calcLRC(reinterpret_cast<const uchar*>(f.constData()), 6));
    f.append(char(0xF5));
    return f;
}

QByteArray badSum(QByteArray f)
{
    // Byte 6 is the check byte. Adding one always changes it, even at 0xFF where it wraps to 0,
    // and the by-value parameter leaves the caller's frame intact.
    f[6] = char(f[6] + 1);
    return f;
}

// Scans bytes with the pure scanner: "type:d0d1d2d3" per frame, and the rest.
QStringList scan(QByteArray bytes, QByteArray* rest)
{
    QStringList found;
    // The scanner works in place: it moves the bytes it has not used to the front and returns
    // their count, which is why the rest is read from the start of the same array. data() detaches
    // the copy, so the table row keeps its bytes.
    const int left = scanReplyFrames(reinterpret_cast<uchar*>(bytes.data()), bytes.size(), [&](const IOReply& r) {
        found << QStringLiteral("%1:%2").arg(r.type).arg(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(r.d), 4).toHex()));
    });
    *rest = bytes.left(left);
    return found;
}

} // namespace

class TestIOFrame : public QObject
{
    Q_OBJECT
private slots:
    void checkByteAndCommandFrame();
    void replyFields();
    void scanner_data();
    void scanner();
    void splitOverTwoReads();
    void overflowDropsTheRest();
};

void TestIOFrame::checkByteAndCommandFrame()
{
    // An empty range sums to 0 and the pointer is not read.
    QCOMPARE(calcLRC(nullptr, 0), char(0));
    // The check is a plain sum modulo 256: 0xFF + 0x02 + 0x80 + 0x80 = 0x201, which leaves 0x01.
    const uchar wrap[] = {0xFF, 0x02, 0x80, 0x80};
    QCOMPARE(uchar(calcLRC(wrap, 4)), uchar(0x01));

    uchar f[IOFrame::CommandSize];
    // The value goes low byte first: 0x10203 is cut to 0x0203 and sent as 03 02. The check is 0x5F
    // + 0x01 + 0x03 + 0x02 = 0x65.
    buildCommandFrame(f, 1, 0x10203); // only the low 16 bits travel
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(f), 6).toHex(), QByteArray("5f01030265f5"));
    // The command is cut to one byte too: 0x102 travels as 02.
    buildCommandFrame(f, 0x102, 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(f), 6).toHex(), QByteArray("5f02000061f5"));
}

void TestIOFrame::replyFields()
{
    IOReply r;
    r.type = 2;
    const uchar d[4] = {0x34, 0xFE, 0x12, 0x07}; // only 2 high bits of d1 and d3 count
    std::copy(d, d + 4, r.d);
    // d1 supplies bits 8 and 9: 0xFE & 3 = 2, in front of 0x34, gives 0x234. The echo does the
    // same with d3 and d2: 0x07 & 3 = 3 gives 0x312.
    QCOMPARE(r.inputWord(), 0x234);
    QCOMPARE(r.outputEcho(), 0x312);
    QCOMPARE(r.value32(), quint32(0x0712FE34));
}

void TestIOFrame::scanner_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QByteArray>("rest");

    const QByteArray a = reply(2, 0x05, 0x01, 0x01, 0x00);
    const QByteArray b = reply(4, 0x01, 0x00, 0x00, 0x00);
    const QString fa = QStringLiteral("2:05010100");
    const QString fb = QStringLiteral("4:01000000");

    QTest::newRow("one frame") << a << QStringList{fa} << QByteArray();
    QTest::newRow("two frames in one read, in order") << a + b << QStringList{fa, fb} << QByteArray();
    // The explicit length keeps the leading zero byte, which would otherwise end the literal. The
    // 0x5F at index 1 fails because the byte seven places on is not 0xF5.
    QTest::newRow("leading noise with a false head")
        << QByteArray("\x00\x5F\x13", 3) + a << QStringList{fa} << QByteArray();
    QTest::newRow("bad check byte not used") << badSum(a) + b << QStringList{fb} << QByteArray();
    QByteArray badTail = a;
    badTail[7] = char(0xF4);
    // Only the head is given up. The seven bytes after it are too few for a frame, so they stay in
    // the rest although they do not start with 0x5F.
    QTest::newRow("bad end byte not used") << badTail << QStringList{} << badTail.mid(1);
    // A broken frame whose fourth byte starts a good one: only its first
    // bytes are lost.
    const QByteArray broken = QByteArray("\x5F\x02\x00", 3) + a;
    QTest::newRow("good frame inside a broken one") << broken << QStringList{fa} << QByteArray();
    QTest::newRow("frame then a partial one") << a + b.left(7) << QStringList{fa} << b.left(7);
    QTest::newRow("short buffer untouched") << b.left(5) << QStringList{} << b.left(5);
}

void TestIOFrame::scanner()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, frames);
    QFETCH(QByteArray, rest);
    QByteArray left;
    // This call also fills left, so it must come before the comparison of the rest.
    QCOMPARE(scan(bytes, &left), frames);
    QCOMPARE(left.toHex(), rest.toHex());
}

void TestIOFrame::splitOverTwoReads()
{
    const QByteArray a = reply(2, 0x01, 0x00, 0x00, 0x00);
    const QByteArray b = reply(2, 0x02, 0x00, 0x00, 0x00);
    const QByteArray all = a + b;
    IOFrameBuffer buf;
    QStringList seen;
    auto onReply = [&](const IOReply& r) { seen << QString::number(r.inputWord()); };
    // Covers the cuts from 1 to 15 of the 16 bytes, including 8, where the first read ends exactly
    // between the frames.
    for (int cut = 1; cut < all.size(); ++cut) {
        buf.clear();
        seen.clear();
        buf.append(reinterpret_cast<const uchar*>(all.constData()), cut);
        buf.scan(onReply);
        buf.append(reinterpret_cast<const uchar*>(all.constData()) + cut, all.size() - cut);
        buf.scan(onReply);
        QCOMPARE(seen, (QStringList{"1", "2"}));
        QCOMPARE(buf.size(), 0);
    }
}

void TestIOFrame::overflowDropsTheRest()
{
    IOFrameBuffer buf;
    const QByteArray noise(1020, char(0x5F));
    QCOMPARE(buf.append(reinterpret_cast<const uchar*>(noise.constData()), noise.size()), 1020);
    // Only 4 bytes of this frame fit; the rest of the read is dropped.
    const QByteArray a = reply(2, 0x07, 0x00, 0x00, 0x00);
    QCOMPARE(buf.append(reinterpret_cast<const uchar*>(a.constData()), a.size()), 4);
    QCOMPARE(buf.size(), IOFrame::BufferSize);
    int frames = 0;
    buf.scan([&](const IOReply&) { ++frames; });
    QCOMPARE(frames, 0);
    // Without any 0xF5 each start position fails until fewer than 8 bytes remain. The 7 kept are
    // three noise bytes and the 4 that fitted of the frame.
    QCOMPARE(buf.size(), 7);
    // The scan resynchronises on the next whole frame.
    buf.append(reinterpret_cast<const uchar*>(a.constData()), a.size());
    int input = -1;
    buf.scan([&](const IOReply& r) { input = r.inputWord(); });
    QCOMPARE(input, 7);
    QCOMPARE(buf.size(), 0);
}

QTEST_MAIN(TestIOFrame)
#include "tst_ioframe.moc"
