/*
 * Finds a taught grey pattern in an image at any angle within a range, by normalised correlation
 * from coarse to fine. CreateShape must succeed first: it stores thinned, normalised pattern
 * points for each pyramid level, and ready-turned pattern images for the smallest level. Find
 * builds the same pyramid of the image, matches the turned images at the top, then lets refine
 * follow the best hit down to full size with the point lists. Find, refine and score share the
 * image pyramid and one cached turned point set, so an object serves one search at a time.
 */
#include "vision/matchers/findshape.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

const int kMinSide = 10;   // smallest pattern side on any level
const int kMinPoints = 16; // fewer edge points: take every mask pixel

double rad(double deg)
{
    return deg * CV_PI / 180.0;
}

// Linear part of the turn that getRotationMatrix2D builds for `deg`.
inline cv::Point2f turn(cv::Point2f o, double c, double s)
{
    // With y growing downwards a positive angle turns counter-clockwise: at 90 degrees (10, 0)
    // becomes (0, -10), straight up.
    return cv::Point2f(float(c * o.x + s * o.y), float(-s * o.x + c * o.y));
}

inline float sampleBilinear(const cv::Mat& img, float x, float y)
{
    const float maxX = float(img.cols - 1);
    const float maxY = float(img.rows - 1);
    // Positions outside the image read the nearest border pixel, which matches the replicated
    // border of the coarse search.
    x = std::min(std::max(x, 0.0f), maxX);
    y = std::min(std::max(y, 0.0f), maxY);
    const int x0 = int(x);
    const int y0 = int(y);
    const int x1 = std::min(x0 + 1, img.cols - 1);
    const int y1 = std::min(y0 + 1, img.rows - 1);
    const float fx = x - float(x0);
    const float fy = y - float(y0);
    const uchar* r0 = img.ptr<uchar>(y0);
    const uchar* r1 = img.ptr<uchar>(y1);
    const float a = r0[x0] + fx * (r0[x1] - r0[x0]);
    const float b = r1[x0] + fx * (r1[x1] - r1[x0]);
    return a + fy * (b - a);
}

// Vertex of the parabola through (-1, l), (0, m), (1, r); 0 when flat.
double parabola(double l, double m, double r)
{
    const double d = l - 2.0 * m + r;
    // Without a downward bend there is no peak to interpolate, so the position stays on the grid.
    if (d >= 0.0)
        return 0.0;
    // For 0.80, 0.90, 0.86 the bend is -0.14 and the vertex lies at 0.5 * -0.06 / -0.14 = 0.21,
    // towards the higher neighbour.
    const double v = 0.5 * (l - r) / d;
    return std::min(0.5, std::max(-0.5, v));
}

} // namespace

