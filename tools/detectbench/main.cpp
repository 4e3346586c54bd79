// mm_detectbench: times the detection engine on generated frames, and
// what the region models cost.
//
//   mm_detectbench [--threads N] [--runs N] [--breakdown] [--reaction [--load N]] [--help]
//
// --reaction times the moulding cycle instead: from the IO board simulator
// raising the mold-open input to the board receiving the clamp cut, and to
// the permit after an OK, delay 0.1 s, one region per camera, 1 and 8
// cameras, 100 cycles each (median, 95th percentile and worst); --load N
// keeps N threads spinning beside the program meanwhile.
//
// --breakdown also times the grey run per detection type (the regions of
// the other types turned into angle corrections, which cost nothing).
//
// Measures the resident memory of region models and the time to build,
// copy and compare them; then, on one core (OpenCV's own threads off) and
// again with OpenCV's default threads (or only with --threads N): the run
// of one step of 100 regions of mixed types on a 1280x1024 grey frame and
// on a 1920x1080 colour frame, the training of such a step, one whole-frame
// warp, the alignment by shape matching within +-10 degrees and the
// building of the shape model. Prints milliseconds per call (median, mean
// and best) and a fingerprint of each run's results.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <unistd.h>
#include <vector>

#include "core/imageconvert.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "frames.h"
#include "net/network.h"
#include "reaction.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"

namespace {

// Detection types of the 100 regions: 30 defect, 10 each of spot, black
// area, white area, white and black number, 5 similarity, 5 colour spot,
// 5 ignore areas, 1 position, 4 angle correction.
std::vector<int> mixedTypes()
{
    std::vector<int> t;
    const std::pair<int, int> counts[] = {{0, 30}, {1, 10}, {4, 10}, {5, 10}, {7, 10}, {8, 10},
                                          {6, 5},  {9, 5},  {2, 5},  {3, 1},  {10, 4}};
    for (const auto& c : counts)
        for (int i = 0; i < c.second; ++i)
            t.push_back(c.first);
    // Interleave deterministically so neighbouring boxes differ in type.
    std::vector<int> mixed(t.size());
    for (size_t i = 0; i < t.size(); ++i)
        mixed[(i * 37) % t.size()] = t[i];
    return mixed;
}

// Blobs and bars on a mid-grey ground: one per 800 pixels, circles of
// radius 3 to 19 and bars up to 39 x 15.
cv::Mat texture(cv::Size size, uint64 seed)
{
    return Frames::texture(size, seed, Frames::Texture{110, 800, 3, 20, 40, 16});
}

struct Scene
{
    std::unique_ptr<CammerWidget> view;
    CammerSingleton* model = nullptr;
    std::unique_ptr<CammerRecong> engine;
    unsigned char* raw = nullptr; // the view's frame buffers
    unsigned char* temp = nullptr;
    size_t frameBytes = 0;

