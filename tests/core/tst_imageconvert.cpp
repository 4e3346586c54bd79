// Grey and hue tables at the pinned values, pixel layouts, demosaicing,
// YUV frames and the image shift and rotation.
#include <QtTest>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "core/imageconvert.h"

namespace {

// Packs four byte values into one pixel word with b0 lowest, so on a little-endian machine b0 is
// also first in memory. word(1, 2, 3) is 0x00030201.
int word(int b0, int b1, int b2, int b3 = 0)
{
    // The casts to unsigned come before the shifts because 255 << 24 does not fit a signed int.
    return int(quint32(b0) | quint32(b1) << 8 | quint32(b2) << 16 | quint32(b3) << 24);
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only supplies the
// rows for its namesake. The moc include at the end is needed because this Q_OBJECT class is
// defined in a .cpp file.
class TestImageConvert : public QObject
{
    Q_OBJECT
private slots:
    void grayTableEntries();
    void grayConversion_data();
    void grayConversion();
    void hue_data();
    void hue();
    void emptySizesLeaveDestination();
    void byteLayouts();
    void bayer();
    void yv12();
    void yuv420sp();
    void transformShiftAndRotate();
    void moveImage();
    void checkDevelopText_data();
    void checkDevelopText();
};

void TestImageConvert::grayTableEntries()
{
    // The table is three blocks of 256 entries, one per colour byte, each holding value * weight *
    // 1024 rounded down. The weights are 0.299, 0.587 and 0.114: entry 255 is 255 * 306.176 =
    // 78074.88, kept as 78074, and entry 257 is value 1 in the second block, 601.
    const QList<QPair<int, int>> pinned{{0, 0},        {1, 306},   {255, 78074}, {257, 601},
                                        {511, 153277}, {513, 116}, {767, 29767}};
    for (const auto& p : pinned)
        QCOMPARE(gaRGB2Gray[p.first], p.second);
}

void TestImageConvert::grayConversion_data()
{
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("gray");
    // Rounded down on purpose: (v, v, v) gives v - 1 except 0, 125 and 250.
    for (int v : {1, 124, 126, 249, 251, 255})
        QTest::addRow("grey %d", v) << word(v, v, v) << v - 1;
    // At multiples of 125 the three products are whole numbers, so nothing is lost: 38272 + 75136
    // + 14592 = 128000, which is 125 * 1024. For v = 1 the sum is 306 + 601 + 116 = 1023, just
    // short of 1024, and the grey is 0.
    for (int v : {0, 125, 250})
        QTest::addRow("grey %d stays", v) << word(v, v, v) << v;
    QTest::newRow("byte 2 weighs 0.114") << word(0, 0, 255, 0x7F) << 29;
    QTest::newRow("byte 0 weighs 0.299") << word(255, 0, 0) << 76;
    // White sums to 78074 + 153277 + 29767 = 261118, and dividing by 1024 gives 254, not 255. A
    // fourth byte that counted would raise it.
    QTest::newRow("byte 3 ignored") << word(255, 255, 255, 255) << 254;
}

void TestImageConvert::grayConversion()
{
    QFETCH(int, pixel);
    QFETCH(int, gray);
    int src[3] = {pixel, pixel, pixel};
    // Three pixels are converted into four bytes; the last one is a guard that shows a write past
    // the end of the row.
    unsigned char dst[4] = {1, 1, 1, 0xEE};
    RGBA2Gray(dst, src, 3, 1);
    QCOMPARE(int(dst[0]), gray);
    QCOMPARE(int(dst[2]), gray);
    QCOMPARE(int(dst[3]), 0xEE);
    RGB2Gray(dst, src, 1, 1);
    QCOMPARE(int(dst[0]), gray);
}

void TestImageConvert::hue_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("hue");
    // The full colour circle is scaled to 255 and rounded down: yellow at 60 degrees is 42.5,
    // stored as 42, and cyan at 180 degrees is 127.5, stored as 127.
    QTest::newRow("red") << 255 << 0 << 0 << 0;
    QTest::newRow("yellow") << 255 << 255 << 0 << 42;
    QTest::newRow("green") << 0 << 255 << 0 << 85;
    QTest::newRow("cyan") << 0 << 255 << 255 << 127;
    QTest::newRow("blue") << 0 << 0 << 255 << 170;
    QTest::newRow("magenta") << 255 << 0 << 255 << 212;
    // A trace of blue puts the hue just under 360 degrees, so it lands at the top of the range,
    // 254, instead of wrapping to 0.
    QTest::newRow("just below red") << 255 << 0 << 1 << 254;
    // Black, grey and white have no hue because their channels are equal; the result is defined as
    // 0, with no division by the zero spread.
    QTest::newRow("black") << 0 << 0 << 0 << 0;
    QTest::newRow("grey") << 77 << 77 << 77 << 0;
    QTest::newRow("white") << 255 << 255 << 255 << 0;
}

void TestImageConvert::hue()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, hue);
    QCOMPARE(int(RGB2HueByte(uchar(r), uchar(g), uchar(b))), hue);
    // The same colour with byte 3 set and clear must give one hue, and both must agree with the
    // single-pixel function.
    int src[2] = {word(r, g, b, 0xFF), word(r, g, b)};
    unsigned char dst[2] = {9, 9};
    RGBA2Hue(dst, src, 2, 1);
    QCOMPARE(int(dst[0]), hue);
    QCOMPARE(int(dst[1]), hue);
}

