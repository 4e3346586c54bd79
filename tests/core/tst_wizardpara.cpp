// The parameter set: range repair at load, the values derived from the
// working mode, and the JSON document (keys, nesting, malformed input).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "core/main.h"
#include "core/wizardpara.h"
#include "testinstall.h"

using IntField = int WizardPara::*;
// Test data travels in QVariants, so a pointer to a member has to be registered before addColumn
// and QFETCH can use it. It lets a single test body work on whichever int field a row names.
Q_DECLARE_METATYPE(IntField)

namespace {

// A set as a fresh load from an empty document leaves it, then repaired.
WizardPara repairedSet()
{
    // Tests start from here so that every other field is already in range and a later
    // CheckParamRange changes only what the test has altered. The constructor's own defaults are
    // overwritten by the load, so they play no part.
    WizardPara p;
    p.SetParamfromJson(QJsonObject());
    p.CheckParamRange();
    return p;
}

// Gives every number of the document a distinct value.
QJsonValue numberAll(const QJsonValue& v, int& counter)
{
    // The counter is passed by reference through the recursion, so numbers stay distinct across
    // all levels. With the counter at 0, {"a": 5, "b": [7, 7]} becomes {"a": 1, "b": [2, 3]}.
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray())
            out.append(numberAll(e, counter));
        return out;
    }
    if (v.isObject()) {
        QJsonObject out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), numberAll(it.value(), counter));
        return out;
    }
    // The increment comes first, so no value is 0. Zero is what a key that was not read would
    // leave, and it must not look like a match. Strings, booleans and nulls pass through
    // unchanged.
    if (v.isDouble())
        return ++counter;
    return v;
}

} // namespace

// The tests fall into three groups: the repair of single values, the values that CheckParamRange
// derives from the mode, and reading and writing the JSON document. Each test builds its own sets,
// but gLan and gDNum are globals that the calls change.
class TestWizardPara : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Loading and repairing both
    // write gLan, and the round trip leaves a number in it that is no language at all, so every
    // test starts again from 0.
    void init() { gLan = 0; }

    void repairsScalarFields_data();
    void repairsScalarFields();
    void repairsCameraAndArrayFields();
    void repairsSensitivityRange_data();
    void repairsSensitivityRange();
    void forcesADetectionType();
    void repairsLanguageAndMode();

    void derivesStandardMode();
    void derivesTwoColorAndTurntable_data();
    void derivesTwoColorAndTurntable();
    void derivesMultiDetection();

    void writesEveryKeyAndReadsItBack();
    void readsMalformedDocuments();
    void passwordLimits();
    void constructorDefaults();
};

