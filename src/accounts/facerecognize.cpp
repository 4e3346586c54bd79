/*
 * Finds faces in a frame and turns each into a row of numbers that can be compared. face_recognize
 * claims one process-wide flag and runs recognize on a pool thread; recognize detects the faces
 * and calls describe for each, which needs the models loaded by init. The results leave by signals
 * before the flag is released. GetPSNR stands apart from this and measures how alike two pictures
 * are.
 */
#include "accounts/facerecognize.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <cmath>
#include <dlib/dnn.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>
#include <limits>
#include <mutex>
#include <opencv2/core.hpp>

#include "camsdk/controlclient.h"
#include "platform/syspaths.h"

namespace {

// The descriptor network that the trained model file fits: a ResNet over
// 150 x 150 RGB chips ending in 128 values.
template <template <int, template <typename> class, int, typename> class Block, int N, template <typename> class Bn,
          typename Sub>
using residual = dlib::add_prev1<Block<N, Bn, 1, dlib::tag1<Sub>>>;

// The main path halves the size with a stride of 2, while the shortcut goes back to tag1 and
// averages 2 x 2 pixels. Both branches then have matching sizes when add_prev2 adds them.
template <template <int, template <typename> class, int, typename> class Block, int N, template <typename> class Bn,
          typename Sub>
using residual_down =
    dlib::add_prev2<dlib::avg_pool<2, 2, 2, 2, dlib::skip1<dlib::tag2<Block<N, Bn, 2, dlib::tag1<Sub>>>>>>;

// Reads from the inside out: two 3 x 3 convolutions, of which only the first takes the stride.
template <int N, template <typename> class Bn, int Stride, typename Sub>
using block = Bn<dlib::con<N, 3, 3, 1, 1, dlib::relu<Bn<dlib::con<N, 3, 3, Stride, Stride, Sub>>>>>;

// affine stands where training would use batch normalisation: it applies fixed factors, so a
// result does not depend on other pictures.
template <int N, typename Sub> using ares = dlib::relu<residual<block, N, dlib::affine, Sub>>;
template <int N, typename Sub> using ares_down = dlib::relu<residual_down<block, N, dlib::affine, Sub>>;

// Data runs from alevel4 with 32 filters up to alevel0 with 256. The whole nesting is part of the
// type, and a model file saved from another nesting does not load into it.
template <typename Sub> using alevel0 = ares_down<256, Sub>;
template <typename Sub> using alevel1 = ares<256, ares<256, ares_down<256, Sub>>>;
template <typename Sub> using alevel2 = ares<128, ares<128, ares_down<128, Sub>>>;
template <typename Sub> using alevel3 = ares<64, ares<64, ares<64, ares_down<64, Sub>>>>;
template <typename Sub> using alevel4 = ares<32, ares<32, ares<32, Sub>>>;

using DescriptorNet = dlib::loss_metric<dlib::fc_no_bias<
    128, dlib::avg_pool_everything<alevel0<alevel1<alevel2<alevel3<alevel4<dlib::max_pool<
             3, 3, 2, 2, dlib::relu<dlib::affine<dlib::con<32, 7, 7, 2, 2, dlib::input_rgb_image_sized<150>>>>>>>>>>>>>;

// Must equal the size in input_rgb_image_sized above, as the network accepts no other chip size.
constexpr unsigned long kChipSize = 150;
constexpr double kChipPadding = 0.25;

// Atomic because the flag is set on the caller's thread and cleared on a pool thread; static so
// that all engines share it.
std::atomic<bool>& busyFlag()
{
    static std::atomic<bool> isWork{false};
    return isWork;
}

} // namespace

// recognize() is const and still fills in the detector: the constness of the unique_ptr does not
// extend to what it points to.
struct FaceRecognize::Models
{
    // Decoding the built-in detector costs far more than the rest of the
    // start: it is loaded by the first pass that needs it.
    std::once_flag detectorLoad;
    dlib::frontal_face_detector detector;
    dlib::shape_predictor shapePredictor;
    DescriptorNet descriptorNet;
    // Speaks for the landmark model and the network together, not for the detector.
    bool loaded = false;
};