    Scene(int w, int h, bool colour)
    {
        gisColor = colour ? 1 : 0;
        gisGrayHue = 1;
        gTempNum = 1;
        view = std::make_unique<CammerWidget>();
        CammerWidget& v = *view;
        v.allocateBuffers(w, h, 1);
        raw = v.rawFrame;
        temp = v.templates[0][0];
        frameBytes = size_t(v.frameLen);
        v.tempValid[0][0] = 1;
        v.tempCount[0] = 1;

        // Template: a textured picture; the frame: the template with a few
        // drawn defects and a slight brightness change.
        const cv::Mat grey = texture(cv::Size(w, h), 7);
        cv::Mat frameGrey = grey + cv::Scalar(3);
        cv::RNG rng(11);
        for (int i = 0; i < 40; ++i)
            cv::circle(frameGrey, cv::Point(rng.uniform(0, w), rng.uniform(0, h)), rng.uniform(2, 6),
                       cv::Scalar(rng.uniform(0, 2) * 255), cv::FILLED);
        if (colour) {
            cv::Mat t4(h, w, CV_8UC4, temp), f4(h, w, CV_8UC4, raw);
            cv::cvtColor(grey, t4, cv::COLOR_GRAY2BGRA);
            cv::cvtColor(frameGrey, f4, cv::COLOR_GRAY2BGRA);
            cv::rectangle(f4, cv::Rect(w / 3, h / 3, 30, 20), cv::Scalar(10, 20, 200, 0), cv::FILLED);
        } else {
            grey.copyTo(cv::Mat(h, w, CV_8UC1, temp));
            frameGrey.copyTo(cv::Mat(h, w, CV_8UC1, raw));
        }
        std::memcpy(v.detectFrame, raw, frameBytes);

        // 100 regions in a 10 x 10 grid of boxes of 80 x 60 to 119 x 89
        // image pixels (show factors 1).
        model = new CammerSingleton(view.get(), 0);
        const std::vector<int> types = mixedTypes();
        const int cellW = w / 10, cellH = h / 10;
        for (int r = 0; r < 100; ++r) {
            const int bw = 80 + (r * 7) % 40, bh = 60 + (r * 11) % 30;
            const int x = (r % 10) * cellW + (cellW - bw) / 2, y = (r / 10) * cellH + (cellH - bh) / 2;
            model->roiType[0][r] = CammerSingleton::KindRect;
            model->funcType[0][r] = types[size_t(r)];
            ClustomRect& rect = model->rects[0][r];
            rect.rect.setCoords(x, y, x + std::min(bw, cellW - 2) - 1, y + std::min(bh, cellH - 2) - 1);
            rect.setShowA(1.0f, 1.0f);
            rect.setImageRect();
            view->roiMask[0][r] = rect.UpdateMask();
            int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
            switch (types[size_t(r)]) {
            case 0:
                p1 = 230; // sensitivity: 25 grey levels tolerated
                p2 = 100;
                p3 = 3;
                break;
            case 1:
                p1 = 0;
                p2 = 500;
                p3 = (60 << 8) | 0;
                break;
            case 4:
                p1 = 40;
                p2 = 500;
                break;
            case 5:
                p1 = 220;
                p2 = 500;
                break;
            case 7:
                p1 = 220;
                p2 = 20 << 16;
                p3 = 1;
                break;
            case 8:
                p1 = 40;
                p2 = 20 << 16;
                p3 = 1;
                break;
            case 6:
                p1 = 60;
                break;
            case 9:
                p1 = (255 << 16) | 150;
                p2 = 60 << 16;
                p3 = 60 << 16;
                p4 = 500 << 16;
                break;
            default:
                break;
            }
            model->param1[0][r] = p1;
            model->param2[0][r] = p2;
            model->param3[0][r] = p3;
            model->param4[0][r] = p4;
        }
        model->roiCount[0] = 100;
        engine = std::make_unique<CammerRecong>(model, view.get());
    }
    ~Scene()
    {
        engine.reset();
        delete model;
    }
};

// Fingerprint of what one run of step 0 leaves behind: the result records of
// its regions in the network manager's cache, the verdicts, values and
// rectangles in the view and the defect map. Equal fingerprints mean equal
// results.
quint64 fingerprint(const CammerWidget& v)
{
    quint64 h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    for (int r = 0; r < 100; ++r) {
        const QString key = QStringLiteral("%1;%2;%3").arg(v.cameraIndex).arg(0).arg(r);
        const bool present = net->roiCache.contains(key);
        mix(&present, sizeof present);
        if (present) {
            param_roi rec = net->roiCache.value(key);
            // A defect region's record carries its sensitivity; the grey
            // tolerance it stands for (255 - sensitivity) is what the
            // records held before the sensitivity turned round, so that
            // fingerprints compare across that change.
            if (rec.funcType == 0)
                rec.param1 = 255 - rec.param1;
            mix(&rec, sizeof rec);
        }
        mix(&v.roiOK[0][r], sizeof(bool));
        mix(&v.roiValue[0][r], sizeof(int));
        const int n = v.roiRects[0][r][0].left();
        for (int i = 0; i <= std::min(n, 99); ++i)
            mix(&v.roiRects[0][r][i], sizeof(QRect));
    }
    mix(&v.isOK, sizeof(bool));
    mix(v.defectMap, size_t(v.pixelCount));
    return h;
}

struct Timing
{
    double mean = 0.0;
    double median = 0.0;
    double best = 0.0;
};

Timing measure(int runs, const std::function<void()>& call)
{
    using clock = std::chrono::steady_clock;
    call(); // warm-up
    std::vector<double> ms;
    ms.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto a = clock::now();
        call();
        ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - a).count());
    }
    Timing t;
    for (double v : ms)
        t.mean += v;
    t.mean /= double(runs);
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    t.best = ms.front();
    return t;
}