// Most rows sit on or just beyond a limit, so a comparison changed from "greater" to "greater or
// equal" shows up as a failing row.
void TestWizardPara::repairsScalarFields_data()
{
    QTest::addColumn<IntField>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    auto row = [](const char* name, IntField f, int v, int e) { QTest::newRow(name) << f << v << e; };
    // Zero is a value of its own here and must survive, although 10 is already too small. 30 and
    // 9999 are kept, and everything else tested falls back to 600.
    row("pydNum 0 stays (never off)", &WizardPara::pydNum, 0, 0);
    row("pydNum 10", &WizardPara::pydNum, 10, 600);
    row("pydNum 10000", &WizardPara::pydNum, 10000, 600);
    row("pydNum 30", &WizardPara::pydNum, 30, 30);
    row("pydNum 9999", &WizardPara::pydNum, 9999, 9999);
    row("pydNum -1", &WizardPara::pydNum, -1, 600);
    // Zero days is not accepted as a setting: it is what a document without the key loads, and the
    // repair turns it into 31.
    row("saveImageDays -5", &WizardPara::saveImageDays, -5, 31);
    row("saveImageDays 0", &WizardPara::saveImageDays, 0, 31);
    row("saveImageDays 1", &WizardPara::saveImageDays, 1, 1);
    // The count has to fit the eight-entry detection tables, so 8 is the highest value kept. One
    // is too few and becomes 2, just as 9 does.
    row("detectNum 9", &WizardPara::detectNum, 9, 2);
    row("detectNum 1", &WizardPara::detectNum, 1, 2);
    row("detectNum 8", &WizardPara::detectNum, 8, 8);
    // Values from 8000 to 8255 are kept as they are. 8256 and the low values tested, 0 and -3, go
    // back to 8000.
    row("cannyT 8000", &WizardPara::cannyT, 8000, 8000);
    row("cannyT 8001 shape threshold kept", &WizardPara::cannyT, 8001, 8001);
    row("cannyT 8254 shape threshold kept", &WizardPara::cannyT, 8254, 8254);
    row("cannyT 8255", &WizardPara::cannyT, 8255, 8255);
    row("cannyT 8256", &WizardPara::cannyT, 8256, 8000);
    row("cannyT 0", &WizardPara::cannyT, 0, 8000);
    row("cannyT -3", &WizardPara::cannyT, -3, 8000);
    // The limit itself, 100000, is still valid. One more gives the default of 100, not the limit.
    row("defect_areaMin 100000", &WizardPara::defect_areaMin, 100000, 100000);
    row("defect_areaMin 100001", &WizardPara::defect_areaMin, 100001, 100);
    row("defect_areaMin 0", &WizardPara::defect_areaMin, 0, 100);
    row("defect_minWH 101", &WizardPara::defect_minWH, 101, 3);
    row("numTemp 0", &WizardPara::numTemp, 0, 10);
    row("numTemp 100", &WizardPara::numTemp, 100, 100);
    // For these counters and delays the fallback is 0, whether the value was too low or too high.
    row("numPicNG -1", &WizardPara::numPicNG, -1, 0);
    row("numPicOK 20000", &WizardPara::numPicOK, 20000, 20000);
    row("numPicOK 20001", &WizardPara::numPicOK, 20001, 0);
    row("preCut 10001", &WizardPara::preCut, 10001, 0);
    row("pulse0 -2", &WizardPara::pulse0, -2, 0);
    row("pulse1 10000", &WizardPara::pulse1, 10000, 10000);
    row("accuracy 11", &WizardPara::accuracy, 11, 5);
    row("zoomLayers -1", &WizardPara::zoomLayers, -1, 5);
    row("isFindShape 2", &WizardPara::isFindShape, 2, 0);
    row("isFindShape 1", &WizardPara::isFindShape, 1, 1);
    // A bad value is replaced with the default of its field and not moved to the nearest limit:
    // 181 becomes 0, not 180, and speed 101 becomes 12, not 100.
    row("angle 181", &WizardPara::angle, 181, 0);
    row("angle 180", &WizardPara::angle, 180, 180);
    row("diffAmpl 5", &WizardPara::diffAmpl, 5, 0);
    row("speed 101", &WizardPara::speed, 101, 12);
    row("inTime -1", &WizardPara::inTime, -1, 60);
    // This field has a very wide range, so a value of 100000000 has to pass while -1 goes back to
    // 60.
    row("inTime 100000000", &WizardPara::inTime, 100000000, 100000000);
    row("isCom 101", &WizardPara::isCom, 101, 0);
    row("minSpot 0", &WizardPara::minSpot, 0, 3);
    row("minSpot 101", &WizardPara::minSpot, 101, 3);
}

// Only the named field is put out of range after the set has been repaired, so the second repair
// shows the rule for that field alone.
void TestWizardPara::repairsScalarFields()
{
    QFETCH(IntField, field);
    QFETCH(int, value);
    QFETCH(int, expected);
    WizardPara p = repairedSet();
    p.*field = value;
    p.CheckParamRange();
    QCOMPARE(p.*field, expected);
}