FaceRecognize::FaceRecognize(QObject* parent) : QObject(parent), mModels(std::make_unique<Models>())
{
    // A queued connection looks argument types up by name, so the names are spelled as in the
    // signals.
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<QVector<QRect>>("QVector<QRect>");
}

FaceRecognize::~FaceRecognize()
{
    // A running pass uses this object and its models, so they must not go before it ends.
    mPass.waitForFinished();
}

QString FaceRecognize::shapePredictorPath()
{
    return SysPaths::map(QStringLiteral("/root/bin-AOI/shape_predictor_68_face_landmarks.dat"));
}

QString FaceRecognize::descriptorNetPath()
{
    return SysPaths::map(QStringLiteral("/root/bin-AOI/dlib_face_recognition_resnet_model_v1.dat"));
}

void FaceRecognize::init()
{
    // Cleared first, so that every early way out leaves recognition off, even after an earlier
    // successful call.
    mModels->loaded = false;
    const QString shapePath = shapePredictorPath();
    const QString netPath = descriptorNetPath();
    const bool haveShapes = QFileInfo(shapePath).isFile();
    const bool haveNet = QFileInfo(netPath).isFile();
    if (!haveShapes || !haveNet) {
        // Faces are still found, but none can be recognised.
        QStringList missing;
        if (!haveShapes)
            missing << shapePath;
        if (!haveNet)
            missing << netPath;
        qWarning().noquote() << "face models missing, face recognition is off: expected" << shapePath << "and"
                             << netPath << "; missing:" << missing.join(QStringLiteral(", "));
        return;
    }
    // Follows the file being read, so that the warning below names the right one.
    QString reading = shapePath;
    try {
        // Both models are read into locals and moved over only when both are complete; a damaged
        // second file never leaves a new first one in use.
        dlib::shape_predictor shape;
        dlib::deserialize(QFile::encodeName(shapePath).toStdString()) >> shape;
        reading = netPath;
        DescriptorNet net;
        dlib::deserialize(QFile::encodeName(netPath).toStdString()) >> net;
        mModels->shapePredictor = std::move(shape);
        mModels->descriptorNet = std::move(net);
        mModels->loaded = true;
    } catch (const std::exception& e) {
        // A damaged model counts as missing: detection goes on without it.
        qWarning().noquote() << "face model" << reading << "cannot be read, face recognition is off:" << e.what();
        mModels->shapePredictor = dlib::shape_predictor();
        mModels->descriptorNet = DescriptorNet();
    }
}

bool FaceRecognize::modelsLoaded() const
{
    return mModels->loaded;
}

FaceResult FaceRecognize::recognize(const cv::Mat& bgr) const
{
    FaceResult result;
    if (bgr.empty() || bgr.type() != CV_8UC3)
        return result;
    const dlib::cv_image<dlib::bgr_pixel> view(bgr);
    // Safe to reach from several threads at once: one loads, the others wait. If loading throws,
    // the flag stays unset and the next pass tries again.
    std::call_once(mModels->detectorLoad, [this] { mModels->detector = dlib::get_frontal_face_detector(); });
    // The models keep working buffers: the busy flag keeps passes apart.
    const std::vector<dlib::rectangle> rects = mModels->detector(view, 0.0);
    for (const dlib::rectangle& r : rects) {
        // Both rectangle types count the right edge as inside, so nothing is lost here: left 10
        // and right 109 give width 100, and QRect::right() is 109 again in describe().
        const QRect face(int(r.left()), int(r.top()), int(r.width()), int(r.height()));
        result.faces.append(face);
        // With two faces the list holds 256 values, and those of the second face start at index
        // 128. Without models describe() adds nothing.
        result.descriptors += describe(bgr, face);
    }
    return result;
}