bool FindShape::CreateShape(const cv::Mat& pattern, double minScore, int, int angleRange, int centerX, int centerY,
                            bool, int threshold, cv::Mat mask, int accuracy, int levels)
{
    // The previous shape is dropped at once and the flag is set again at the very end, so after
    // any failure Find refuses to run.
    mValid = false;
    mLevels.clear();
    mTurned.clear();
    if (pattern.empty() || pattern.type() != CV_8UC1 || pattern.cols < 2 || pattern.rows < 2)
        return false;

    // Accepts a fraction or a percentage: 0.6 and 60 both mean 0.6, while exactly 1 means a full
    // match. Zero or less falls back to 0.5.
    mMinScore = minScore <= 0.0 ? 0.5 : (minScore > 1.0 ? minScore / 100.0 : minScore);
    mRange = std::min(180, std::max(0, angleRange));
    mCenter = cv::Point(centerX, centerY);
    mAccuracy = std::min(10, std::max(0, accuracy));
    // A threshold outside 1 to 254 turns edge selection off; the points then come from the whole
    // mask.
    const int edge = (threshold >= 1 && threshold <= 254) ? threshold : -1;
    mThreshold = edge > 0 ? edge : 255;

    cv::Mat pmask;
    // A mask of another size or type is ignored and the whole pattern counts.
    if (!mask.empty() && mask.size() == pattern.size() && mask.type() == CV_8UC1)
        cv::compare(mask, 0, pmask, cv::CMP_NE);
    else
        pmask = cv::Mat(pattern.size(), CV_8UC1, cv::Scalar(255));
    const bool fullMask = cv::countNonZero(pmask) == pmask.rows * pmask.cols;

    int wanted = std::min(10, std::max(1, levels));
    int count = 1;
    // A shorter side of 100 px allows four levels, as 100 >> 3 is 12 but 100 >> 4 is 6, below the
    // minimum.
    while (count < wanted && std::min(pattern.cols, pattern.rows) >> count >= kMinSide)
        ++count;

    // The point the pattern turns about. It is divided by the level's scale, so offsets on each
    // level refer to the same spot, and the positions in Find are positions of this point.
    const cv::Point2f c0(float(pattern.cols / 2), float(pattern.rows / 2));
    const int cap = 256 * (1 + mAccuracy);
    cv::Mat img = pattern, msk = pmask;
    std::vector<cv::Mat> images, masks;
    for (int l = 0; l < count; ++l) {
        if (l > 0) {
            cv::Mat di, dm;
            cv::pyrDown(img, di);
            cv::pyrDown(msk, dm);
            cv::compare(dm, 250, dm, cv::CMP_GE); // only pixels wholly inside the mask
            img = di;
            msk = dm;
        }
        images.push_back(img);
        masks.push_back(msk);

        const float scale = float(1 << l);
        const cv::Point2f c(c0.x / scale, c0.y / scale);
        // The pattern points: the edge pixels of the mask, or every mask
        // pixel when there are too few edges. `chosen` holds 255 at each
        // candidate; the candidates are counted, not collected.
        cv::Mat chosen;
        size_t n = 0;
        if (edge > 0) {
            cv::Mat gx, gy, mag;
            cv::Sobel(img, gx, CV_16S, 1, 0);
            cv::Sobel(img, gy, CV_16S, 0, 1);
            // A straight step of 40 grey levels gives a Sobel value of 160, so a quarter of it
            // puts the threshold in grey levels.
            cv::convertScaleAbs(gx, gx, 0.25);
            cv::convertScaleAbs(gy, gy, 0.25);
            cv::add(gx, gy, mag);
            cv::compare(mag, edge, chosen, cv::CMP_GE);
            cv::bitwise_and(chosen, msk, chosen);
            n = size_t(cv::countNonZero(chosen));
        }
        // Also taken when edge selection is off, since n is still 0 then.
        if (int(n) < kMinPoints) {
            chosen = msk;
            n = size_t(cv::countNonZero(chosen));
        }
        if (int(n) < 4)
            return false;
        // Evenly thinned, in raster order (deterministic): candidate number
        // i * n / keep for i = 0 .. keep - 1.
        Level lev;
        const size_t keep = std::min(n, size_t(cap));
        std::vector<cv::Point> pts;
        pts.reserve(keep);
        {
            size_t seen = 0, next = 0;
            for (int y = 0; y < chosen.rows && pts.size() < keep; ++y) {
                const uchar* row = chosen.ptr<uchar>(y);
                for (int x = 0; x < chosen.cols; ++x) {
                    if (!row[x])
                        continue;
                    if (seen == next) {
                        pts.emplace_back(x, y);
                        if (pts.size() == keep)
                            break;
                        // With n = 1000 and keep = 256 the picks are candidates 0, 3, 7, 11 and so
                        // on. Because n is at least keep, the target grows by one or more each
                        // time and the scan cannot run past it.
                        next = pts.size() * n / keep;
                    }
                    ++seen;
                }
            }
        }
        double sum = 0.0;
        // Starting at 1 keeps the division for the angle step below defined.
        float radius = 1.0f;
        for (size_t i = 0; i < keep; ++i) {
            const cv::Point p = pts[i];
            const cv::Point2f o(float(p.x) - c.x, float(p.y) - c.y);
            lev.offsets.push_back(o);
            lev.values.push_back(float(img.at<uchar>(p)));
            sum += img.at<uchar>(p);
            radius = std::max(radius, std::sqrt(o.x * o.x + o.y * o.y));
        }
        // The values are shifted to mean 0 and scaled to length 1, so score needs no pattern
        // statistics, just the image's own.
        const float mean = float(sum / double(keep));
        double norm = 0.0;
        for (float& v : lev.values) {
            v -= mean;
            norm += double(v) * v;
        }
        if (norm < 1e-6 * double(keep) + 1.0)
            return false; // flat pattern: nothing to find
        const float inv = float(1.0 / std::sqrt(norm));
        for (float& v : lev.values)
            v *= inv;
        // The turn that moves the outermost point by about 1.5 px: at radius 50 it is 1.72
        // degrees. Larger patterns get finer steps.
        lev.step = std::atan(1.5 / radius) * 180.0 / CV_PI;
        mLevels.push_back(std::move(lev));
    }

    // Top level: the turned patterns of the coarse angle set.
    const int top = count - 1;
    const double step = mLevels[size_t(top)].step;
    // Rounding the count up and dividing again makes the grid end exactly on the limits: range 30
    // with step 1.72 gives k = 18, a step of 1.67 and 37 patterns. Range 0 leaves the unturned
    // pattern alone.
    const int k = mRange > 0.0 ? int(std::ceil(mRange / step)) : 0;
    mCoarseStep = k > 0 ? mRange / k : 0.0;
    const cv::Mat& ti = images[size_t(top)];
    const cv::Mat& tm = masks[size_t(top)];
    const cv::Point2f tc(c0.x / float(1 << top), c0.y / float(1 << top));
    int padW = 0, padH = 0;
    for (int i = -k; i <= k; ++i) {
        Turned t;
        t.angle = i * mCoarseStep;
        cv::Mat m = cv::getRotationMatrix2D(tc, t.angle, 1.0);
        const cv::Point2f corners[4] = {
            {0, 0}, {float(ti.cols), 0}, {0, float(ti.rows)}, {float(ti.cols), float(ti.rows)}};
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const cv::Point2f& p : corners) {
            const float x = float(m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2));
            const float y = float(m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2));
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
        // Shifts the turned pattern so that no corner falls at a negative coordinate; the same
        // shift goes into the stored centre, which has to stay on the turning point.
        const double ox = -std::floor(minX), oy = -std::floor(minY);
        m.at<double>(0, 2) += ox;
        m.at<double>(1, 2) += oy;
        const cv::Size size(int(std::ceil(maxX + ox)), int(std::ceil(maxY + oy)));
        cv::warpAffine(ti, t.image, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::warpAffine(tm, t.mask, m, size, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
        t.centre = cv::Point2f(float(tc.x + ox), float(tc.y + oy));
        if (fullMask) {
            const double a = std::fabs(rad(t.angle));
            const double cs = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
            const double W = ti.cols, H = ti.rows;
            // Largest upright rectangle of the pattern's proportions that fits inside the turned
            // pattern, less 2 percent. A square of 100 at 45 degrees gives 0.98 / 1.414 = 0.69, so
            // 69 px. It holds no filled corners and can be matched without a mask.
            const double f = 0.98 * std::min(W / (W * cs + H * sn), H / (W * sn + H * cs));
            const int iw = int(W * f), ih = int(H * f);
            if (iw >= 4 && ih >= 4) {
                const cv::Rect r(int(std::lround(t.centre.x - iw / 2.0)), int(std::lround(t.centre.y - ih / 2.0)), iw,
                                 ih);
                // If the rectangle would leave the turned image, inner stays empty and Find uses
                // the full image with its mask.
                if ((r & cv::Rect(0, 0, size.width, size.height)) == r) {
                    t.inner = t.image(r).clone();
                    t.innerCentre = t.centre - cv::Point2f(float(r.x), float(r.y));
                }
            }
        }
        padW = std::max(padW, size.width);
        padH = std::max(padH, size.height);
        mTurned.push_back(std::move(t));
    }
    // The largest turned width and height, from which Find sizes its border.
    mPadding = cv::Size(padW, padH);
    mValid = true;
    return true;
}