// Each bad value goes into a different camera entry, which shows that the repair walks the arrays
// and does not stop at entry 0. The limit of 10000 is still valid, while 10001 is not.
void TestWizardPara::repairsCameraAndArrayFields()
{
    WizardPara p = repairedSet();
    p.exposeTime[3] = -1;
    p.exposeTime[4] = 10000;
    p.gain[0] = 10001;
    p.sharp[1] = -7;
    p.contrast[2] = 20000;
    p.gamma[7] = -1;
    p.isHMirror[0] = 5; // mirror flags are not tested
    // The two entries follow different rules: 99999 stays in entry 0, while 10001 in entry 1 is
    // already too much and becomes 0.
    p.reCheckTimes[0] = 99999;
    p.reCheckTimes[1] = 10001;
    p.CheckParamRange();
    QCOMPARE(p.exposeTime[3], 30);
    QCOMPARE(p.exposeTime[4], 10000);
    QCOMPARE(p.gain[0], 32);
    QCOMPARE(p.sharp[1], 0);
    // The repair gives contrast 50 and gamma 70, whereas a load without camera data gives 120 for
    // both. These are two separate sets of defaults.
    QCOMPARE(p.contrast[2], 50);
    QCOMPARE(p.gamma[7], 70);
    QCOMPARE(p.isHMirror[0], 5);
    QCOMPARE(p.reCheckTimes[0], 99999);
    QCOMPARE(p.reCheckTimes[1], 0);
}

// The two limits are repaired as a pair. They are kept only if both lie in 0 to 255 and min is
// below max; otherwise both are reset. With -1 and 200 the valid 200 is lost as well, and the
// result is 0 and 255.
void TestWizardPara::repairsSensitivityRange_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expMin");
    QTest::addColumn<int>("expMax");
    QTest::newRow("full range") << 0 << 255 << 0 << 255;
    QTest::newRow("inner range") << 10 << 200 << 10 << 200;
    QTest::newRow("min negative") << -1 << 200 << 0 << 255;
    QTest::newRow("max above 255") << 0 << 256 << 0 << 255;
    QTest::newRow("empty range") << 100 << 100 << 0 << 255;
    QTest::newRow("reversed") << 200 << 100 << 0 << 255;
    QTest::newRow("both 0 (empty document)") << 0 << 0 << 0 << 255;
}

void TestWizardPara::repairsSensitivityRange()
{
    QFETCH(int, min);
    QFETCH(int, max);
    WizardPara p = repairedSet();
    p.defectSensitivityMin = min;
    p.defectSensitivityMax = max;
    // The expected limits are fetched separately, and both are compared after a single repair,
    // since one bad limit also resets the other.
    QFETCH(int, expMin);
    QFETCH(int, expMax);
    p.CheckParamRange();
    QCOMPARE(p.defectSensitivityMin, expMin);
    QCOMPARE(p.defectSensitivityMax, expMax);
}

void TestWizardPara::forcesADetectionType()
{
    WizardPara p = repairedSet();
    // The empty document switched every type off, and the repair inside repairedSet has already
    // turned template matching on, because at least one type has to be active.
    QCOMPARE(p.isUseTempMatch, 1); // all seven off
    p.isUseTempMatch = 0;
    p.isUseColorSpot = 1; // does not count
    p.isUseIngore = 1;
    p.CheckParamRange();
    QCOMPARE(p.isUseTempMatch, 1);
    // With another counted type on, template matching may stay off. The two flags set earlier are
    // still on, so it is isUseBlackNumber alone that makes the difference.
    p.isUseTempMatch = 0;
    p.isUseBlackNumber = 1;
    p.CheckParamRange();
    QCOMPARE(p.isUseTempMatch, 0);
}

