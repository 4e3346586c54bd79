/*
 * Converts frames between mosaic, YUV, 24-bit, 32-bit, grey and hue layouts, and shifts or warps
 * images. The grey weights are worked out at compile time, spelled out into gaRGB2Gray and summed
 * per pixel by RGB2Gray(), so no set-up call is needed. Grey and hue conversion share overRows(),
 * which splits a frame into bands of rows; the other pixel loops written here run on the calling
 * thread. The Bayer, semi-planar and YV12 functions choose a row layout, colour code or output
 * kind and leave the pixels to one worker per family. No state is kept between calls.
 */
#include "core/imageconvert.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstring>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// floor(w/1000 * 1024 * i) in exact integer arithmetic.
constexpr std::array<int, 768> makeGrayTable()
{
    std::array<int, 768> t{};
    for (int i = 0; i < 256; ++i) {
        // Multiplying before dividing keeps the fraction until the end: i = 255 gives 78074, while
        // 306 * 255 would give 78030. The largest product, 587 * 1024 * 255 = 153277440, still
        // fits an int.
        t[i] = 299 * 1024 * i / 1000;
        t[256 + i] = 587 * 1024 * i / 1000;
        t[512 + i] = 114 * 1024 * i / 1000;
    }
    return t;
}

constexpr std::array<int, 768> kGrayTable = makeGrayTable();
// Pins the entries for 1 and 255 of each weight, so that a changed rounding stops the build.
static_assert(kGrayTable[1] == 306 && kGrayTable[255] == 78074 && kGrayTable[257] == 601 && kGrayTable[511] == 153277 &&
                  kGrayTable[513] == 116 && kGrayTable[767] == 29767,
              "grey weights");

inline unsigned char clampByte(double v)
{
    // 254.9 becomes 254, and -0.5 becomes 0 before the clamp sees it.
    const long t = long(v); // truncated toward zero, then clamped
    return (unsigned char)(t < 0 ? 0 : (t > 255 ? 255 : t));
}

// Mean of n samples rounded as (sum + n/2) / n; 0 without samples.
inline unsigned char meanOf(int sum, int n)
{
    return n > 0 ? (unsigned char)((sum + n / 2) / n) : 0;
}

// One row of the mosaic with its neighbouring rows (either may be null).
void demosaicRow(const unsigned char* up, const unsigned char* cur, const unsigned char* down, unsigned char* dst,
                 int width, bool startsWithGreen, int rowColour)
{
    // Beside green a row carries one colour, in byte 0 or byte 2; the other one has to come from
    // the rows above and below.
    const int otherColour = rowColour == 0 ? 2 : 0;
    for (int c = 0; c < width; ++c) {
        unsigned char* px = dst + 4 * c;
        const bool green = ((c % 2) == 0) == startsWithGreen;
        int sumH = 0, nH = 0, sumV = 0, nV = 0, sumD = 0, nD = 0;
        if (c > 0) {
            sumH += cur[c - 1];
            ++nH;
        }
        if (c + 1 < width) {
            sumH += cur[c + 1];
            ++nH;
        }
        // A missing row or column adds no sample, and the mean is taken over those that exist: a
        // corner pixel that is not green gets its green from two neighbours and its other colour
        // from one diagonal.
        for (const unsigned char* row : {up, down}) {
            if (!row)
                continue;
            sumV += row[c];
            ++nV;
            if (c > 0) {
                sumD += row[c - 1];
                ++nD;
            }
            if (c + 1 < width) {
                sumD += row[c + 1];
                ++nD;
            }
        }
        if (green) {
            // A green pixel has the row's own colour to its left and right and the other colour
            // above and below.
            px[1] = cur[c];
            px[rowColour] = meanOf(sumH, nH);
            px[otherColour] = meanOf(sumV, nV);
        } else {
            px[rowColour] = cur[c];
            px[1] = meanOf(sumH + sumV, nH + nV);
            // Around a coloured pixel the other colour sits only on the diagonals. A one-row image
            // has none, so the byte becomes 0.
            px[otherColour] = meanOf(sumD, nD);
        }
        px[3] = 0;
    }
}