// Turns a level's points once and stores, for each, the address offset and the four bilinear
// weights. The offsets depend on the row length of the current image, so the result is good just
// for the pyramid it was made from.
void FindShape::prepare(int level, double angle, Sampling& out) const
{
    const Level& lev = mLevels[size_t(level)];
    const cv::Mat& img = mPyr[size_t(level)];
    const double c = std::cos(rad(angle)), s = std::sin(rad(angle));
    const size_t n = lev.offsets.size();
    out.angle = angle;
    out.level = level;
    out.turned.resize(n);
    out.taps.resize(n);
    out.minX = out.minY = INT_MAX;
    out.maxX = out.maxY = INT_MIN;
    const int step = int(img.step1());
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2f t = turn(lev.offsets[i], c, s);
        out.turned[i] = t;
        // Floor, not a cast, because offsets are often negative: -2.3 must give cell -3 and
        // fraction 0.7 for the weights to stay within 0 to 1.
        const int dx = int(std::floor(t.x)), dy = int(std::floor(t.y));
        const float fx = t.x - float(dx), fy = t.y - float(dy);
        Sampling::Tap& tap = out.taps[i];
        // Relative to the pixel under the pattern centre: 3 rows up and 2 columns right in rows of
        // 640 is -1918.
        tap.at = dy * step + dx;
        tap.w00 = (1.0f - fx) * (1.0f - fy);
        tap.w01 = fx * (1.0f - fy);
        tap.w10 = (1.0f - fx) * fy;
        tap.w11 = fx * fy;
        tap.value = lev.values[i];
        out.minX = std::min(out.minX, dx);
        out.maxX = std::max(out.maxX, dx);
        out.minY = std::min(out.minY, dy);
        out.maxY = std::max(out.maxY, dy);
    }
}