void TestWizardPara::repairsLanguageAndMode()
{
    WizardPara p = repairedSet();
    gLan = 4;
    // Mode 7 does not exist, so it becomes 0. The saved mode 3 would be valid by itself but is
    // still expected to be 0, because the repair overwrites it with the repaired running mode.
    p.sysFun = 7;
    p.sysFunSaved = 3;
    p.CheckParamRange();
    QCOMPARE(gLan, 0);
    QCOMPARE(p.sysFun, 0);
    QCOMPARE(p.sysFunSaved, 0);
    QCOMPARE(gDNum, 2);
    // 3 is the last language and must be kept. Mode 2 is valid too, and the saved mode follows it.
    gLan = 3;
    p.sysFun = 2;
    p.CheckParamRange();
    QCOMPARE(gLan, 3);
    QCOMPARE(p.sysFunSaved, 2);
}

// In mode 0 only detection 0 depends on isUse0. The second trigger is 2 with isHalfAuto and 0
// without it, and outputs 4 to 7 hold the opposite of isNG0Pulse.
void TestWizardPara::derivesStandardMode()
{
    WizardPara p = repairedSet();
    p.sysFun = 0;
    p.isUse0 = 1;
    p.isHalfAuto = 1;
    p.isNG0Pulse = 0;
    p.CheckParamRange();
    QCOMPARE(gDNum, 2);
    QCOMPARE(p.ioDetectNum, 4);
    QCOMPARE(p.detectEnable[0], 1);
    QCOMPARE(p.detectEnable[1], 1);
    QCOMPARE(p.detectTrigin[0], 0);
    QCOMPARE(p.detectTrigin[1], 2);
    for (int i = 4; i < 8; ++i)
        QCOMPARE(p.trigOut[i], 1);
    // Output 8 lies just past the group that is switched together and must keep its 0.
    QCOMPARE(p.trigOut[8], 0);

    // The same set is repaired again with all three switches reversed. The derived fields must
    // follow, so the repair has to compute them anew each time and not only fill in empty ones.
    p.isUse0 = 0;
    p.isHalfAuto = 0;
    p.isNG0Pulse = 1;
    p.CheckParamRange();
    QCOMPARE(p.detectEnable[0], 0);
    QCOMPARE(p.detectTrigin[1], 0);
    for (int i = 4; i < 8; ++i)
        QCOMPARE(p.trigOut[i], 0);
}

// isLeftR picks the enabled pair: 0 gives detections 0 and 1, 1 gives 2 and 3, and 2 or 3 gives
// all four. In mode 1 the first trigger stays 0 and the second is 2, 3 or 255 to match. In mode 2
// the first is 0, 3 or 255, and the second repeats it unless isHalfAuto sets it to 2.
void TestWizardPara::derivesTwoColorAndTurntable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("leftR");
    QTest::addColumn<int>("halfAuto");
    QTest::addColumn<QList<int>>("enable"); // entries 0..3, with isUse0 = 1
    QTest::addColumn<QList<int>>("trigin"); // entries 0, 1
    QTest::newRow("m1 first") << 1 << 0 << 0 << QList<int>{1, 1, 0, 0} << QList<int>{0, 2};
    QTest::newRow("m1 second") << 1 << 1 << 1 << QList<int>{0, 0, 1, 1} << QList<int>{0, 3};
    QTest::newRow("m1 both") << 1 << 2 << 0 << QList<int>{1, 1, 1, 1} << QList<int>{0, 255};
    // A value outside 0 to 3 has the same effect as 0, so the first pair is enabled.
    QTest::newRow("m1 leftR 9 -> first") << 1 << 9 << 0 << QList<int>{1, 1, 0, 0} << QList<int>{0, 2};
    QTest::newRow("m2 first") << 2 << 0 << 0 << QList<int>{1, 1, 0, 0} << QList<int>{0, 0};
    QTest::newRow("m2 first half") << 2 << 0 << 1 << QList<int>{1, 1, 0, 0} << QList<int>{0, 2};
    QTest::newRow("m2 second") << 2 << 1 << 0 << QList<int>{0, 0, 1, 1} << QList<int>{3, 3};
    QTest::newRow("m2 second half") << 2 << 1 << 1 << QList<int>{0, 0, 1, 1} << QList<int>{3, 2};
    QTest::newRow("m2 both (3)") << 2 << 3 << 0 << QList<int>{1, 1, 1, 1} << QList<int>{255, 255};
    QTest::newRow("m2 both half") << 2 << 2 << 1 << QList<int>{1, 1, 1, 1} << QList<int>{255, 2};
}