// Copies the converted picture out of a semi-planar frame.
void yuv420spConvert(const cv::Mat& frame, unsigned char* dst, int code, int channels)
{
    if (frame.empty() || !dst)
        return;
    // Luma takes two thirds of the frame's rows and the chroma the rest: 720 rows hold a picture
    // of 480.
    cv::Mat out(int(frame.rows / 1.5), frame.cols, CV_8UC(channels));
    cv::cvtColor(frame, out, code);
    // The copy below takes the picture as one block, which needs rows without gaps between them.
    if (!out.isContinuous())
        out = out.clone();
    std::memcpy(dst, out.data, size_t(out.rows) * size_t(out.cols) * size_t(out.channels()));
}

enum class Yv12Out
{
    Gray,
    Rgb24,
    Rgb32
};

bool yv12Convert(unsigned char* src, unsigned char* dst, int width, int height, bool flip, Yv12Out kind)
{
    // Width 1 is refused because width / 2, the length of a chroma row, would be 0.
    if (!src || !dst || width < 2 || height < 1 || qint64(width) * height < 1)
        return false;
    const int bytes = kind == Yv12Out::Gray ? 1 : (kind == Yv12Out::Rgb24 ? 3 : 4);
    const unsigned char* yPlane = src;
    // A chroma plane has a quarter of the luma samples. For 4 x 2 pixels Y fills bytes 0 to 7, V 8
    // and 9, U 10 and 11.
    const unsigned char* vPlane = src + width * height;
    const unsigned char* uPlane = src + width * height + (width * height) / 4;
    for (int row = 0; row < height; ++row) {
        // Flipping changes only the row written to: source row 0 lands in row height - 1.
        const int outRow = flip ? height - 1 - row : row;
        unsigned char* out = dst + size_t(outRow) * size_t(width) * size_t(bytes);
        for (int col = 0; col < width; ++col) {
            // One chroma sample serves a block of 2 x 2 pixels: at width 8, row 3 and column 5
            // give 1 * 4 + 2 = 6.
            const int ci = (row / 2) * (width / 2) + col / 2;
            const double y = yPlane[row * width + col];
            const double v = double(vPlane[ci]) - 128.0;
            const double u = double(uPlane[ci]) - 128.0;
            // With both chroma samples at 128, u and v are 0 and the three colours all equal y.
            const unsigned char b = clampByte(y + 1.732446 * u);
            const unsigned char g = clampByte(y - 0.698001 * u - 0.703125 * v);
            const unsigned char r = clampByte(y + 1.370705 * v);
            switch (kind) {
            case Yv12Out::Gray:
                // Weighted from the clamped colours, so where one was cut at 0 or 255 the grey can
                // differ from the Y sample.
                out[col] = (unsigned char)(int(0.299 * r + 0.587 * g + 0.114 * b));
                break;
            case Yv12Out::Rgb24:
                out[3 * col] = b;
                out[3 * col + 1] = g;
                out[3 * col + 2] = r;
                break;
            case Yv12Out::Rgb32:
                out[4 * col] = b;
                out[4 * col + 1] = g;
                out[4 * col + 2] = r;
                out[4 * col + 3] = 0;
                break;
            }
        }
    }
    return true;
}

} // namespace

// The macros write out 3 x 256 constant expressions, each level joining four of the one below. The
// table is therefore filled before any code runs, and static initialisers elsewhere can read it.
const int gaRGB2Gray[768] = {
#define MM_G(i) kGrayTable[i]
#define MM_G4(i) MM_G(i), MM_G(i + 1), MM_G(i + 2), MM_G(i + 3)
#define MM_G16(i) MM_G4(i), MM_G4(i + 4), MM_G4(i + 8), MM_G4(i + 12)
#define MM_G64(i) MM_G16(i), MM_G16(i + 16), MM_G16(i + 32), MM_G16(i + 48)
#define MM_G256(i) MM_G64(i), MM_G64(i + 64), MM_G64(i + 128), MM_G64(i + 192)
    MM_G256(0), MM_G256(256), MM_G256(512)
#undef MM_G256
#undef MM_G64
#undef MM_G16
#undef MM_G4
#undef MM_G
};