void TestImageConvert::emptySizesLeaveDestination()
{
    int words[4] = {word(1, 2, 3), 5, 6, 7};
    unsigned char bytes[16];
    // Zero and negative sizes are tried in each dimension, since a negative width times a negative
    // or positive height must never become a loop count or a length.
    for (const QPair<int, int>& size : QList<QPair<int, int>>{{0, 2}, {2, 0}, {-1, 2}, {2, -3}}) {
        std::fill(bytes, bytes + 16, 0xAB);
        const int w = size.first, h = size.second;
        RGBA2Gray(bytes, words, w, h);
        RGBA2Hue(bytes, words, w, h);
        Gray24To8(bytes, bytes + 8, w, h);
        // Argument order differs between the functions: Bayer2RGBA and Gray2RGBA take the source
        // first, while RGBA2Gray, RGBA2Hue and Gray24To8 take the destination first.
        Bayer2RGBA(bytes + 8, bytes, w, h);
        for (unsigned char b : bytes)
            QCOMPARE(int(b), 0xAB);
        Gray2RGBA(bytes, words, w, h);
        QCOMPARE(words[0], word(1, 2, 3));
    }
}

void TestImageConvert::byteLayouts()
{
    unsigned char gray[2] = {0x12, 0xFF};
    // Starting from all bits set shows that byte 3 is written as 0 and not left alone.
    int rgba[2] = {-1, -1};
    Gray2RGBA(gray, rgba, 2, 1);
    QCOMPARE(rgba[0], 0x00121212);
    QCOMPARE(rgba[1], 0x00FFFFFF);
    Gray2RGB(gray, rgba, 1, 1);
    QCOMPARE(rgba[0], 0x00121212);

    unsigned char src24[6] = {1, 2, 3, 4, 5, 6};
    unsigned char dst32[8];
    // Bytes 0 and 2 change places on the way to four bytes, so 1, 2, 3 becomes 3, 2, 1, 0.
    RGB2RGBA(dst32, src24, 2, 1);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(dst32), 8), QByteArray("\x03\x02\x01\x00\x06\x05\x04\x00", 8));
    unsigned char g8[2];
    // The grey is the first byte of each triple, with no weighting of the other two.
    Gray24To8(g8, src24, 2, 1);
    QCOMPARE(int(g8[0]), 1);
    QCOMPARE(int(g8[1]), 4);

    unsigned char c0[2], c1[2], c2[2];
    const unsigned char px[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    // Splits the pixels into one plane per colour byte and drops byte 3. GenRGBA below joins the
    // planes in the same order but writes 0 there, so the 99 does not come back.
    ExtractRGBA(c0, c1, c2, const_cast<unsigned char*>(px), 2, 1);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(c0), 2) + QByteArray(reinterpret_cast<char*>(c1), 2) +
                 QByteArray(reinterpret_cast<char*>(c2), 2),
             QByteArray("\x01\x04\x02\x05\x03\x06", 6));
    unsigned char back[8];
    GenRGBA(c0, c1, c2, back, 2, 1);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(back), 8), QByteArray("\x01\x02\x03\x00\x04\x05\x06\x00", 8));
}