void TestWizardPara::derivesTwoColorAndTurntable()
{
    QFETCH(int, mode);
    QFETCH(int, leftR);
    QFETCH(int, halfAuto);
    QFETCH(QList<int>, enable);
    QFETCH(QList<int>, trigin);
    WizardPara p = repairedSet();
    p.sysFun = mode;
    p.isLeftR = leftR;
    p.isHalfAuto = halfAuto;
    // The expected lists hold exactly 1 for entry 0, so a repair that copied the 7 into
    // detectEnable would fail.
    p.isUse0 = 7; // any non-zero counts as 1
    p.CheckParamRange();
    QCOMPARE(gDNum, 4);
    QCOMPARE(p.ioDetectNum, 4);
    QVERIFY(p.isLeftR >= 0 && p.isLeftR <= 3);
    // The extra parentheses are required: the preprocessor would otherwise take the commas inside
    // the braces as separators between macro arguments.
    QCOMPARE((QList<int>{p.detectEnable[0], p.detectEnable[1], p.detectEnable[2], p.detectEnable[3]}), enable);
    QCOMPARE((QList<int>{p.detectTrigin[0], p.detectTrigin[1]}), trigin);
}

// In mode 3 the number of detections comes from detectNum, and each step gets its trigger by way
// of two tables. Entry 0 of CurOutDetectNo is 2, so step 0 uses CurDetectTrigin[2], whose 4
// becomes 5 in detectTrigin. Entry 2 is 0, so step 2 uses CurDetectTrigin[0], whose 1 becomes 2.
void TestWizardPara::derivesMultiDetection()
{
    WizardPara p = repairedSet();
    p.sysFun = 3;
    p.detectNum = 3;
    const int outNo[8] = {2, -1, 0, 5, 5, 5, 5, 5};
    std::copy(outNo, outNo + 8, p.CurOutDetectNo);
    p.CurDetectTrigin[2] = 4; // input 6
    p.CurDetectTrigin[0] = 1; // input 3
    p.CheckParamRange();
    QCOMPARE(gDNum, 3);
    QCOMPARE(p.ioDetectNum, 3);
    // Step 1 is off because its entry is -1. Steps 3 to 7 are off although their entries hold 5,
    // because detectNum is 3. A step that is off has the trigger -1.
    QCOMPARE((QList<int>(p.detectEnable, p.detectEnable + 8)), (QList<int>{1, 0, 1, 0, 0, 0, 0, 0}));
    QCOMPARE((QList<int>(p.detectTrigin, p.detectTrigin + 8)), (QList<int>{5, -1, 2, -1, -1, -1, -1, -1}));
    QCOMPARE(p.detectOutNo[0], 2);
    QCOMPARE(p.detectOutNo[2], 0);

    // Rows and trigger indexes outside the tables disable the step.
    p.CurOutDetectNo[0] = 9;
    p.CurOutDetectNo[2] = 3;
    p.CurDetectTrigin[3] = 8;
    p.CheckParamRange();
    QCOMPARE(p.detectEnable[0], 0);
    QCOMPARE(p.detectTrigin[0], -1);
    QCOMPARE(p.detectEnable[2], 0);
    QCOMPARE(p.detectTrigin[2], -1);
}