namespace {

// Runs f(first, end) over the pixel indexes of a whole frame, in bands of
// rows on OpenCV's threads (one band when they are off).
template <typename F> void overRows(int width, int height, F f)
{
    // The last argument asks for bands of about 64 rows: 1024 rows give 16 bands, fewer than 64
    // give one. Bands may run at the same time, so f must write only to the indexes it is given.
    cv::parallel_for_(
        cv::Range(0, height),
        [&](const cv::Range& rows) { f(size_t(rows.start) * size_t(width), size_t(rows.end) * size_t(width)); },
        std::max(1.0, height / 64.0));
}

} // namespace

void RGB2Gray(unsigned char* gray, int* rgba, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    overRows(width, height, [gray, rgba](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i) {
            const quint32 v = quint32(rgba[i]);
            // White adds up to 78074 + 153277 + 29767 = 261118, which gives 254, so the sum always
            // fits a byte.
            gray[i] = (unsigned char)((gaRGB2Gray[v & 255] + gaRGB2Gray[256 + ((v >> 8) & 255)] +
                                       gaRGB2Gray[512 + ((v >> 16) & 255)]) /
                                      1024);
        }
    });
}

void RGBA2Gray(unsigned char* gray, int* rgba, int width, int height)
{
    RGB2Gray(gray, rgba, width, height);
}

unsigned char RGB2HueByte(unsigned char r, unsigned char g, unsigned char b)
{
    const float fr = r, fg = g, fb = b;
    const float mx = qMax(fr, qMax(fg, fb));
    const float mn = qMin(fr, qMin(fg, fb));
    // Greys and black have no hue; leaving here also keeps d from being 0 in the divisions below.
    if (mx == 0.0f || mx == mn)
        return 0;
    const float d = mx - mn;
    float h;
    // Ties go to the earlier branch: yellow (255, 255, 0) counts as a red maximum, h = 1, and
    // gives 42.
    if (fr == mx) {
        h = (fg - fb) / d;
        // Hues on the magenta side of red come out negative and are moved up by a full circle:
        // (255, 0, 255) goes from -1 to 5 and gives 212.
        if (fg < fb)
            h += 6.0f;
    } else if (fg == mx) {
        h = (fb - fr) / d + 2.0f;
    } else {
        h = (fr - fg) / d + 4.0f;
    }
    // h stays below 6, so the product stays below 255. Pure blue has h = 4 and gives 170.
    return (unsigned char)int(h * 42.5f);
}

void RGBA2Hue(unsigned char* hue, int* rgba, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    overRows(width, height, [hue, rgba](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i) {
            const quint32 v = quint32(rgba[i]);
            hue[i] = RGB2HueByte((unsigned char)(v & 255), (unsigned char)((v >> 8) & 255),
                                 (unsigned char)((v >> 16) & 255));
        }
    });
}

void Gray2RGBA(unsigned char* gray, int* rgba, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int n = width * height;
    for (int i = 0; i < n; ++i) {
        const int g = gray[i];
        // Repeats the grey in bytes 0 to 2 and leaves byte 3 at 0: g = 2 gives 2 + 512 + 131072 =
        // 131586.
        rgba[i] = g + 256 * g + 65536 * g;
    }
}

void Gray2RGB(unsigned char* gray, int* rgba, int width, int height)
{
    Gray2RGBA(gray, rgba, width, height);
}

void Gray24To8(unsigned char* gray, unsigned char* src24, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int n = width * height;
    // Byte 0 of each pixel is taken as the grey without any weighting; bytes 1 and 2 are not
    // looked at.
    for (int i = 0; i < n; ++i)
        gray[i] = src24[3 * i];
}

