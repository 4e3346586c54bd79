// The per-camera region model: its JSON document, the cameraparam row, the
// import of the older table layout, language changes and the parameter
// synchronisation of the region editor.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>

#include "core/main.h"
#include "geometry.h"
#include "modalanswerer.h"
#include "monitor/mojuwizard.h"
#include "testdb.h"
#include "testinstall.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/warnbox.h"

namespace {

using Model = std::unique_ptr<CammerSingleton>;

// The position in this array is the function type the model stores, and the value is that type's
// row in gaLanStr. Position 3 holds 21, so type 3 takes its names from gaLanStr[21]. The -1 at
// position 9 marks a type without a row there. kEnglish must keep the same order and length.
const int kFuncIds[] = {25, 15, 17, 21, 392, 393, 398, 521, 626, -1, 583};
const char* const kEnglish[] = {"Defect",     "Spot Det",  "Ignore Area", "Position", "black area",      "white area",
                                "Similarity", "white num", "black num",   nullptr,    "Angle correction"};

// Fills the language table the model uses to turn function types into names and back. The position
// t is part of each Chinese and Japanese name, so no two types share a name within a language and
// a wrong lookup shows up as a wrong type.
void fillTexts()
{
    for (int t = 0; t < 11; ++t) {
        // Type 9 has no row, and its kEnglish entry is null. Skipping it here keeps -1 from being
        // used as an index and the null from being used as a text.
        const int id = kFuncIds[t];
        if (id < 0)
            continue;
        gaLanStr[id][0] = QStringLiteral("检测%1").arg(t);
        gaLanStr[id][1] = QString::fromLatin1(kEnglish[t]);
        gaLanStr[id][2] = QStringLiteral("檢測%1").arg(t);
        gaLanStr[id][3] = QStringLiteral("検出'%1").arg(t); // a quote must not break the store
    }
    gaLanStr[0][1] = QStringLiteral("Camera parameter file error!");
}

// Builds one element of the "rois" array in the form SetAllROIs reads. The meaning of infos
// depends on kind: x, y, width, height for a rectangle; centre x, centre y, inner radius, radius
// for a circle; a list of x, y pairs for a polygon. Without params the element carries an empty
// list.
QJsonObject region(int step, int index, const char* kind, const QString& func, const QJsonArray& infos,
                   const QJsonArray& params = {})
{
    return QJsonObject{{"detect_index", step}, {"roi_index", index}, {"roi_type", kind},
                       {"func_type", func},    {"roi_infos", infos}, {"func_params", params}};
}

} // namespace

// Each test runs against its own install folder, database and view, made by init() and dropped by
// cleanup(). A model reads and writes its regions through query(), while the image masks it builds
// land in mView, its owner. Tests therefore check both the model's fields and mView->roiMask. The
// language, screen size and main window are globals the model depends on, so they have to be set
// before a model reads anything.
class TestCammerSingleton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roundTripEveryShapeAndType();
    void newCameraStoresAnEmptyDocument();
    void rectangleReading_data();
    void rectangleReading();
    void ringAndParameterReading();
    void malformedDocuments();
    void languageChangeKeepsTypes();
    void legacyImport();
    void syncParamFollowsTheSelectedRegion();
    void modelsCopyAndCompareAsOneBlock();
    void leanCopyAndCompareMatchTheBlock();

private:
    // The model keeps a raw pointer to mView, so it must not be used once cleanup() has run.
    // Models made within one test share that view, and its masks come from whichever model read
    // regions last.
    Model newModel(int camera = 0) { return Model(new CammerSingleton(mView.get(), camera)); }
    QSqlQuery query() { return mDb->query(); }
    QString storedText(int camera);

    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<TestDb> mDb;
    std::unique_ptr<CammerWidget> mView;
};

void TestCammerSingleton::initTestCase()
{
    // The screen size sets the limits for region coordinates. Rectangles are held 3 pixels inside
    // it, which gives 3 to 1917 across and 3 to 1077 down in the tests below.
    gShowW = 1920;
    gShowH = 1080;
    fillTexts();
}