// Correlation of the turned pattern with the image around pos, from about -1 to 1. The sampling
// must have been prepared for the current pyramid, as its level also selects the image.
double FindShape::score(cv::Point2f pos, const Sampling& sp) const
{
    const Level& lev = mLevels[size_t(sp.level)];
    const cv::Mat& img = mPyr[size_t(sp.level)];
    double sv = 0.0, svv = 0.0, smv = 0.0;
    const size_t n = lev.offsets.size();
    const int px = int(pos.x), py = int(pos.y);
    // The stored weights hold the fractions of the offsets alone, so they apply just when pos
    // itself is whole. Fractional positions and those near the border take the slower, clamped
    // path.
    const bool whole = float(px) == pos.x && float(py) == pos.y;
    if (whole && px + sp.minX >= 0 && px + sp.maxX + 1 < img.cols && py + sp.minY >= 0 && py + sp.maxY + 1 < img.rows) {
        // Every point and its right and lower neighbours lie inside.
        const uchar* base = img.ptr<uchar>(py) + px;
        const size_t step = img.step1();
        const Sampling::Tap* taps = sp.taps.data();
        // Four partial sums, so that the additions do not wait on each other.
        double s1[4] = {}, s2[4] = {}, s3[4] = {};
        const auto sample = [base, step](const Sampling::Tap& t) {
            const uchar* r0 = base + t.at;
            const uchar* r1 = r0 + step;
            return double(t.w00 * r0[0] + t.w01 * r0[1] + t.w10 * r1[0] + t.w11 * r1[1]);
        };
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            for (int j = 0; j < 4; ++j) {
                const double v = sample(taps[i + j]);
                s1[j] += v;
                s2[j] += v * v;
                s3[j] += taps[i + j].value * v;
            }
        }
        for (; i < n; ++i) {
            const double v = sample(taps[i]);
            s1[0] += v;
            s2[0] += v * v;
            s3[0] += taps[i].value * v;
        }
        sv = (s1[0] + s1[1]) + (s1[2] + s1[3]);
        svv = (s2[0] + s2[1]) + (s2[2] + s2[3]);
        smv = (s3[0] + s3[1]) + (s3[2] + s3[3]);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const cv::Point2f p = pos + sp.turned[i];
            const double v = sampleBilinear(img, p.x, p.y);
            sv += v;
            svv += v * v;
            smv += lev.values[i] * v;
        }
    }
    // Brightness and contrast of the image drop out here: subtracting the mean part and dividing
    // by the root leaves the normalised correlation. An image patch without contrast scores 0
    // instead of dividing by zero.
    const double var = svv - sv * sv / double(n);
    if (var <= 1e-9)
        return 0.0;
    return smv / std::sqrt(var);
}

