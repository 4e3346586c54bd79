// The "set" record confirming the settings panel writes, the comparison
// that decides whether it asks at all, and what a refusal sends back to
// the live cameras.
#include <QtTest>

#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "settings/camerarestore.h"
#include "settings/changerecord.h"
#include "testinstall.h"

// Feeds pairs of WizardPara, mostly a default object and an edited copy, to the code behind a
// confirmed or refused change. buildChangeRecord turns the differences into text, compareSettings
// and sameSettings report them as flags or a yes/no, and planCameraResend picks what one camera
// must be sent again. mInstall is built with the test object, so it exists before initTestCase
// calls main_init, and that runs ahead of the tests.
class TestChangeRecord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void entries_data();
    void entries();
    void severalChangesInTableOrder();
    void chineseRecord();
    void comparison();
    void refusalResend();

private:
    TestInstall mInstall;
};

void TestChangeRecord::initTestCase()
{
    main_init();
    gLan = 1;
}

using Edit = std::function<void(WizardPara&)>;
// Registers the function type with Qt's metatypes, which addColumn and QFETCH need to carry an
// edit in a table row. It has to stand before the first use of either with Edit.
Q_DECLARE_METATYPE(Edit)

void TestChangeRecord::entries_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected"); // after text 235

    QTest::newRow("product delay") << Edit([](WizardPara& p) { p.trigInDelay[0] = 15; })
                                   << ", The time delay for detection Prodis changed from 0 to 15";
    // Index 1 is the mold detection, index 0 the product detection.
    QTest::newRow("mold re-check") << Edit([](WizardPara& p) { p.reCheckTimes[1] = 3; })
                                   << ", The automatic redetecting times for detection Mold is changed from 0 to 3";
    QTest::newRow("flag on") << Edit([](WizardPara& p) { p.isHalfAuto = 1; }) << ", Semiauto is changed to active";
    QTest::newRow("flag off") << Edit([](WizardPara& p) { p.isUseSURF = 0; })
                              << ", Enable similarity is changed to deactive";
    // Cameras count from 1 in the text and from 0 in the arrays, so gain[2] reads as camera 3 and
    // gamma[7] as camera 8.
    QTest::newRow("camera 3 gain") << Edit([](WizardPara& p) { p.gain[2] = 9; })
                                   << ", The gain of camera 3 is changed from 0 to 9";
    QTest::newRow("camera 8 gamma") << Edit([](WizardPara& p) { p.gamma[7] = 100; })
                                    << ", the Gamma of camera 8 is changed from 0 to 100";
    QTest::newRow("clamp allowed") << Edit([](WizardPara& p) { p.isCloseAllow = 1; })
                                   << ", Stop clamping when stopping detection is changed to Prohibit to clamp";
    QTest::newRow("output state") << Edit([](WizardPara& p) { p.trigOut[2] = 1; })
                                  << ", Alarm initial state is changed from 0 to 1";
    // The entry tells that the password changed but shows neither the old nor the new one.
    QTest::newRow("password") << Edit([](WizardPara& p) { p.setPassword("other"); })
                              << ", the password has been modified";
    // The name in this entry is the one entries() passes to buildChangeRecord as its last
    // argument.
    QTest::newRow("not save OK") << Edit([](WizardPara& p) { p.isNotSaveOK = 1; }) << ", NOTSAVE is changed to active";
    // Settings without an entry leave the record at text 235 alone.
    QTest::newRow("pulse3 only") << Edit([](WizardPara& p) { p.pulse3 = 7; }) << "";
    // Indexes 0 and 1 of trigInDelay have entries in the record, index 5 has none.
    QTest::newRow("mode-3 delay") << Edit([](WizardPara& p) { p.trigInDelay[5] = 7; }) << "";
    QTest::newRow("chosen mode") << Edit([](WizardPara& p) { p.sysFunSaved = 3; }) << "";
    QTest::newRow("mirror") << Edit([](WizardPara& p) { p.isHMirror[0] = 1; }) << "";
}