void TestCammerSingleton::init()
{
    // Tests that switch the language leave it switched, so it is set again before each one. The
    // English names passed to region() rely on it.
    gLan = 1;
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mDb = std::make_unique<TestDb>(mInst->path(QStringLiteral("regions-test.db")), QStringLiteral("dbIn"));
    QVERIFY(mDb->isOpen());
    mView = std::make_unique<CammerWidget>();
    // This view is built without a camera, so nothing has set its scales. Image coordinates are
    // screen coordinates divided by these factors, as if the picture were 1280 x 720.
    mView->screenScaleX = 1.5f; // 1920 / 1280
    mView->screenScaleY = 1.5f; // 1080 / 720
}

void TestCammerSingleton::cleanup()
{
    // Teardown runs in the reverse order of init(): the database file lies under a path from
    // mInst, so the database goes before the install does.
    mView.reset();
    mDb.reset();
    mInst.reset();
    // Some tests point gpWin at a window on their own stack. Clearing it here also covers a test
    // that returned early on a failed check.
    gpWin = nullptr;
}

// Returns the raw text of the camera's row, bypassing the model, so a test can check what was
// really stored.
QString TestCammerSingleton::storedText(int camera)
{
    return mDb->value(QStringLiteral("camera%1").arg(camera), QStringLiteral("cameraparam"));
}

// Saves a model with all four shapes and reads it back into a second one. Step 0 uses types 0, 10,
// 9 and 3 and step 7 uses 1 to 8, so all eleven types pass through the database at least once.
void TestCammerSingleton::roundTripEveryShapeAndType()
{
    gLan = 3; // names with a quote in them
    Model m = newModel(2);
    m->LoadDtafromDB(query()); // creates the row
    QCOMPARE(m->roiCount[0], 0);

    m->roiCount[0] = 4;
    m->roiType[0][0] = CammerSingleton::KindRect;
    m->rects[0][0].rect = corners(10, 20, 40, 60);
    m->funcType[0][0] = 0;
    m->roiType[0][1] = CammerSingleton::KindCircle;
    m->circles[0][1].centerX = 500;
    m->circles[0][1].centerY = 400;
    m->circles[0][1].radius = 80;
    m->circles[0][1].innerRadius = 20;
    m->funcType[0][1] = 10;
    m->roiType[0][2] = CammerSingleton::KindPolygon;
    const QPoint nodes[] = {QPoint(300, 300), QPoint(420, 310), QPoint(450, 420), QPoint(330, 460), QPoint(290, 380)};
    m->polygons[0][2] = RePolygon(5, nodes);
    m->funcType[0][2] = 9;
    m->roiType[0][3] = CammerSingleton::KindHand;
    m->funcType[0][3] = 3;
    for (int r = 0; r < 4; ++r) {
        // The values differ between regions, and param3 also goes negative, so mixed-up regions or
        // a lost sign would fail the comparison after reading.
        m->param1[0][r] = r + 1;
        m->param2[0][r] = 6553601; // packed bounds
        m->param3[0][r] = -r;
        m->param4[0][r] = 65536000;
        m->roiOut[r] = r;
    }
    m->roiCount[7] = 8; // the other detection types
    for (int r = 0; r < 8; ++r) {
        m->roiType[7][r] = CammerSingleton::KindRect;
        m->rects[7][r].rect = corners(100 + 10 * r, 100, 150 + 10 * r, 180);
        m->funcType[7][r] = r + 1;
    }
    QVERIFY(m->SaveDatatoDB(query()));

    const QString text = storedText(2);
    QVERIFY2(text.contains(QStringLiteral("\n    \"rois\"")), qPrintable(text.left(200))); // indented form
    QJsonArray written;
    m->GetAllROIs(written);
    QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("rois")).toArray(), written);
    // The ring is written as centre x, centre y, inner radius, radius. The inner radius comes
    // before the outer one, unlike the order in which the fields are set above.
    QCOMPARE(written.at(1).toObject().value(QStringLiteral("roi_infos")).toArray(), (QJsonArray{500, 400, 20, 80}));
    QCOMPARE(written.at(3).toObject().value(QStringLiteral("roi_infos")).toArray(), QJsonArray());

    // A new model has no regions of its own, so whatever the checks below find must have come from
    // the stored row.
    Model back = newModel(2);
    back->LoadDtafromDB(query());
    QJsonArray reread;
    back->GetAllROIs(reread);
    QCOMPARE(reread, written);
    QCOMPARE(back->roiCount[0], 4);
    QCOMPARE(back->roiCount[7], 8);
    for (int d : {0, 7}) {
        for (int r = 0; r < back->roiCount[d]; ++r) {
            QCOMPARE(back->roiType[d][r], m->roiType[d][r]);
            QCOMPARE(back->funcType[d][r], m->funcType[d][r]);
            QCOMPARE(back->param1[d][r], m->param1[d][r]);
            QCOMPARE(back->param2[d][r], m->param2[d][r]);
            QCOMPARE(back->param3[d][r], m->param3[d][r]);
            QCOMPARE(back->param4[d][r], m->param4[d][r]);
        }
    }
    for (int r = 0; r < 4; ++r)
        QCOMPARE(back->roiOut[r], r); // the output choice survives a restart
    QCOMPARE(back->rects[0][0].rect, corners(10, 20, 40, 60));
    QCOMPARE(back->circles[0][1].radius, 80);
    QCOMPARE(back->circles[0][1].innerRadius, 20);
    QCOMPARE(back->polygons[0][2].count, 5);
    QCOMPARE(QPoint(back->polygons[0][2].nodes[3]), QPoint(330, 460));

    // Image coordinates and the owner's masks are rebuilt by the reader.
    QCOMPARE(back->rects[0][0].imageRect,
             corners(7, 13, 27, 39)); // 6.67 -> 7, 13.3 -> 13, 20.67 -> 21 wide, 27.3 -> 27 high
    QCOMPARE(mView->roiMask[0][0].rows, 27);
    QCOMPARE(mView->roiMask[0][0].cols, 21);
    // 80 / 1.5 = 53.3, rounded to 53.
    QCOMPARE(back->circles[0][1].imageRadius, 53);
    QCOMPARE(mView->roiMask[0][1].rows, 107); // the pixels under the drawn square, 320..479 / 1.5
    // Node 1 is (420, 310) on the screen: 420 / 1.5 = 280 and 310 / 1.5 = 206.7, rounded to 207.
    QCOMPARE(QPoint(back->polygons[0][2].imageNodes[1]), QPoint(280, 207));
    QVERIFY(cv::countNonZero(mView->roiMask[0][2]) > 0);
    QVERIFY(mView->roiMask[0][3].empty()); // "hand" has no geometry
}