void report(const char* what, const Timing& t)
{
    std::printf("%-62s %9.3f ms/call (mean %.3f, best %.3f)\n", what, t.median, t.mean, t.best);
    std::fflush(stdout);
}

// Resident bytes of this process. The benchmark measures itself, so it
// reads the kernel's own file rather than a mapped system path.
long long residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The regions of one camera as a stored document: the 100 rectangles of
// the grey workload in step 0 and, in step 1, 20 polygons of 40 nodes.
QJsonArray cameraDocument()
{
    QJsonArray rois;
    for (int r = 0; r < 100; ++r) {
        const int x = 10 + (r % 10) * 190, y = 10 + (r / 10) * 105;
        rois.append(QJsonObject{{"detect_index", 0},
                                {"roi_index", r},
                                {"roi_type", "rect"},
                                {"func_type", ""},
                                {"roi_infos", QJsonArray{x, y, 80 + (r * 7) % 40, 60 + (r * 11) % 30}},
                                {"func_params", QJsonArray{230, 100, 3, 0}}});
    }
    for (int r = 0; r < 20; ++r) {
        QJsonArray nodes;
        for (int i = 0; i < 40; ++i) {
            const double a = i * 2.0 * CV_PI / 40.0;
            nodes.append(
                QJsonArray{int(200 + (r % 5) * 300 + 100 * std::cos(a)), int(200 + (r / 5) * 200 + 80 * std::sin(a))});
        }
        rois.append(QJsonObject{{"detect_index", 1},
                                {"roi_index", r},
                                {"roi_type", "polygon"},
                                {"func_type", ""},
                                {"roi_infos", nodes},
                                {"func_params", QJsonArray{1, 2, 3, 4}}});
    }
    return rois;
}

using Model = std::unique_ptr<CammerSingleton>;

// What region models cost: resident memory for one empty model, one loaded
// model and the 16 models of 8 cameras (each camera's live model loaded
// from its document, its edit model a copy of it), and the time to build
// one, to copy a live model into its edit model and to compare the two.
void modelFigures(int runs)
{
    const QJsonArray doc = cameraDocument();
    const long long base = residentBytes();
    {
        Model one(new CammerSingleton(nullptr, 0));
        const long long empty = residentBytes() - base;
        one->SetAllROIs(doc);
        const long long loaded = residentBytes() - base;
        std::printf("%-62s %9.2f MiB (loaded %.2f MiB)\n", "Resident, one empty region model", empty / 1048576.0,
                    loaded / 1048576.0);
    }
    const long long before = residentBytes();
    std::vector<Model> models;
    for (int c = 0; c < 8; ++c) {
        models.emplace_back(new CammerSingleton(nullptr, c));
        models.back()->SetAllROIs(doc);
        models.emplace_back(new CammerSingleton(nullptr, c));
        models.back()->copyFrom(*models[models.size() - 2]);
    }
    std::printf("%-62s %9.2f MiB\n", "Resident, 16 models of 8 cameras (live loaded, edit copied)",
                (residentBytes() - before) / 1048576.0);
    report("Build one empty region model", measure(runs, [] { Model m(new CammerSingleton(nullptr, 0)); }));
    report("Load one region model from its document", measure(runs, [&doc] {
               Model m(new CammerSingleton(nullptr, 0));
               m->SetAllROIs(doc);
           }));
    CammerSingleton& live = *models[0];
    CammerSingleton& edit = *models[1];
    report("Copy a live model into its edit model", measure(runs, [&] { edit.copyFrom(live); }));
    bool same = false;
    report("Compare a live model with its edit model", measure(runs, [&] { same = edit.sameAs(live); }));
    if (!same)
        std::printf("  the copied model does not compare equal\n");
}

