// mm_facebench: times one face recognition pass on a 640 x 480 colour frame:
// detection over the whole frame, then landmarks, chip and descriptor of one
// face. The landmark model is taken from --shapes (default: the one the
// system's dlib data package installs); the descriptor network is one of
// the installed type with untrained weights, which computes as fast as the
// trained one.
//
//   mm_facebench [--runs N] [--shapes FILE] [--help]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <opencv2/core.hpp>
#include <vector>

#include "accounts/facerecognize.h"
#include "platform/syspaths.h"

namespace {

const char* const kUsage = "usage: mm_facebench [--runs N] [--shapes FILE] [--help]\n"
                           "  --runs N        passes to time (default 10)\n"
                           "  --shapes FILE   68-landmark model (default "
                           "/usr/share/dlib/shape_predictor_68_face_landmarks.dat)\n"
                           "  --help          print this and exit\n";

// Takes the samples by value, so sorting leaves the caller's vector in run order. The vector must
// not be empty, because the mean divides by its size and the best time is its first element. With
// an even count the median is the upper of the two middle values: for 10 runs it is index 5, the
// sixth smallest.
void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::printf("%-10s median %8.1f ms  mean %8.1f ms  best %8.1f ms\n", what, ms[ms.size() / 2], mean, ms.front());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 10;
    QString shapes = QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, and the lower bound turns that, 0 or a
            // negative count into one pass, so report() gets at least one sample.
            runs = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (std::strcmp(argv[i], "--shapes") == 0 && i + 1 < argc) {
            shapes = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Checked before linking, because a symbolic link can be created even when its target does not
    // exist.
    if (!QFileInfo(shapes).isFile()) {
        std::fprintf(stderr, "no landmark model at %s\n", qPrintable(shapes));
        return 1;
    }
    // Holds the model files for this run; the directory is deleted when main returns, on the error
    // paths too.
    QTemporaryDir root;
    SysPaths::setRoot(root.path());
    QDir().mkpath(QFileInfo(FaceRecognize::descriptorNetPath()).path());
    if (!QFile::link(shapes, FaceRecognize::shapePredictorPath()) ||
        !FaceRecognize::writeUntrainedNetwork(FaceRecognize::descriptorNetPath())) {
        std::fputs("cannot set the models up\n", stderr);
        return 1;
    }
    FaceRecognize engine;
    engine.init();
    if (!engine.modelsLoaded()) {
        std::fputs("the models did not load\n", stderr);
        return 1;
    }
    cv::Mat frame(480, 640, CV_8UC3);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(255));
    // A fixed face box, x 240 to 399 and y 160 to 319, well inside the frame. The describe step
    // therefore does not depend on detection finding anything in the random pixels.
    const QRect face(240, 160, 160, 160);

    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::vector<double> detectMs, describeMs, passMs;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clock::now();
        const FaceResult found = engine.recognize(frame);
        // Ends the detection time and starts the description time, so in each run the two add up
        // to the pass.
        const auto t1 = clock::now();
        const QVector<double> d = engine.describe(frame, face);
        const auto t2 = clock::now();
        // A descriptor of the wrong length ends the benchmark before its times are stored, so a
        // failed pass cannot distort the figures.
        if (d.size() != FaceRecognize::kDescriptorSize) {
            std::fputs("no descriptor\n", stderr);
            return 1;
        }
        (void)found;
        detectMs.push_back(ms(t0, t1));
        describeMs.push_back(ms(t1, t2));
        passMs.push_back(ms(t0, t2));
    }
    report("detect", detectMs);
    report("describe", describeMs);
    // The median of the whole passes need not equal the sum of the two medians above, since each
    // list is sorted on its own.
    report("pass", passMs);
    return 0;
}