void RGB2RGBA(unsigned char* dst32, unsigned char* src24, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int n = width * height;
    for (int i = 0; i < n; ++i) {
        // The outer bytes change places: (10, 20, 30) becomes (30, 20, 10, 0).
        dst32[4 * i] = src24[3 * i + 2];
        dst32[4 * i + 1] = src24[3 * i + 1];
        dst32[4 * i + 2] = src24[3 * i];
        dst32[4 * i + 3] = 0;
    }
}

// Planes are split by byte position, and GenRGBA() joins them in the same order, so the two
// together restore bytes 0 to 2 and set byte 3 to 0.
void ExtractRGBA(unsigned char* c0, unsigned char* c1, unsigned char* c2, unsigned char* src32, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int n = width * height;
    for (int i = 0; i < n; ++i) {
        c0[i] = src32[4 * i];
        c1[i] = src32[4 * i + 1];
        c2[i] = src32[4 * i + 2];
    }
}

void GenRGBA(unsigned char* c0, unsigned char* c1, unsigned char* c2, unsigned char* dst32, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int n = width * height;
    for (int i = 0; i < n; ++i) {
        dst32[4 * i] = c0[i];
        dst32[4 * i + 1] = c1[i];
        dst32[4 * i + 2] = c2[i];
        dst32[4 * i + 3] = 0;
    }
}

void BorderBayer2RGBA(const unsigned char* row, const unsigned char* otherRow, unsigned char* dst32, int width,
                      int startsWithGreen, int firstColourOrder)
{
    if (width <= 0 || !row || !dst32)
        return;
    // The one neighbour goes in as the upper row even for the top border; demosaicRow() adds both
    // neighbours alike, so the side makes no difference. Any order other than 0 is taken as 2.
    demosaicRow(otherRow, row, nullptr, dst32, width, startsWithGreen != 0, firstColourOrder == 0 ? 0 : 2);
}

void Bayer2RGBA(const unsigned char* mosaic, unsigned char* dst32, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t w = size_t(width);
    // Even rows: green first, byte-0 colour. Odd rows: byte-2 colour first.
    auto rowKind = [](int r, bool& startsGreen, int& colour) {
        startsGreen = (r % 2) == 0;
        colour = startsGreen ? 0 : 2;
    };
    bool g;
    int colour;
    rowKind(0, g, colour);
    BorderBayer2RGBA(mosaic, height > 1 ? mosaic + w : nullptr, dst32, width, g, colour);
    // Rows with a neighbour on both sides. Heights 1 and 2 have none and are covered by the border
    // calls.
    for (int r = 1; r < height - 1; ++r) {
        rowKind(r, g, colour);
        demosaicRow(mosaic + (r - 1) * w, mosaic + r * w, mosaic + (r + 1) * w, dst32 + 4 * r * w, width, g, colour);
    }
    // A one-row image is finished by the first call; going on would put the neighbour row in front
    // of the buffer.
    if (height > 1) {
        const int last = height - 1;
        rowKind(last, g, colour);
        BorderBayer2RGBA(mosaic + last * w, mosaic + (last - 1) * w, dst32 + 4 * last * w, width, g, colour);
    }
}

void yuv420sp2rgb(cv::Mat frame, unsigned char* dst)
{
    // NV21 keeps each chroma pair as V, then U; the result has red in byte 0.
    yuv420spConvert(frame, dst, cv::COLOR_YUV2RGB_NV21, 3);
}

void yuv420sp2rgba(cv::Mat frame, unsigned char* dst)
{
    yuv420spConvert(frame, dst, cv::COLOR_YUV2RGBA_NV21, 4);
}

void yuv420sp2gray(cv::Mat frame, unsigned char* dst)
{
    // This code takes the luma rows as they are, without using the chroma.
    yuv420spConvert(frame, dst, cv::COLOR_YUV2GRAY_420, 1);
}

