// mm_detectbench: times the detection engine on generated frames.
//
//   mm_detectbench [--threads N] [--runs N] [--breakdown]
//
// --breakdown also times the grey run per detection type (the regions of
// the other types turned into angle corrections, which cost nothing).
//
// Measures, on one core unless told otherwise (OpenCV's own threads are
// switched off): the run of one step of 100 regions of mixed types on a
// 1280x1024 grey frame and on a 1920x1080 colour frame, the training of
// such a step, and the alignment by shape matching within +-10 degrees.
// Prints milliseconds per call (mean and best).
#include <QApplication>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/imageconvert.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "frames.h"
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
                p1 = 25;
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

struct Timing
{
    double mean = 0.0;
    double best = 0.0;
};

Timing measure(int runs, const std::function<void()>& call)
{
    using clock = std::chrono::steady_clock;
    call(); // warm-up
    Timing t;
    t.best = 1e30;
    double total = 0.0;
    for (int i = 0; i < runs; ++i) {
        const auto a = clock::now();
        call();
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - a).count();
        total += ms;
        t.best = std::min(t.best, ms);
    }
    t.mean = total / runs;
    return t;
}

void report(const char* what, const Timing& t)
{
    std::printf("%-62s %9.3f ms/call (best %.3f)\n", what, t.mean, t.best);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int threads = 1, runs = 50;
    const QStringList args = app.arguments();
    const bool breakdown = args.contains(QStringLiteral("--breakdown"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--threads"))
            threads = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    cv::setNumThreads(threads);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));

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

    std::printf("mm_detectbench: OpenCV threads %d, %d runs per figure\n", threads, runs);
    {
        Scene grey(1280, 1024, false);
        report("Run, 100 mixed regions, 1280x1024 grey", measure(runs, [&] { grey.engine->Run(0); }));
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
        report("Run, 100 mixed regions, 1920x1080 colour", measure(runs, [&] { colour.engine->Run(0); }));
        report("VarTrain, 100 mixed regions, 1920x1080 colour",
               measure(std::max(1, runs / 10), [&] { colour.engine->VarTrain(0); }));
    }
    gpWPara = nullptr;
    return 0;
}