// The first load of an unknown camera writes a row with an empty region list, so later loads find
// a valid document.
void TestCammerSingleton::newCameraStoresAnEmptyDocument()
{
    Model m = newModel(5);
    m->LoadDtafromDB(query());
    for (int d = 0; d < 8; ++d)
        QCOMPARE(m->roiCount[d], 0);
    QCOMPARE(storedText(5),
             QString::fromUtf8(QJsonDocument(QJsonObject{{"rois", QJsonArray()}}).toJson(QJsonDocument::Indented)));

    // A row that does not hold a document loads nothing and keeps the model.
    QSqlQuery q = query();
    QVERIFY(q.exec(QStringLiteral("update cameraparam set value='not json' where name='camera5'")));
    // The count is set by hand so that a load which cleared the model before noticing the bad text
    // would be caught.
    m->roiCount[3] = 2;
    m->LoadDtafromDB(query());
    QCOMPARE(m->roiCount[3], 2);
}

// infos is x, y, width, height as stored, rect is the region the model should hold, and written is
// what it gives back. The stored width is right minus left, so 10 to 40 is written as 30.
void TestCammerSingleton::rectangleReading_data()
{
    QTest::addColumn<QJsonArray>("infos");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QJsonArray>("written");
    QTest::newRow("plain") << QJsonArray{10, 20, 30, 40} << corners(10, 20, 40, 60) << QJsonArray{10, 20, 30, 40};
    // A negative size puts the second corner at 200 - 50 = 150 and 100 - 20 = 80. The corners are
    // then sorted, and the size is written back as positive.
    QTest::newRow("corners exchanged") << QJsonArray{200, 100, -50, -20} << corners(150, 80, 200, 100)
                                       << QJsonArray{150, 80, 50, 20};
    // The left and top edges move up to 3. The right edge 0 + 1918 = 1918 is held at 1917 and the
    // bottom edge 2 + 1076 = 1078 at 1077, leaving 1914 x 1074.
    QTest::newRow("kept 3 px inside") << QJsonArray{0, 2, 1918, 1076} << corners(3, 3, 1917, 1077)
                                      << QJsonArray{3, 3, 1914, 1074};
    // Adding this x and width would overflow a 32-bit int. Both edges must still end at the limit
    // of 1917, leaving a width of 0.
    QTest::newRow("huge numbers") << QJsonArray{2147483647, 5, 2147483647, 5} << corners(1917, 5, 1917, 10)
                                  << QJsonArray{1917, 5, 0, 5};
    // QJsonValue::toInt gives 0 for a number that is not whole, so 10.5 reads as 0 and is then
    // raised to 3. The missing width and height also count as 0.
    QTest::newRow("missing and fractional") << QJsonArray{10.5, 20} << corners(3, 20, 3, 20) << QJsonArray{3, 20, 0, 0};
}