bool YV12_to_Gray(unsigned char* src, unsigned char* dst, int width, int height, bool, bool flip)
{
    return yv12Convert(src, dst, width, height, flip, Yv12Out::Gray);
}

bool YV12_to_RGB24(unsigned char* src, unsigned char* dst, int width, int height, bool, bool flip)
{
    return yv12Convert(src, dst, width, height, flip, Yv12Out::Rgb24);
}

bool YV12_to_RGB32(unsigned char* src, unsigned char* dst, int width, int height, bool, bool flip)
{
    return yv12Convert(src, dst, width, height, flip, Yv12Out::Rgb32);
}

void MoveImage(cv::Mat src, cv::Mat& dst, int dx, int dy)
{
    // The destination is never allocated here; one that does not match is left as it was, without
    // a message.
    if (src.empty() || src.type() != CV_8UC1 || dst.size() != src.size() || dst.type() != src.type())
        return;
    // Shifting in place would read pixels already written.
    if (src.data == dst.data)
        src = src.clone();
    for (int y = 0; y < dst.rows; ++y) {
        unsigned char* out = dst.ptr<unsigned char>(y);
        // Works backwards from each destination pixel to its source: with dx = 3, column 5 reads
        // column 2 and columns 0 to 2 become 0.
        const int sy = y - dy;
        for (int x = 0; x < dst.cols; ++x) {
            const int sx = x - dx;
            out[x] = (sy >= 0 && sy < src.rows && sx >= 0 && sx < src.cols) ? src.ptr<unsigned char>(sy)[sx] : 0;
        }
    }
}

void TransformImage(cv::Mat src, cv::Mat& dst, cv::Point shift, cv::Point centre, double angle)
{
    if (src.empty()) {
        dst.release();
        return;
    }
    // The warp reads the source while it writes the destination: a source
    // that shares memory with a destination written in place is copied
    // first. Any other destination is written straight away.
    cv::Mat from = src;
    // With another size or type warpAffine allocates new memory for dst, so an overlap matters
    // only when both match.
    if (dst.size() == src.size() && dst.type() == src.type() && !dst.empty()) {
        const uchar* a0 = src.datastart;
        const uchar* a1 = src.dataend;
        const uchar* b0 = dst.datastart;
        const uchar* b1 = dst.dataend;
        // The bounds are those of the whole allocation, so two views of one parent image count as
        // overlapping even if their pixels never meet. That costs a copy but does not change the
        // result.
        if (a0 < b1 && b0 < a1)
            from = src.clone();
    }
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(float(centre.x), float(centre.y)), angle, 1.0);
    // The third column is the translation. Adding to it after the rotation is built keeps the
    // shift in destination axes, not turned with the picture.
    m.at<double>(0, 2) += shift.x;
    m.at<double>(1, 2) += shift.y;
    cv::warpAffine(from, dst, m, from.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

void Threshold(const cv::Mat&, const cv::Mat&, cv::Mat, int, int)
{
}

void GenRGB2Gray()
{
    QFile f(QStringLiteral("RGB2Gray.txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&f);
    for (int i = 0; i < 768; ++i) {
        out << gaRGB2Gray[i] << ',';
        // Sixteen weights to a line, which makes 48 lines.
        out << ((i % 16) == 15 ? '\n' : ' ');
    }
}

bool checkDevelop(QString text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    // Goes through all lines: a single "Received" line with a zero or unreadable count gives
    // false, and text without such a line gives true.
    for (const QString& line : lines) {
        // Empty parts are kept, so two spaces after the first word make the second word empty and
        // its count unreadable.
        const QStringList words = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (!words.contains(QLatin1String("Received")))
            continue;
        // A line without a second word counts as one whose count cannot be read.
        bool ok = false;
        const int n = words.size() > 1 ? words.at(1).toInt(&ok) : 0;
        if (!ok || n == 0)
            return false;
    }
    return true;
}