// The engine figures with OpenCV limited to `threads` threads.
void engineFigures(WizardPara& para, int threads, int runs, bool breakdown)
{
    cv::setNumThreads(threads);
    std::printf("-- OpenCV threads %d, %d runs per figure, median per call\n", cv::getNumThreads(), runs);
    {
        Scene grey(1280, 1024, false);
        ZORB_NETMN::getInstance()->roiCache.clear(); // the fingerprint counts this scene's records only
        report("Run, 100 mixed regions, 1280x1024 grey", measure(runs, [&] { grey.engine->Run(0); }));
        std::printf("  results of the grey run: fingerprint %016llx\n", (unsigned long long)fingerprint(*grey.view));
        para.isImageNormalize = 1;
        report("Run, 100 mixed regions, 1280x1024 grey, normalised", measure(runs, [&] { grey.engine->Run(0); }));
        para.isImageNormalize = 0;
        report("VarTrain, 100 mixed regions, 1280x1024 grey",
               measure(std::max(1, runs / 10), [&] { grey.engine->VarTrain(0); }));
        if (breakdown) {
            int saved[100];
            std::copy(grey.model->funcType[0], grey.model->funcType[0] + 100, saved);
            for (int type : {0, 1, 4, 5, 6, 7, 8, 9}) {
                int n = 0;
                for (int r = 0; r < 100; ++r) {
                    const bool keep = saved[r] == type || saved[r] == 2 || saved[r] == 3;
                    grey.model->funcType[0][r] = keep ? saved[r] : 10;
                    n += saved[r] == type;
                }
                const QByteArray label = QStringLiteral("  of which %1 regions of type %2").arg(n).arg(type).toLatin1();
                report(label.constData(), measure(runs, [&] { grey.engine->Run(0); }));
            }
            for (int r = 0; r < 100; ++r)
                grey.model->funcType[0][r] = 10;
            report("  frame overhead (100 angle corrections)", measure(runs, [&] { grey.engine->Run(0); }));
            std::copy(saved, saved + 100, grey.model->funcType[0]);
        }

        // Alignment: the frame moved and turned against the template.
        para.isFindShape = 1;
        grey.model->funcType[0][0] = 3; // position region of 400 x 300 in the middle
        ClustomRect& pos = grey.model->rects[0][0];
        pos.rect.setCoords(440, 362, 839, 661);
        pos.setImageRect();
        grey.view->roiMask[0][0] = pos.UpdateMask();
        const cv::Mat t(1024, 1280, CV_8UC1, grey.temp);
        cv::Mat raw(1024, 1280, CV_8UC1, grey.raw);
        TransformImage(t, raw, cv::Point(9, -6), cv::Point(640, 512), 6.5);
        cv::Mat warped(1024, 1280, CV_8UC1);
        report("  one whole-frame warp (TransformImage, 1280x1024 grey)",
               measure(runs, [&] { TransformImage(raw, warped, cv::Point(3, 2), cv::Point(640, 512), 2.0); }));
        para.cannyT = 40;
        grey.engine->CreateShape(0);
        report("ShapeMatch +-10 deg, 400x300 pattern, window +40 px",
               measure(runs, [&] { grey.engine->ShapeMatch(); }));
        para.cannyT = 8000;
        grey.engine->CreateShape(0);
        report("ShapeMatch +-10 deg, 400x300 pattern, whole frame", measure(runs, [&] { grey.engine->ShapeMatch(); }));
        // Without a position region the middle quarter is the pattern.
        for (int r = 0; r < 100; ++r)
            if (grey.model->funcType[0][r] == 3)
                grey.model->funcType[0][r] = 10;
        grey.engine->CreateShape(0);
        report("ShapeMatch +-10 deg, 640x512 default pattern, whole frame",
               measure(runs, [&] { grey.engine->ShapeMatch(); }));
        report("CreateShape +-10 deg, 640x512 default pattern",
               measure(std::max(1, runs / 10), [&] { grey.engine->CreateShape(0); }));
        para.isFindShape = 0;
        para.cannyT = 40;
    }
    {
        Scene colour(1920, 1080, true);
        ZORB_NETMN::getInstance()->roiCache.clear();
        report("Run, 100 mixed regions, 1920x1080 colour", measure(runs, [&] { colour.engine->Run(0); }));
        std::printf("  results of the colour run: fingerprint %016llx\n",
                    (unsigned long long)fingerprint(*colour.view));
        report("VarTrain, 100 mixed regions, 1920x1080 colour",
               measure(std::max(1, runs / 10), [&] { colour.engine->VarTrain(0); }));
    }
}