void TestImageConvert::bayer()
{
    // A flat scene: every pixel, border or not, gets the same three colours.
    {
        const int w = 5, h = 4;
        std::vector<unsigned char> mosaic(w * h), out(4 * w * h, 0xAB);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // Green sits where row and column have the same parity. The other pixels of even
                // rows carry output byte 0 (200), those of odd rows output byte 2 (50).
                const bool green = (r % 2 == 0) == (c % 2 == 0);
                mosaic[r * w + c] = green ? 100 : (r % 2 == 0 ? 200 : 50);
            }
        Bayer2RGBA(mosaic.data(), out.data(), w, h);
        for (int i = 0; i < w * h; ++i)
            QCOMPARE(QByteArray(reinterpret_cast<char*>(&out[4 * i]), 4), QByteArray("\xC8\x64\x32\x00", 4));
    }
    // Rounded means over the neighbours that exist.
    const unsigned char mosaic[16] = {10, 20, 30, 41, 51, 61, 70, 80, 90, 100, 110, 121, 130, 140, 150, 160};
    unsigned char out[64];
    Bayer2RGBA(mosaic, out, 4, 4);
    auto px = [&](int r, int c) { return QByteArray(reinterpret_cast<char*>(&out[4 * (r * 4 + c)]), 4); };
    auto bytes = [](int a, int b, int c) {
        const char v[4] = {char(a), char(b), char(c), 0};
        return QByteArray(v, 4);
    };
    QCOMPARE(px(0, 0), bytes(20, 10, 51));    // green corner: one neighbour each
    QCOMPARE(px(0, 1), bytes(20, 34, 61));    // top edge: (10+30+61+1)/3, (51+70+1)/2
    // This pixel's own sample is byte 2. Byte 0 is the mean of its four diagonals, 284 / 4 = 71,
    // and green that of its four direct neighbours, (30+61+80+110+2)/4 = 70.
    QCOMPARE(px(1, 2), bytes(71, 70, 70));    // inside: (20+41+100+121+2)/4
    // Green is (80+110+160+1)/3 = 117 and byte 2 is (70+150+1)/2 = 110, from the neighbours on the
    // left and above or below.
    QCOMPARE(px(2, 3), bytes(121, 117, 110)); // right edge
    QCOMPARE(px(3, 0), bytes(100, 115, 130)); // bottom-left corner
    QCOMPARE(px(3, 3), bytes(121, 160, 150)); // bottom-right green

    // A single row has no vertical neighbours at all.
    const unsigned char row[3] = {10, 20, 30};
    unsigned char one[12];
    // Byte 2 comes only from odd rows, so with one row it has no samples and must be 0, without
    // dividing by a count of zero.
    Bayer2RGBA(row, one, 3, 1);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(one), 12),
             QByteArray("\x14\x0A\x00\x00\x14\x14\x00\x00\x14\x1E\x00\x00", 12));
}