void TestCammerSingleton::rectangleReading()
{
    QFETCH(QJsonArray, infos);
    QFETCH(QRect, rect);
    QFETCH(QJsonArray, written);
    Model m = newModel();
    m->SetAllROIs(QJsonArray{region(4, 0, "rect", QStringLiteral("Defect"), infos)});
    QCOMPARE(m->roiCount[4], 1);
    QCOMPARE(m->rects[4][0].rect, rect);
    QCOMPARE(m->GetRoiInfo(4, 0), written);
}

// Checks how a ring's centre and radii are limited and how a short parameter list is applied.
void TestCammerSingleton::ringAndParameterReading()
{
    Model m = newModel();
    // Set before reading, to show that a list of two parameters leaves the third and fourth as
    // they were.
    m->param3[1][0] = 33;
    m->param4[1][0] = 44;
    // An expected message has to be announced before the call that logs it, and QtTest fails the
    // test if it does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ring radius 1000000000 out of range")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ring mask not built")));
    m->SetAllROIs(QJsonArray{
        region(1, 0, "circle", QStringLiteral("Position"), {1, 100, 50, 30}, {7, 8}),
        region(1, 1, "circle", QStringLiteral("Position"), {600, 500, -5, 40}),
        region(1, 2, "circle", QStringLiteral("Position"), {600, 500, 0, 1000000000}),
    });
    const Circle& c = m->circles[1][0];
    QCOMPARE(QPoint(c.centerX, c.centerY), QPoint(3, 100));
    QCOMPARE(c.radius, 30);
    QCOMPARE(c.innerRadius, 30); // clamped to the radius
    // The square around the ring may reach off the screen: the centre x is raised from 1 to 3, so
    // it runs from 3 - 30 = -27 to 3 + 30 - 1 = 32.
    QCOMPARE(c.rect, corners(-27, 70, 32, 129));
    // With the inner radius equal to the radius, no ring is left to mark in the mask.
    QCOMPARE(cv::countNonZero(mView->roiMask[1][0]), 0);
    QCOMPARE(m->circles[1][1].innerRadius, 0);
    QCOMPARE(m->funcType[1][0], 3);
    // Two parameters change only the first two.
    QCOMPARE(m->GetFuncParams(1, 0), (QJsonArray{7, 8, 33, 44}));
    // An absurd radius is held to the largest the older layout could store; no mask that big is built.
    QCOMPARE(m->circles[1][2].radius, 65535);
    QCOMPARE(m->roiCount[1], 3);
}