void TestWizardPara::writesEveryKeyAndReadsItBack()
{
    WizardPara a;
    QJsonObject doc;
    a.GetParamstoJson(doc);
    const QStringList keys = doc.keys();
    // The exact number of top-level keys is fixed on purpose: a key added to or dropped from the
    // writer fails here until the count is changed with it.
    QCOMPARE(keys.size(), 91);
    for (const char* k : {"CustomIO", "diskSaveImage", "internalparam", "cameras", "lanIndex", "sysFun", "password",
                          "isShieldAlarm", "isNotSaveOK", "isAddNGTemps", "trigOut", "trigInDelay"})
        QVERIFY2(doc.contains(QLatin1String(k)), k);
    // These fields are derived by the repair or belong to the running program, so they must not
    // turn up in the document.
    for (const char* k : {"detectEnable", "detectTrigin", "detectOutNo", "ioDetectNum", "trigIn", "sysFunSaved",
                          "groupName", "groupIndex", "isSaveMode"})
        QVERIFY2(!doc.contains(QLatin1String(k)), k);
    QCOMPARE(doc.value("cameras").toArray().size(), 8);
    QCOMPARE(doc.value("trigInDelay").toArray().size(), 9);
    QCOMPARE(doc.value("reCheckTimes").toArray().size(), 2);
    // QJsonObject returns its keys sorted, so the expected list has to be in alphabetical order,
    // whatever order the writer uses.
    QCOMPARE(doc.value("CustomIO").toObject().keys(),
             (QStringList{"CurDetectTrigin", "CurOutDetectNo", "CutOutputMode", "InputName", "OutputName", "detectNum",
                          "isOrderdetect"}));

    // Every number distinct: whatever the reader puts where, the writer
    // must give back the same document.
    int counter = 0;
    QJsonObject numbered = numberAll(doc, counter).toObject();
    // Numbering leaves strings alone, so the password gets its own value, with both kinds of quote
    // and a character outside ASCII to test escaping and UTF-8.
    numbered.insert("password", QStringLiteral("pa'ss\"wörd"));
    WizardPara b;
    b.SetParamfromJson(numbered);
    // This is set by hand because CheckParamRange would also replace most of the numbers, which
    // are far from valid settings. Without it the writer, which takes "sysFun" from the saved
    // mode, would not return the number that was read.
    b.sysFunSaved = b.sysFun; // what the repair does after a load
    QJsonObject back;
    b.GetParamstoJson(back);
    QCOMPARE(QJsonDocument(back).toJson(), QJsonDocument(numbered).toJson());

    // Spot checks that keys land in the fields of their names.
    QCOMPARE(b.gain[2], numbered.value("cameras").toArray().at(2).toObject().value("gain").toInt());
    QCOMPARE(b.isVMirror[7], numbered.value("cameras").toArray().at(7).toObject().value("isVMirror").toInt());
    QCOMPARE(b.InputName[5], numbered.value("CustomIO").toObject().value("InputName").toArray().at(5).toInt());
    QCOMPARE(b.saveImageDays, numbered.value("diskSaveImage").toObject().value("saveImageDays").toInt());
    QCOMPARE(b.defectSensitivityMax, numbered.value("internalparam").toObject().value("defectSensitivityMax").toInt());
    QCOMPARE(b.trigInDelay[8], numbered.value("trigInDelay").toArray().at(8).toInt());
    QCOMPARE(b.isShieldAlarm, numbered.value("isShieldAlarm").toInt());
    QCOMPARE(b.isUseColorSpot, numbered.value("isUseColorSpot").toInt());
    QCOMPARE(b.sysFun, numbered.value("sysFun").toInt());
    QCOMPARE(gLan, numbered.value("lanIndex").toInt());
    QCOMPARE(QString::fromUtf8(b.passwordBytes()), QStringLiteral("pa'ss\"wörd"));

    // The running mode is not written: the saved one is.
    b.sysFun = 1;
    b.sysFunSaved = 2;
    b.GetParamstoJson(back);
    QCOMPARE(back.value("sysFun").toInt(), 2);
}