void TestImageConvert::yv12()
{
    // 2 x 2 picture: Y rows 200 and 50, then one V and one U sample.
    unsigned char src[6] = {200, 200, 50, 50, 228, 128};
    unsigned char rgb[13];
    std::fill(rgb, rgb + 13, 0xAB);
    // U is neutral and V is 100 above neutral. For luma 200 that leaves byte 0 at 200, lowers byte
    // 1 to 129 and clamps byte 2 at 255; for luma 50 it gives 50, 0 (clamped) and 187. The
    // thirteenth byte guards the end.
    QVERIFY(YV12_to_RGB24(src, rgb, 2, 2, false, false));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(rgb), 13),
             QByteArray("\xC8\x81\xFF\xC8\x81\xFF\x32\x00\xBB\x32\x00\xBB\xAB", 13));

    unsigned char rgb32[16];
    QVERIFY(YV12_to_RGB32(src, rgb32, 2, 2, true, true)); // flipped: the Y=50 row comes first
    QCOMPARE(QByteArray(reinterpret_cast<char*>(rgb32), 8), QByteArray("\x32\x00\xBB\x00\x32\x00\xBB\x00", 8));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(rgb32 + 8), 4), QByteArray("\xC8\x81\xFF\x00", 4));

    unsigned char gray[4];
    // Grey is weighted from the converted colours, not copied from Y: 0.114 * 200 + 0.587 * 129 +
    // 0.299 * 255 is about 174.8, rounded down to 174.
    QVERIFY(YV12_to_Gray(src, gray, 2, 2, false, false));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(gray), 4), QByteArray("\xAE\xAE\x3D\x3D", 4)); // 174, 61

    unsigned char untouched[4] = {7, 7, 7, 7};
    // An odd width, a null source and a zero height are each refused before anything is written.
    QVERIFY(!YV12_to_RGB24(src, untouched, 1, 2, false, false));
    QVERIFY(!YV12_to_Gray(nullptr, untouched, 2, 2, false, false));
    QVERIFY(!YV12_to_Gray(src, untouched, 2, 0, false, false));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(untouched), 4), QByteArray("\x07\x07\x07\x07", 4));
}

void TestImageConvert::yuv420sp()
{
    // 4 x 2 picture of luma 100 with neutral chroma: 3 rows of 4 bytes.
    cv::Mat frame(3, 4, CV_8UC1, cv::Scalar(100));
    // The last third of the rows holds the chroma, and 128 is its neutral value, so every colour
    // should come out close to the luma.
    frame.row(2).setTo(128);
    // Each buffer is one byte longer than the 8 pixels need at 1, 3 and 4 bytes each, as a guard.
    std::vector<unsigned char> gray(9, 0xAB), rgb(25, 0xAB), rgba(33, 0xAB);
    yuv420sp2gray(frame, gray.data());
    yuv420sp2rgb(frame, rgb.data());
    yuv420sp2rgba(frame, rgba.data());
    QCOMPARE(gray, std::vector<unsigned char>({100, 100, 100, 100, 100, 100, 100, 100, 0xAB}));
    QCOMPARE(int(rgb[24]), 0xAB);
    QCOMPARE(int(rgba[32]), 0xAB);
    for (int i = 0; i < 24; ++i)
        QVERIFY(qAbs(int(rgb[i]) - 100) <= 2);
    QVERIFY(qAbs(int(rgba[0]) - 100) <= 2);
}