// Damaged or oversized documents are cut down element by element; one bad element does not make
// the reader drop the rest.
void TestCammerSingleton::malformedDocuments()
{
    Model m = newModel();
    QJsonArray rois;
    QJsonArray nodes;
    // kMaxNodes is 8096, so this makes 9000 nodes, 904 more than a polygon can hold.
    for (int i = 0; i < RePolygon::kMaxNodes + 904; ++i)
        nodes.append(QJsonArray{100 + i % 500, 100 + (i * 7) % 300});
    rois.append(region(0, 0, "polygon", QStringLiteral("Defect"), nodes));
    // The indexes stay within 0 to 99, with 0 to 19 used twice, so it is the number of regions
    // that exceeds the limit of 100 and not an index. The last 20 are refused.
    for (int i = 0; i < 120; ++i) // more regions than a step holds
        rois.append(region(1, i % 100, "rect", QStringLiteral("white area"), {10, 10, 20, 20}));
    // An unknown shape is read as a rectangle and an unknown function name as type 0. The region
    // itself is kept and counted.
    rois.append(region(2, 0, "blob", QStringLiteral("no such type"), {30, 30, 10, 10}));
    // This element and the next two lie just outside the arrays: steps run from 0 to 7 and region
    // indexes from 0 to 99.
    rois.append(region(8, 0, "rect", QStringLiteral("Defect"), {30, 30, 10, 10}));
    rois.append(region(-1, 0, "rect", QStringLiteral("Defect"), {30, 30, 10, 10}));
    rois.append(region(2, 100, "rect", QStringLiteral("Defect"), {30, 30, 10, 10}));
    rois.append(region(3, 0, "hand", QStringLiteral("Similarity"), {1, 2, 3}));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("polygon has 9000 nodes; only the first 8096")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("20 regions beyond 100 per step skipped")));
    m->SetAllROIs(rois);
    QCOMPARE(m->polygons[0][0].count, RePolygon::kMaxNodes);
    QCOMPARE(m->roiCount[1], 100);
    QCOMPARE(m->roiCount[2], 1); // the out-of-range elements were skipped
    QCOMPARE(m->roiType[2][0], int(CammerSingleton::KindRect));
    QCOMPARE(m->funcType[2][0], 0);
    QCOMPARE(m->rects[2][0].rect, corners(30, 30, 40, 40));
    QCOMPARE(m->roiCount[3], 1);
    QCOMPARE(m->roiType[3][0], int(CammerSingleton::KindHand));
    QCOMPARE(m->funcType[3][0], 6);
    QCOMPARE(m->GetRoiInfo(3, 0), QJsonArray());
    QCOMPARE(m->roiCount[0], 1);
}

// A document stores function types by name, so one written in any language has to be understood in
// any other. All 16 pairs of writer and reader are tried with all eleven types.
void TestCammerSingleton::languageChangeKeepsTypes()
{
    Model m = newModel();
    m->roiCount[2] = 11;
    for (int t = 0; t < 11; ++t) {
        m->roiType[2][t] = CammerSingleton::KindRect;
        m->rects[2][t].rect = corners(10, 10, 50, 50);
        m->funcType[2][t] = t;
    }
    Model back = newModel();
    for (int writer = 0; writer < 4; ++writer) {
        gLan = writer;
        QJsonArray doc;
        m->GetAllROIs(doc);
        for (int reader = 0; reader < 4; ++reader) {
            gLan = reader;
            // The same model is read into 16 times. Without this reset, a right value left by an
            // earlier pass could hide a failed lookup.
            std::fill(std::begin(back->funcType[2]), std::end(back->funcType[2]), -1);
            back->SetAllROIs(doc);
            for (int t = 0; t < 11; ++t)
                QVERIFY2(
                    back->funcType[2][t] == t,
                    qPrintable(QStringLiteral("written in %1, read in %2, type %3").arg(writer).arg(reader).arg(t)));
        }
    }
    gLan = 1;
    QCOMPARE(CammerSingleton::SetFuncNameToIndex(QStringLiteral("Spot Det")), 1);
    // Type 9 has no row in the language table, yet its Chinese name is recognised while English is
    // selected.
    QCOMPARE(CammerSingleton::SetFuncNameToIndex(QStringLiteral("颜色斑点")), 9);
    QCOMPARE(CammerSingleton::SetFuncNameToIndex(QString()), 0);
    QCOMPARE(CammerSingleton::GetFuncNameFromIndex(42), QStringLiteral("Defect"));
    QCOMPARE(CammerSingleton::GetRoitypeFromIndex(3), QStringLiteral("rect"));
    // "Circle" does not match "circle", so it gets the same default as any unknown shape, the
    // rectangle.
    QCOMPARE(CammerSingleton::SetRoitypeToIndex(QStringLiteral("Circle")), 1); // case-sensitive
}