const char* const kUsage =
    "usage: mm_detectbench [--threads N] [--runs N] [--breakdown] [--reaction [--load N]] [--help]\n"
    "\n"
    "Times the detection engine on generated frames and the region models.\n"
    "  --threads N   OpenCV threads for the engine figures; without it the figures\n"
    "                are printed twice, on one core and with OpenCV's default\n"
    "  --runs N      calls per figure (default 50); the median is printed first\n"
    "  --breakdown   also time the grey run per detection type\n"
    "  --reaction    time the moulding cycle's reaction instead (--runs cycles, default 100)\n"
    "  --load N      with --reaction: N threads spinning beside the program\n"
    "  --help        print this and exit\n";

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int threads = 0, runs = 50, load = 0;
    const QStringList args = app.arguments();
    const bool breakdown = args.contains(QStringLiteral("--breakdown"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--threads"))
            threads = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--load"))
            load = std::max(0, args[i + 1].toInt());
    }
    if (args.contains(QStringLiteral("--reaction"))) {
        const int cycles = args.contains(QStringLiteral("--runs")) ? runs : 100;
        std::printf("mm_detectbench: cycle reaction, input rise to the clamp cut and to the permit after the OK, "
                    "delay 0.1 s, %d cycles, %d spinning threads beside\n",
                    cycles, load);
        for (int cameras : {1, 8}) {
            ReactionFigures f;
            if (!reactionBench(cameras, cycles, load, &f)) {
                std::fprintf(stderr, "reaction with %d camera(s) failed\n", cameras);
                return 1;
            }
            std::printf("  %d camera(s): cut median %.1f ms, p95 %.1f ms, worst %.1f ms; "
                        "permit median %.1f ms, p95 %.1f ms, worst %.1f ms\n",
                        cameras, f.cut.median, f.cut.p95, f.cut.worst, f.permit.median, f.permit.p95, f.permit.worst);
        }
        return 0;
    }
    const int defaultThreads = cv::getNumThreads();
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));
    gShowW = 1920;
    gShowH = 1080;

    WizardPara para;
    para.minSpot = 3;
    para.defect_minWH = 3;
    para.defect_areaMin = 100;
    para.diffAmpl = 2;
    para.angle = 10;
    para.accuracy = 5;
    para.zoomLayers = 5;
    para.cannyT = 40;
    for (int s = 0; s < 8; ++s)
        para.detectEnable[s] = s == 0;
    gpWPara = &para; // no main window: the engine works on step 0

    std::printf("mm_detectbench: milliseconds per call (median, then mean and best)\n");
    modelFigures(std::max(5, runs / 5));
    if (threads > 0) {
        engineFigures(para, threads, runs, breakdown);
    } else {
        engineFigures(para, 1, runs, breakdown);
        engineFigures(para, defaultThreads, runs, breakdown);
    }
    gpWPara = nullptr;
    return 0;
}