void TestImageConvert::transformShiftAndRotate()
{
    // Angle 0, shift (10, 0): the picture moves right and leaves a black band.
    cv::Mat white(20, 20, CV_8UC1, cv::Scalar(255));
    cv::Mat shifted;
    TransformImage(white, shifted, cv::Point(10, 0), cv::Point(10, 10), 0.0);
    QCOMPARE(shifted.size(), white.size());
    QCOMPARE(cv::countNonZero(shifted.colRange(0, 10)), 0);
    QCOMPARE(cv::countNonZero(shifted.colRange(10, 20) != 255), 0);

    // Angle 90 about the centre, no shift, in place: the top edge turns to the left edge.
    cv::Mat img(21, 21, CV_8UC3, cv::Scalar::all(0));
    img.row(0).setTo(cv::Scalar(255, 128, 7));
    // The odd size puts the centre on a pixel, so the quarter turn maps rows onto columns.
    // Positive angles turn counter-clockwise. The corners are skipped below and small differences
    // allowed, because interpolation mixes in the black border.
    TransformImage(img, img, cv::Point(0, 0), cv::Point(10, 10), 90.0);
    for (int y = 1; y < 20; ++y) {
        const cv::Vec3b p = img.at<cv::Vec3b>(y, 0);
        QVERIFY2(p[0] >= 250 && qAbs(int(p[1]) - 128) <= 2, qPrintable(QString::number(y)));
        QCOMPARE(int(img.at<cv::Vec3b>(y, 10)[0]), 0);
    }
    QCOMPARE(int(img.at<cv::Vec3b>(0, 15)[0]), 0);

    cv::Mat out(5, 5, CV_8UC1, cv::Scalar(1));
    // An empty source empties the destination, even one that already held a picture.
    TransformImage(cv::Mat(), out, cv::Point(1, 1), cv::Point(0, 0), 10.0);
    QVERIFY(out.empty());

    // A destination of its own gets the warp and the source stays as it
    // was; a second header over the source's memory gets the same result.
    cv::Mat pic(40, 50, CV_8UC1);
    cv::RNG(5).fill(pic, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat original = pic.clone();
    // The expected matrix rotates about the centre first and then adds the shift to its
    // translation column, so the shift itself is not rotated.
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(20.0f, 15.0f), 7.5, 1.0);
    m.at<double>(0, 2) += 3;
    m.at<double>(1, 2) += -2;
    cv::Mat expect;
    cv::warpAffine(original, expect, m, original.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat own(40, 50, CV_8UC1, cv::Scalar(9));
    TransformImage(pic, own, cv::Point(3, -2), cv::Point(20, 15), 7.5);
    QCOMPARE(cv::countNonZero(own != expect), 0);
    QCOMPARE(cv::countNonZero(pic != original), 0);
    // The new header shares pic's pixels without being the same Mat, so overlap has to be
    // recognised by the data. This call overwrites pic and therefore comes after the check that
    // the source is unchanged.
    cv::Mat alias(40, 50, CV_8UC1, pic.data);
    TransformImage(pic, alias, cv::Point(3, -2), cv::Point(20, 15), 7.5);
    QCOMPARE(cv::countNonZero(alias != expect), 0);
}

void TestImageConvert::moveImage()
{
    cv::Mat src = (cv::Mat_<uchar>(3, 4) << 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    const cv::Mat expect = (cv::Mat_<uchar>(3, 4) << 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0);
    cv::Mat dst(3, 4, CV_8UC1, cv::Scalar(77));
    // Each target pixel (row, column) takes the source at (row + 1, column - 1), so the 5 moves to
    // row 0, column 1. The vacated edge must be set to 0, which the 77 filled in beforehand makes
    // visible.
    MoveImage(src, dst, 1, -1); // right by one, up by one
    QCOMPARE(cv::countNonZero(dst != expect), 0);

    cv::Mat inPlace = src.clone();
    // In place, a pixel must be read before the move overwrites it; the result has to equal that
    // of a separate destination.
    MoveImage(inPlace, inPlace, 1, -1);
    QCOMPARE(cv::countNonZero(inPlace != expect), 0);

    cv::Mat wrongSize(2, 2, CV_8UC1, cv::Scalar(77));
    // A destination of another size is left untouched, neither resized nor partly filled.
    MoveImage(src, wrongSize, 1, 0);
    QCOMPARE(cv::countNonZero(wrongSize != 77), 0);
}

void TestImageConvert::checkDevelopText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("count") << "Received 3 packets" << true;
    QTest::newRow("zero") << "Received 0 packets" << false;
    QTest::newRow("no number") << "Received none" << false;
    QTest::newRow("word alone") << "Received" << false;
    // The good count in the first line does not settle the result; the later line with the word
    // but no number makes it false.
    QTest::newRow("second line decides") << "Received 4\nx Received\n" << false;
    // Neither the lower-case word nor the longer one counts as a match, so their zeros are ignored
    // and the text passes like an empty one.
    QTest::newRow("case matters") << "received 0\nReceivedX 0" << true;
}

void TestImageConvert::checkDevelopText()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    QCOMPARE(checkDevelop(text), result);
}

QTEST_MAIN(TestImageConvert)
#include "tst_imageconvert.moc"