// When a camera has no row yet, its regions are imported from the older cammer table, stored as a
// document and read back from it. Damaged entries are warned about and replaced with defaults.
void TestCammerSingleton::legacyImport()
{
    QSqlQuery q = query();
    QVERIFY(q.exec(QStringLiteral("create table cammer0 (name TEXT, value TEXT)")));
    // detectN holds the region count of step N, and ROIN-R the numbers of region R. In ROI0-0 the
    // leading 7 becomes param3, 25 and 100 become param1 and param2, 5 is the function type, 1 the
    // shape and 2 the output choice; the last four numbers are the corners. A polygon gives its
    // node count in the seventh field, followed by that many x, y pairs. The ring packs both radii
    // into its last number, with the inner 20 in the high 16 bits and the outer 80 in the low
    // ones.
    const QList<QPair<QString, QString>> rows = {
        {"detect0", "3 1 2 3 4 5 6 7 8"},
        {"ROI0-0", "7 25 100 5 1 2 0 10 20 110 220"},                                   // rectangle
        {"ROI0-1", QStringLiteral("3 40 50 10 4 9 0 500 400 %1").arg((20 << 16) | 80)}, // ring, bad output choice
        // ROI0-2 missing: default region
        {"detect1", "1"},
        {"ROI1-0", "1 2 3 1 258 3 4 100 100 200 100 200 200 100 200"}, // free-hand polygon
        {"detect2", "150"},                                            // too many
        {"detect4", "2"},
        {"ROI4-0", "0 0 0 0 3 1 0"}, // unknown kind: nothing more is read
        {"ROI4-1", "0 0 0 0 2 0 0"}, // polygon without nodes: default region
    };
    for (const auto& row : rows) {
        q.prepare(QStringLiteral("insert into cammer0 values(?, ?)"));
        q.addBindValue(row.first);
        q.addBindValue(row.second);
        QVERIFY(q.exec());
    }

    MoJuWizard win;
    gpWin = &win;
    gpWarnBox = new WarnBox(&win);
    QString seen;
    // The import shows a modal warning that would block the load, so the answer has to be arranged
    // before LoadDtafromDB is called.
    ModalAnswerer::answerNext(true, 5000, &seen);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("step 2 has 150 regions")));
    Model m = newModel(0);
    m->LoadDtafromDB(query());
    QCOMPARE(seen, QStringLiteral("Camera parameter file error!"));
    gpWarnBox = nullptr;

    // Step 2 asked for 150 regions and gets none. Steps without a detect entry count 0.
    const int counts[8] = {3, 1, 0, 0, 2, 0, 0, 0};
    for (int d = 0; d < 8; ++d)
        QCOMPARE(m->roiCount[d], counts[d]);
    QCOMPARE(m->rects[0][0].rect, corners(10, 20, 110, 220));
    QCOMPARE(m->GetFuncParams(0, 0), (QJsonArray{25, 100, 7, 0}));
    QCOMPARE(m->funcType[0][0], 5);
    QCOMPARE(m->circles[0][1].radius, 80);
    QCOMPARE(m->circles[0][1].innerRadius, 20);
    QCOMPARE(QPoint(m->circles[0][1].centerX, m->circles[0][1].centerY), QPoint(500, 400));
    for (int d : {0, 4}) { // default regions
        // The regions replaced by defaults are number 2 of step 0, whose entry is missing, and
        // number 1 of step 4, whose polygon has no nodes.
        const int r = d == 0 ? 2 : 1;
        QCOMPARE(m->roiType[d][r], int(CammerSingleton::KindRect));
        QCOMPARE(m->rects[d][r].rect, corners(50, 50, 100, 100));
        QCOMPARE(m->GetFuncParams(d, r), (QJsonArray{25, 100, 3, 0}));
    }
    QCOMPARE(m->roiType[1][0], int(CammerSingleton::KindPolygon));
    QCOMPARE(m->polygons[1][0].count, 4);
    QVERIFY(m->polygons[1][0].getHand());
    QCOMPARE(QPoint(m->polygons[1][0].imageNodes[2]), QPoint(133, 133)); // rebuilt from the stored document
    QVERIFY(!mView->roiMask[1][0].empty());
    // Region 0 has output choice 2 in step 0, 3 in step 1 and 1 in step 4, and there is one choice
    // per region index for all steps, so 1 remains. For region 1 the invalid 9 ends as 0.
    QCOMPARE(m->roiOut[0], 1); // the highest step with region 0 wins
    QCOMPARE(m->roiOut[1], 0);

    const QJsonArray stored =
        QJsonDocument::fromJson(storedText(0).toUtf8()).object().value(QStringLiteral("rois")).toArray();
    // 3 + 1 + 2 regions, stored step by step, so element 3 is the polygon of step 1.
    QCOMPARE(stored.size(), 6);
    QCOMPARE(stored.at(3).toObject().value(QStringLiteral("roi_type")).toString(), QStringLiteral("polygon"));
    // The import also added a count of 0 for a step the older table did not mention.
    QVERIFY(q.exec(QStringLiteral("select value from cammer0 where name='detect7'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("0"));

    // Imported once: later loads read the row, not the older table.
    QVERIFY(q.exec(QStringLiteral("update cammer0 set value='0' where name='detect0'")));
    Model again = newModel(0);
    again->LoadDtafromDB(query());
    QCOMPARE(again->roiCount[0], 3);
}

// setSelectRoi takes a snapshot of the selected region's parameters. syncParam then adds the
// change since that snapshot to the other regions of the same step and function type, so they keep
// their differences from each other.
void TestCammerSingleton::syncParamFollowsTheSelectedRegion()
{
    MoJuWizard win;
    // syncParam works on the step the main window is editing, so the window must exist and be set
    // before a region is selected.
    win.editDetect = 1;
    gpWin = &win;
    Model m = newModel();
    m->roiCount[1] = 4;
    const int types[4] = {0, 0, 1, 0};
    for (int r = 0; r < 4; ++r) {
        m->funcType[1][r] = types[r];
        m->param1[1][r] = 10 * (r + 1);
        m->param2[1][r] = 100;
        m->param3[1][r] = 5;
        m->param4[1][r] = 7;
    }
    m->param2[1][3] = 0x7FFFFFF0; // packed bounds wrap like 32-bit words
    m->roiCount[0] = 1;
    m->param1[0][0] = 100;

    m->setSelectRoi(0);
    QCOMPARE(m->selRoi, 0);
    QCOMPARE(m->selParam1, 10);
    // From 10 to 15 is a change of 5, which takes region 1 from 20 to 25 and region 3 from 40 to
    // 45.
    m->param1[1][0] += 5;
    m->param2[1][0] += 0x20;
    m->param3[1][0] -= 2;
    m->param4[1][0] = 99;
    m->syncParam(0);
    QCOMPARE(m->param1[1][0], 15);
    QCOMPARE(m->param1[1][1], 25);
    QCOMPARE(m->param1[1][2], 30); // other type
    QCOMPARE(m->param1[1][3], 45);
    QCOMPARE(m->param2[1][1], 100 + 0x20);
    // 0x7FFFFFF0 + 0x20 passes the largest positive int, so the expected value is written as an
    // unsigned word and converted.
    QCOMPARE(m->param2[1][3], int(0x80000010u));
    QCOMPARE(m->param3[1][3], 3);
    QCOMPARE(m->param4[1][1], 7);   // never synchronised
    QCOMPARE(m->param1[0][0], 100); // other step
    QCOMPARE(m->selParam1, 15);     // new snapshot

    // syncParam took a new snapshot, so a second call finds a difference of 0. Otherwise the same
    // change would be added again.
    m->syncParam(0); // nothing changed since the snapshot
    QCOMPARE(m->param1[1][1], 25);
    // The step has regions 0 to 3, so selecting 4 is refused and the earlier selection stays.
    m->setSelectRoi(4); // not a region of the step
    QCOMPARE(m->selRoi, 0);
    m->syncParam(-1);
    QCOMPARE(m->param1[1][3], 45);
}

// Models may be compared and copied as raw memory. This holds only while the class has no padding
// and its constructor sets every byte, so a new field must not break either.
void TestCammerSingleton::modelsCopyAndCompareAsOneBlock()
{
    Model a = newModel(3);
    Model b = newModel(3);
    QCOMPARE(std::memcmp(a.get(), b.get(), sizeof(CammerSingleton)), 0);
    QCOMPARE(a->owner, mView.get());
    QCOMPARE(a->cameraIndex, 3);
    // The last slot of the last step shows that the starting values reach the end of the arrays.
    QCOMPARE(a->circles[7][99].handle, -1);
    QCOMPARE(a->polygons[7][99].node, -1);

    a->SetAllROIs(QJsonArray{region(0, 0, "rect", QStringLiteral("Defect"), {10, 10, 20, 20})});
    QVERIFY(std::memcmp(a.get(), b.get(), sizeof(CammerSingleton)) != 0);
    *b = *a; // member-wise copy equals the block copy: no hidden padding
    QCOMPARE(std::memcmp(a.get(), b.get(), sizeof(CammerSingleton)), 0);
    Model c = newModel(3);
    std::memcpy(static_cast<void*>(c.get()), a.get(), sizeof(CammerSingleton));
    QCOMPARE(std::memcmp(a.get(), c.get(), sizeof(CammerSingleton)), 0);
}

void TestCammerSingleton::leanCopyAndCompareMatchTheBlock()
{
    // copyFrom and sameAs touch only the polygon slots in use; their results
    // are those of the block copy and comparison. A polygon that is read
    // again with fewer nodes gives its freed slots back as zeros.
    const auto poly = [](int n, int dx) {
        // Lays the nodes out in rows of seven, 30 pixels apart, with odd nodes 9 lower. Even 300
        // nodes end at y = 100 + 42 * 20 + 9 = 949, inside the screen limits, so clamping does not
        // alter them.
        QJsonArray nodes;
        for (int i = 0; i < n; ++i)
            nodes.append(QJsonArray{100 + dx + (i % 7) * 30, 100 + (i / 7) * 20 + (i % 2) * 9});
        return nodes;
    };
    Model a = newModel(2);
    // The first reading uses 40 nodes and the second only 6, so 34 slots must be cleared for the
    // block comparison with a model that never used them. Region 99 of step 5 covers the last
    // region slot of a step.
    a->SetAllROIs(QJsonArray{region(0, 0, "polygon", QStringLiteral("Defect"), poly(40, 0)),
                             region(5, 99, "polygon", QStringLiteral("white area"), poly(12, 5))});
    a->SetAllROIs(QJsonArray{region(0, 0, "polygon", QStringLiteral("Defect"), poly(6, 0)),
                             region(5, 99, "polygon", QStringLiteral("white area"), poly(12, 5))});
    Model fresh = newModel(2);
    fresh->SetAllROIs(QJsonArray{region(0, 0, "polygon", QStringLiteral("Defect"), poly(6, 0)),
                                 region(5, 99, "polygon", QStringLiteral("white area"), poly(12, 5))});
    QCOMPARE(std::memcmp(a.get(), fresh.get(), sizeof(CammerSingleton)), 0);
    QVERIFY(a->sameAs(*fresh));

    // Over a model with more nodes in use, and with other regions.
    Model b = newModel(2);
    // copyFrom has to clear the 294 polygon slots beyond the 6 it copies, and remove the circle
    // that the source does not have.
    b->SetAllROIs(QJsonArray{region(0, 0, "polygon", QStringLiteral("Defect"), poly(300, 1)),
                             region(1, 3, "circle", QStringLiteral("Defect"), {400, 300, 5, 50})});
    QVERIFY(!b->sameAs(*a));
    b->copyFrom(*a);
    QCOMPARE(std::memcmp(a.get(), b.get(), sizeof(CammerSingleton)), 0);
    QVERIFY(b->sameAs(*a) && a->sameAs(*b));

    // Any one difference is seen: a node in use, the node count, a field
    // after the nodes, the owner.
    b->polygons[5][99].imageNodes[11] = QPoint(1, 1);
    QVERIFY(!b->sameAs(*a));
    b->copyFrom(*a);
    b->polygons[0][0].setNodeCount(5);
    QVERIFY(!b->sameAs(*a));
    b->copyFrom(*a);
    // This polygon belongs to no region in use, but its plain fields are compared all the same.
    b->polygons[3][3].node = 4;
    QVERIFY(!b->sameAs(*a));
    b->copyFrom(*a);
    b->owner = nullptr;
    QVERIFY(!b->sameAs(*a));
    // The copy brings back the owner pointer as well, so the two models match again.
    b->copyFrom(*a);
    QVERIFY(b->sameAs(*a));
}

// The tests create widgets, so they need the application object that QTEST_MAIN sets up before
// running them.
QTEST_MAIN(TestCammerSingleton)
#include "tst_cammersingleton.moc"