// Each block uses a set of its own, so that nothing read from one document can hide a value
// missing from the next.
void TestWizardPara::readsMalformedDocuments()
{
    {
        WizardPara p;
        // Scalars missing from the document become 0 and lose their constructor values, such as 31
        // for saveImageDays. Without a camera array the camera fields get the loader's own
        // defaults instead, 30 for exposeTime and 120 for contrast.
        p.SetParamfromJson(QJsonObject());
        QCOMPARE(p.detectNum, 0);
        QCOMPARE(p.saveImageDays, 0);
        QCOMPARE(p.defectSensitivityMax, 0);
        QCOMPARE(p.accuracy, 0);
        QCOMPARE(p.passwordBytes(), QByteArray());
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(p.exposeTime[i], 30);
            QCOMPARE(p.gain[i], 32);
            QCOMPARE(p.sharp[i], 0);
            QCOMPARE(p.contrast[i], 120);
            QCOMPARE(p.gamma[i], 120);
        }
        // A load may leave values that are not valid settings, such as a detectNum of 0, so
        // CheckParamRange has to follow it.
        p.CheckParamRange();
        QCOMPARE(p.detectNum, 2);
        QCOMPARE(p.saveImageDays, 31);
    }
    {
        // Three cameras, one of them empty, one not an object.
        WizardPara p;
        const QJsonObject doc =
            QJsonDocument::fromJson(R"({"cameras": [{"exposeTime": 77, "gain": 5}, {}, 3]})").object();
        p.SetParamfromJson(doc);
        QCOMPARE(p.exposeTime[0], 77);
        QCOMPARE(p.gain[0], 5);
        // An entry that is present but lacks a key reads as 0, and so does one that is not an
        // object. Only the entries past the end of the array get the loader's defaults, as camera
        // 3 does with 30.
        QCOMPARE(p.contrast[0], 0);
        QCOMPARE(p.exposeTime[1], 0);
        QCOMPARE(p.exposeTime[2], 0);
        QCOMPARE(p.exposeTime[3], 30);
        QCOMPARE(p.gamma[7], 120);
        p.CheckParamRange();
        // Zero is within the valid range of the exposure time, so the repair does not bring back
        // the 30.
        QCOMPARE(p.exposeTime[1], 0);
    }
    {
        WizardPara p;
        // All entries but the first are preset to 1, so that the result shows which of them the
        // one-element array in the document touches.
        for (int& v : p.isAddNGTemps)
            v = 1;
        p.isAddNGTemps[0] = 0;
        const QJsonObject doc = QJsonDocument::fromJson(R"({
            "isAddNGTemps": [1], "pydNum": 600.5, "isPswUsed": true, "numTemp": "12", "angle": null,
            "speed": 1e20, "inTime": -5, "trigInDelay": [4, 5], "trigOut": "x", "CustomIO": [1, 2],
            "diskSaveImage": {"saveImageDays": 9, "isDiskLostAlarm": "1"}, "password": 5917})")
                                    .object();
        p.SetParamfromJson(doc);
        // Entry 0 comes from the document and the other seven keep what they had. Arrays differ in
        // this: the entries that trigInDelay lacks are expected to be 0.
        QCOMPARE((QList<int>(p.isAddNGTemps, p.isAddNGTemps + 8)), (QList<int>{1, 1, 1, 1, 1, 1, 1, 1}));
        // Only whole numbers that fit an int are taken. 600.5, the boolean, the string "12", null
        // and 1e20 all read as 0, with no rounding or conversion.
        QCOMPARE(p.pydNum, 0);
        QCOMPARE(p.isPswUsed, 0);
        QCOMPARE(p.numTemp, 0);
        QCOMPARE(p.angle, 0);
        QCOMPARE(p.speed, 0);
        // The loader does not check ranges, so -5 arrives as it is. It would take CheckParamRange
        // to turn it into 60.
        QCOMPARE(p.inTime, -5);
        QCOMPARE((QList<int>(p.trigInDelay, p.trigInDelay + 9)), (QList<int>{4, 5, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(p.trigOut[0], 0);
        // CustomIO is an array here where an object is expected, so every value inside it counts
        // as missing.
        QCOMPARE(p.detectNum, 0);
        QCOMPARE(p.saveImageDays, 9);
        QCOMPARE(p.isDiskLostAlarm, 0);
        QCOMPARE(p.passwordBytes(), QByteArray()); // not a string: cleared
        // An empty array changes nothing, so the 1 from the previous load is still there.
        p.SetParamfromJson(QJsonDocument::fromJson(R"({"isAddNGTemps": []})").object());
        QCOMPARE(p.isAddNGTemps[0], 1);
    }
}

void TestWizardPara::passwordLimits()
{
    WizardPara p;
    QCOMPARE(p.passwordBytes(), QByteArray("5917"));
    // All loads go into the same set, because the test is about what happens to the password
    // already stored when a new one is refused.
    auto load = [&p](const QString& pw) {
        QJsonObject doc;
        doc.insert("password", pw);
        p.SetParamfromJson(doc);
    };
    // 98 bytes is the longest password accepted, and one more is refused as a whole, not cut down
    // to fit.
    load(QString(98, QLatin1Char('a')));
    QCOMPARE(p.passwordBytes(), QByteArray(98, 'a'));
    load(QString(99, QLatin1Char('b'))); // too long: kept
    QCOMPARE(p.passwordBytes(), QByteArray(98, 'a'));
    // The limit counts UTF-8 bytes and not characters: 50 characters would pass, but at three
    // bytes each they need 150.
    load(QString(50, QChar(0x4e2d))); // 50 characters, 150 UTF-8 bytes: kept
    QCOMPARE(p.passwordBytes(), QByteArray(98, 'a'));
    load(QStringLiteral("中文'\""));
    QCOMPARE(QString::fromUtf8(p.passwordBytes()), QStringLiteral("中文'\""));
    load(QStringLiteral("ab")); // a shorter one leaves no rest of the old one
    QCOMPARE(p.passwordBytes(), QByteArray("ab"));
    // The password before this one had three bytes for its first character, so index 3 held the
    // start of the second. A zero here shows that the old bytes were cleared and not just cut off
    // by a terminator at index 2.
    QCOMPARE(p.password[3], '\0');
}

// No load and no repair runs here, so these are the values of a set whose document was never read.
void TestWizardPara::constructorDefaults()
{
    WizardPara p;
    QCOMPARE(p.groupName, QStringLiteral("default"));
    QCOMPARE(p.accuracy, 5);
    QCOMPARE(p.zoomLayers, 5);
    QCOMPARE(p.saveImageDays, 31);
    QCOMPARE(p.defectSensitivity, 45);
    QCOMPARE(p.defectSensitivityMax, 255);
    QCOMPARE(p.detectNum, 2);
    // Entry 1 is on before any mode has been applied. The rest stays off until CheckParamRange
    // derives the real values.
    QCOMPARE((QList<int>(p.detectEnable, p.detectEnable + 8)), (QList<int>{0, 1, 0, 0, 0, 0, 0, 0}));

    // The lock password comes from the installation's defaults file.
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(TestInstall::writeFile(inst.path("defaults.ini"), "[param]\nlockPassword=12ab\n"));
    // A new set is built for each check because the constructor reads the file. Once the file is
    // removed, the next set has to fall back to the built-in password, so the value must not be
    // remembered between sets.
    QCOMPARE(WizardPara().passwordBytes(), QByteArray("12ab"));
    QVERIFY(QFile::remove(inst.path("defaults.ini")));
    QCOMPARE(WizardPara().passwordBytes(), QByteArray("5917"));
}

// As the Q_OBJECT class is defined in this source file, its moc output has to be included here,
// after the class.
QTEST_MAIN(TestWizardPara)
#include "tst_wizardpara.moc"
