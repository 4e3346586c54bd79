// Zero-page blocks: clearing a range zeroes exactly its bytes, at any
// alignment, and hands the whole pages inside it back.
#include <QtTest>
#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/zeropages.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested #if keeps the call away from preprocessors that lack __has_feature and could not
// parse it.
#define TEST_UNDER_ASAN 1
#endif
#endif

class TestZeroPages : public QObject
{
    Q_OBJECT
private slots:
    void clearZeroesExactlyTheRange_data();
    void clearZeroesExactlyTheRange();
    void clearedPagesAreHandedBack();
};

namespace {

const long kPage = sysconf(_SC_PAGESIZE);
// Five whole pages and a tail of 123 bytes, so the block touches six pages: 20603 bytes with
// 4096-byte pages. kPage must be defined first, as both are initialised in the order they are
// written.
const size_t kBlock = size_t(5 * kPage + 123);

} // namespace

void TestZeroPages::clearZeroesExactlyTheRange_data()
{
    QTest::addColumn<qlonglong>("from");
    QTest::addColumn<qlonglong>("bytes");
    QTest::newRow("whole block") << 0LL << qlonglong(kBlock);
    QTest::newRow("whole pages") << qlonglong(kPage) << qlonglong(2 * kPage);
    // Ends at 3 * kPage + 1: pages 1 and 2 lie wholly inside, pages 0 and 3 only in part.
    QTest::newRow("unaligned both ends") << 1LL << qlonglong(3 * kPage);
    QTest::newRow("across one boundary") << qlonglong(kPage - 1) << 2LL;
    QTest::newRow("inside one page") << 100LL << 50LL;
    QTest::newRow("to the block's end") << qlonglong(4 * kPage + 7) << qlonglong(kBlock - size_t(4 * kPage + 7));
    QTest::newRow("nothing") << 10LL << 0LL;
}

void TestZeroPages::clearZeroesExactlyTheRange()
{
    QFETCH(qlonglong, from);
    QFETCH(qlonglong, bytes);
    ZeroPages block = allocateZeroPages(kBlock);
    unsigned char* p = block.get();
    // A non-zero pattern tells a cleared byte from one left alone. The loop below reads the whole
    // block, so a spill on either side of the range fails too.
    std::fill(p, p + kBlock, 0xAB);
    clearZeroPages(p + from, size_t(bytes));
    for (size_t i = 0; i < kBlock; ++i) {
        const bool inside = qlonglong(i) >= from && qlonglong(i) < from + bytes;
        if (p[i] != (inside ? 0 : 0xAB))
            QFAIL(qPrintable(QStringLiteral("byte %1 is %2").arg(i).arg(int(p[i]))));
    }
}

void TestZeroPages::clearedPagesAreHandedBack()
{
#ifdef TEST_UNDER_ASAN
    QSKIP("blocks come from calloc under AddressSanitizer and are cleared by writing");
#else
    ZeroPages block = allocateZeroPages(kBlock);
    unsigned char* p = block.get();
    std::fill(p, p + kBlock, 0xAB);
    clearZeroPages(p + 1, kBlock - 1); // every page but the first lies wholly inside
    std::vector<unsigned char> resident(6);
    QCOMPARE(mincore(p, kBlock, resident.data()), 0);
    // Only the lowest bit of each mincore byte tells residency. Page 0 stays resident because byte
    // 0 lies outside the range.
    QCOMPARE(resident.at(0) & 1, 1);
    // Page 5 is left out: it holds just the block's last 123 bytes.
    for (int i = 1; i < 5; ++i)
        QCOMPARE(resident.at(size_t(i)) & 1, 0);
#endif
}

QTEST_GUILESS_MAIN(TestZeroPages)
#include "tst_zeropages.moc"