QVector<double> FaceRecognize::describe(const cv::Mat& bgr, const QRect& face) const
{
    QVector<double> values;
    if (!mModels->loaded || bgr.empty() || bgr.type() != CV_8UC3)
        return values;
    const dlib::cv_image<dlib::bgr_pixel> view(bgr);
    const dlib::rectangle r(face.left(), face.top(), face.right(), face.bottom());
    const dlib::full_object_detection shape = mModels->shapePredictor(view, r);
    dlib::matrix<dlib::rgb_pixel> chip;
    // The landmarks decide position, size and rotation of the cut, so that a tilted face reaches
    // the network upright.
    dlib::extract_image_chip(view, dlib::get_face_chip_details(shape, kChipSize, kChipPadding), chip);
    const dlib::matrix<float, 0, 1> d = mModels->descriptorNet(chip);
    values.reserve(int(d.size()));
    for (long i = 0; i < d.size(); ++i)
        values.append(double(d(i)));
    return values;
}

bool FaceRecognize::isBusy()
{
    return busyFlag().load();
}

void FaceRecognize::face_recognize(cv::Mat image)
{
    bool expected = false;
    // Test and set are one step; with a separate load and store two callers could both start a
    // pass.
    if (!busyFlag().compare_exchange_strong(expected, true))
        return;
    // Capturing the Mat copies its header, not its pixels, so the sender must not write to that
    // buffer until the pass is over.
    mPass = QtConcurrent::run(QThreadPool::globalInstance(), [this, image]() {
        FaceResult result;
        try {
            result = recognize(image);
        } catch (const std::exception& e) {
            // A pass that fails counts as one without a face; the flag is
            // cleared all the same, or no frame would ever be looked at again.
            qWarning().noquote() << "face recognition failed:" << e.what();
            result = FaceResult();
        }
        if (result.faces.isEmpty())
            qDebug() << "not find face, match fail";
        // The flag is still set during both signals: a slot connected directly runs on the pool
        // thread and sees isBusy() as true.
        emit sigRecognizeData(result.descriptors, result.faces, image);
        if (!result.faces.isEmpty())
            emit sigFacePosition(result.faces);
        busyFlag().store(false);
    });
}

bool FaceRecognize::writeUntrainedNetwork(const QString& path)
{
    try {
        DescriptorNet net;
        // One pass sets the layers up, so the file holds real (random) weights.
        dlib::matrix<dlib::rgb_pixel> chip(kChipSize, kChipSize);
        // Rows and columns run from 0 to 149 and so fit into an unsigned char.
        for (long r = 0; r < chip.nr(); ++r)
            for (long c = 0; c < chip.nc(); ++c)
                chip(r, c) = dlib::rgb_pixel(static_cast<unsigned char>(r), static_cast<unsigned char>(c), 128);
        net(chip);
        dlib::serialize(QFile::encodeName(path).toStdString()) << net;
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "cannot write" << path << ":" << e.what();
        return false;
    }
}

double GetPSNR(const cv::Mat& a, const cv::Mat& b)
{
    if (a.empty() || a.size() != b.size() || a.type() != b.type())
        return 0.0;
    cv::Mat d;
    cv::absdiff(a, b, d);
    // Squares need more room than 8 bits: a difference of 20 already gives 400, which would be cut
    // to 255.
    d.convertTo(d, CV_32F);
    d = d.mul(d);
    const cv::Scalar s = cv::sum(d);
    const double sse = s.val[0] + s.val[1] + s.val[2];
    // Equal pictures would lead to a division by zero below.
    if (sse <= 1e-10)
        return std::numeric_limits<double>::infinity();
    const double mse = sse / double(a.channels() * a.total());
    // If every channel value differs by 10, the mean square is 100 and the result is 10 *
    // log10(650.25), about 28.1 dB. Larger differences give smaller values.
    return 10.0 * std::log10(65025.0 / mse);
}