double FindShape::score(int level, cv::Point2f pos, double angle)
{
    Sampling& sp = mSampling;
    // Exact comparison of the angle is enough, as a miss merely costs another prepare.
    if (sp.level != level || sp.angle != angle || sp.turned.empty())
        prepare(level, angle, sp);
    return score(pos, sp);
}

// Tries three angles on a square of positions around the start and returns the best through its
// reference arguments. Radius 1 costs up to 27 scores, radius 2 up to 75. The value passed in best
// is overwritten, not compared, since scores of different levels do not compare.
void FindShape::refine(int level, cv::Point2f& pos, double& angle, double& best, double dAngle, int radius)
{
    const cv::Point2f start = pos;
    const double a0 = angle;
    double bestScore = -2.0;
    cv::Point2f bestPos = pos;
    double bestAngle = angle;
    // The starting angle comes first, so on a tie the unchanged angle wins over its neighbours.
    const double angles[3] = {a0, a0 - dAngle, a0 + dAngle};
    for (int ai = 0; ai < 3; ++ai) {
        const double a = angles[ai];
        // Skips neighbours outside the taught range, and both when the step is 0; the tolerance
        // keeps the limits themselves in.
        if (ai > 0 && (dAngle <= 0.0 || a < -mRange - 1e-9 || a > mRange + 1e-9))
            continue;
        // The pattern is turned once per angle, not once per position.
        Sampling& sp = mSampling;
        if (sp.level != level || sp.angle != a || sp.turned.empty())
            prepare(level, a, sp);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const cv::Point2f p(start.x + float(dx), start.y + float(dy));
                const double sc = score(p, sp);
                if (sc > bestScore + 1e-12) {
                    bestScore = sc;
                    bestPos = p;
                    bestAngle = a;
                }
            }
    }
    pos = bestPos;
    angle = bestAngle;
    best = bestScore;
}