void TestChangeRecord::entries()
{
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    WizardPara old;
    // Set before the copy, so both sides start at 1: the "flag off" row needs a 1 to turn into 0,
    // and the other rows see no difference in this field.
    old.isUseSURF = 1;
    WizardPara neu = old;
    edit(neu);
    QCOMPARE(buildChangeRecord(old, neu, 1, QStringLiteral("NOTSAVE")),
             QStringLiteral("Modify the system parameters") + expected);
}

void TestChangeRecord::severalChangesInTableOrder()
{
    WizardPara old;
    WizardPara neu = old;
    // Edited in another order than the table's.
    neu.isPswUsed = 1;
    neu.isUseWhiteArea = 1;
    neu.isShowAll = 1;
    neu.exposeTime[1] = 40;
    neu.trigInDelay[1] = 20;
    QCOMPARE(buildChangeRecord(old, neu, 1, QString()),
             QStringLiteral("Modify the system parameters"
                            ", The time delay for detection Moldis changed from 0 to 20"
                            ", The exposure time of camera 2is changed from 0 to 40 "
                            ", Display all the parameters is changed to active"
                            ", Enable white area is changed to active"
                            ", Enable Password is changed to active"));
}

void TestChangeRecord::chineseRecord()
{
    WizardPara old;
    WizardPara neu = old;
    // The expected text is put together from the text table: text 244 fills the first place in
    // text 245, then come the old value 0 and the new value 2.
    neu.speed = 2;
    QCOMPARE(buildChangeRecord(old, neu, 0, QString()),
             gaLanStr[235][0] + gaLanStr[245][0].arg(gaLanStr[244][0]).arg(0).arg(2));
}

void TestChangeRecord::comparison()
{
    WizardPara a;
    WizardPara b = a;
    QVERIFY(sameSettings(a, b));
    b.pulse3 = 1; // no entry and no follow-up, still a change
    QVERIFY(!sameSettings(a, b));
    // Makes the two equal again, so the next check rests on the mirror flag alone.
    b = a;
    b.isVMirror[3] = 1;
    QVERIFY(!sameSettings(a, b));

    b = a;
    b.angle = 10;
    b.zoomLayers = 3;
    b.numPicOK = 5;
    b.isGrayHue = 1;
    b.sysFunSaved = 2;
    b.exposeTime[4] = 1;
    // Exposure is flagged per camera: the edit at index 4 leaves index 3 unflagged. sysFunSaved is
    // flagged here although it has no entry in the record.
    const SettingsChanges c = compareSettings(a, b);
    QVERIFY(c.findShape && c.accuracy && c.pictures && c.port && c.sysFun && c.exposeTime[4]);
    QVERIFY(!c.cannyT && !c.diffAmpl && !c.speed && !c.leftR && !c.exposeTime[3]);
}

void TestChangeRecord::refusalResend()
{
    WizardPara confirmed;
    WizardPara edited = confirmed;
    edited.exposeTime[1] = 50;
    edited.isHMirror[1] = 1;
    edited.isAutoWDR = 1;
    edited.speed = 9; // a restored default speed never reached the cameras

    CameraResend r = planCameraResend(edited, confirmed, 1, false);
    QVERIFY(r.exposeTime && r.hMirror && r.wdr);
    QVERIFY(!r.gain && !r.sharp && !r.contrast && !r.gamma && !r.vMirror && !r.speed);

    // Exposure and mirror are equal at camera index 0, so neither is due. isAutoWDR is not kept
    // per camera, so wdr still is.
    r = planCameraResend(edited, confirmed, 0, false);
    QVERIFY(!r.exposeTime && !r.hMirror && r.wdr);

    // Automatic shading switched off: exposure and speed go again.
    r = planCameraResend(confirmed, confirmed, 0, true);
    // Both settings are the same object, so the last argument alone brings exposure and speed
    // back.
    QVERIFY(r.exposeTime && r.speed && !r.wdr);

    // Index 8 is one past camera 8, whose index is 7. Exposure and speed stay out even with the
    // last argument true.
    r = planCameraResend(edited, confirmed, 8, true);
    QVERIFY(!r.exposeTime && !r.speed);
}

QTEST_MAIN(TestChangeRecord)
#include "tst_changerecord.moc"