bool FindShape::Find(cv::Mat& image, int, int* x, int* y, double* scoreOut, double* angleOut)
{
    if (!mValid || image.empty() || image.type() != CV_8UC1)
        return false;
    cv::Size whole;
    cv::Point corner;
    // When the image is a region of a larger one, this gives its offset there, and the found
    // position is later moved into the coordinates of the whole.
    image.locateROI(whole, corner);

    const int top = int(mLevels.size()) - 1;
    mPyr.resize(mLevels.size());
    // Shares the caller's pixels rather than copying them.
    mPyr[0] = image;
    mSampling.level = -1; // made for the images of an earlier call
    for (int l = 1; l <= top; ++l)
        cv::pyrDown(mPyr[size_t(l - 1)], mPyr[size_t(l)]);

    // Top level: every position, the coarse angles.
    const cv::Mat& win = mPyr[size_t(top)];
    // Half the largest turned pattern plus one, so the pattern centre can reach the window's edge
    // and a partly visible pattern still gets a score.
    const int padX = mPadding.width / 2 + 1, padY = mPadding.height / 2 + 1;
    cv::copyMakeBorder(win, mPadded, padY, padY, padX, padX, cv::BORDER_REPLICATE);
    double best = -2.0;
    cv::Point2f pos;
    double angle = 0.0;
    for (const Turned& t : mTurned) {
        if (t.image.cols > mPadded.cols || t.image.rows > mPadded.rows)
            continue;
        const bool inner = !t.inner.empty();
        if (inner)
            cv::matchTemplate(mPadded, t.inner, mResult, cv::TM_CCOEFF_NORMED);
        else
            cv::matchTemplate(mPadded, t.image, mResult, cv::TM_CCOEFF_NORMED, t.mask);
        // A NaN from a window without contrast would upset the search for the maximum; -1 can
        // never win over a real match.
        cv::patchNaNs(mResult, -1.0);
        double mx;
        cv::Point loc;
        cv::minMaxLoc(mResult, nullptr, &mx, nullptr, &loc);
        if (mx > best + 1e-9) {
            best = mx;
            angle = t.angle;
            const cv::Point2f c = inner ? t.innerCentre : t.centre;
            // matchTemplate reports the upper left corner, so the pattern centre is added and the
            // border taken off: 30 + 12 - 15 = 27.
            pos = cv::Point2f(float(loc.x) + c.x - float(padX), float(loc.y) + c.y - float(padY));
        }
    }
    // Still at its starting value when no turned pattern fitted into the padded window.
    if (best < -1.0)
        return false;

    // Refinement: the angle grid halves at every step, positions move by
    // up to 2 px after a level change and 1 px within a level.
    double dAngle = mCoarseStep / 2.0;
    // Whole positions let score use its stored weights; doubling and whole-pixel moves keep them
    // whole on the way down.
    pos = cv::Point2f(std::round(pos.x), std::round(pos.y));
    refine(top, pos, angle, best, dAngle, 1);
    for (int l = top - 1; l >= 0; --l) {
        // pyrDown keeps the even pixels, so pixel x of a level is pixel 2x of the next larger one.
        pos *= 2.0f;
        dAngle /= 2.0;
        refine(l, pos, angle, best, dAngle, 2);
    }
    const double fine = mLevels[0].step / 4.0;
    // Two to five more halvings depending on the accuracy, ending early once the step moves the
    // outermost point by less than about 0.4 px. With a range of 0 the step is 0 and the loop does
    // not run.
    for (int i = 0; i < 2 + mAccuracy / 3 && dAngle > fine; ++i) {
        dAngle /= 2.0;
        refine(0, pos, angle, best, dAngle, 1);
    }

    // Fits parabolas through the best score and its neighbours for a position between pixels and
    // an angle between grid steps. The score itself is not measured again, so best stays that of
    // the grid point.
    if (mAccuracy > 0) {
        const double sx =
            parabola(score(0, pos - cv::Point2f(1, 0), angle), best, score(0, pos + cv::Point2f(1, 0), angle));
        const double sy =
            parabola(score(0, pos - cv::Point2f(0, 1), angle), best, score(0, pos + cv::Point2f(0, 1), angle));
        double sa = 0.0;
        // Both neighbouring angles must lie in the range, otherwise the angle stays on the grid.
        if (dAngle > 0.0 && angle - dAngle >= -mRange && angle + dAngle <= mRange)
            sa = parabola(score(0, pos, angle - dAngle), best, score(0, pos, angle + dAngle));
        pos += cv::Point2f(float(sx), float(sy));
        angle += sa * dAngle;
    }

    // Compared as a fraction. On failure none of the output arguments has been written.
    if (best < mMinScore)
        return false;

    // Frame position of the found centre, and the move that brings it back:
    // turn by -angle about the taught centre, then shift by -R(-angle)(F - C).
    const cv::Point2f f(pos.x + float(corner.x), pos.y + float(corner.y));
    const cv::Point2f d(f.x - float(mCenter.x), f.y - float(mCenter.y));
    const double c = std::cos(rad(-angle)), s = std::sin(rad(-angle));
    // For an unturned hit at (103, 98) with the taught centre at (100, 100), d is (3, -2) and the
    // move becomes (-3, 2), before the corner is added.
    const cv::Point2f back = turn(d, c, s);
    if (x)
        *x = corner.x + int(std::lround(-back.x));
    if (y)
        *y = corner.y + int(std::lround(-back.y));
    if (scoreOut)
        *scoreOut = best * 100.0;
    // Reported as the turn that brings the image back, hence the sign; the test avoids returning a
    // negative zero.
    if (angleOut)
        *angleOut = angle == 0.0 ? 0.0 : -angle;
    return true;
}
