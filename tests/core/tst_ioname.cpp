// IO names from "name.txt" or by working mode, and the special-feature
// exchange with the settings dialog.
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "core/ioname.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/mojuwizard.h"
#include "testinstall.h"

class TestIOName : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void namesFromUserFile();
    void namesByMode_data();
    void namesByMode();
    void multiDetectionNames();
    void specialFeatures();
};

void TestIOName::init()
{
    // Marker texts: the name shows which text id was used.
    for (int id : {301, 302, 303, 304, 305, 306, 307, 376, 377, 378, 379, 380, 381, 382})
        for (int lan = 0; lan < 4; ++lan)
            gaLanStr[id][lan] = QStringLiteral("%1/%2").arg(id).arg(lan);
    for (QString& s : gaName)
        s = QStringLiteral("old");
    gLan = 1;
}

void TestIOName::namesFromUserFile()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(TestInstall::writeFile(inst.path("name.txt"), "开模\r\nSafety door\nthird"));
    WizardPara p;
    p.sysFun = 3;
    p.LoadIOName();
    QCOMPARE(gaName[0], QStringLiteral("开模"));
    QCOMPARE(gaName[1], QStringLiteral("Safety door"));
    QCOMPARE(gaName[2], QStringLiteral("third"));
    for (int i = 3; i < 8; ++i)
        QCOMPARE(gaName[i], QString());
    for (int i = 8; i < 18; ++i)
        QCOMPARE(gaName[i], QStringLiteral("old"));
}

void TestIOName::namesByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("standard") << 0 << QList<int>{301, 302, 303, 304, 305, 306, 307, 304};
    QTest::newRow("two-color") << 1 << QList<int>{301, 302, 376, 377, 305, 378, 307, 304};
    QTest::newRow("turntable") << 2 << QList<int>{379, 380, 381, 382, 378, 306, 307, 304};
}

void TestIOName::namesByMode()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, ids);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    WizardPara p;
    p.sysFun = mode;
    p.LoadIOName();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(gaName[i], QStringLiteral("%1/1").arg(ids.at(i)));
    QCOMPARE(gaName[8], QStringLiteral("old"));
}

void TestIOName::multiDetectionNames()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    gLan = 0;
    WizardPara p;
    p.sysFun = 3;
    for (int i = 0; i < 8; ++i) {
        p.InputName[i] = 0;
        p.OutputName[i] = 1;
    }
    p.LoadIOName();
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8})
        QCOMPARE(gaName[i], QStringLiteral("开模到位"));
    QCOMPARE(gaName[1], QStringLiteral("302/0"));
    for (int i : {9, 10, 12, 13, 14, 15, 16, 17})
        QCOMPARE(gaName[i], QStringLiteral("允许顶针"));
    QCOMPARE(gaName[11], QStringLiteral("307/0"));

    // Other languages and the ends of the tables.
    gLan = 2;
    p.InputName[7] = 15;
    p.OutputName[7] = 13;
    p.LoadIOName();
    QCOMPARE(gaName[8], QStringLiteral("中子C退"));
    QCOMPARE(gaName[17], QStringLiteral("機手動作"));
    gLan = 3;
    p.LoadIOName();
    QCOMPARE(gaName[8], QStringLiteral("Neu C O"));

    // Indexes outside the tables give an empty name instead of a wild read.
    p.InputName[1] = 16;
    p.InputName[2] = -1;
    p.OutputName[0] = 14;
    p.LoadIOName();
    QCOMPARE(gaName[2], QString());
    QCOMPARE(gaName[3], QString());
    QCOMPARE(gaName[9], QString());
    QCOMPARE(gaName[0], QStringLiteral("Mol op"));
}

void TestIOName::specialFeatures()
{
    WizardPara p;
    // Without a main window the save mode reads as off and is not stored.
    gpWin = nullptr;
    QCOMPARE(p.getSpecialFeaturesToJson().value("isSaveMode").toInt(), 0);

    TestInstall inst; // the window needs an installation (its operation log)
    MoJuWizard win;
    gpWin = &win;
    p.isUseStatistics = 1;
    p.isDrawPolygonOpen = 1;
    p.isAddNGTemps[3] = 1;
    win.isSaveMode = true;
    const QJsonObject json = p.getSpecialFeaturesToJson();
    QCOMPARE(json.keys().size(), 12);
    QCOMPARE(json.value("isSaveMode").toInt(), 1);
    QCOMPARE(json.value("isUseStatistics").toInt(), 1);
    QCOMPARE(json.value("isCameraDisconnect").toInt(), 0);
    QCOMPARE(json.value("isAddNGTemps").toArray().size(), 8);

    // Back unchanged: everything as it was.
    WizardPara q;
    q.setSpecialFeaturesFromJson(json);
    QCOMPARE(q.getSpecialFeaturesToJson(), json);
    QVERIFY(win.isSaveMode);

    // Without "isSaveMode" the save mode goes off; an empty array leaves
    // the per-step flags; a short array sets only its entries.
    QJsonObject partial;
    partial.insert("isAddNGTemps", QJsonArray());
    partial.insert("isCameraDisconnect", 1);
    q.setSpecialFeaturesFromJson(partial);
    QVERIFY(!win.isSaveMode);
    QCOMPARE(q.isAddNGTemps[3], 1);
    QCOMPARE(q.isCameraDisconnect, 1);
    QCOMPARE(q.isUseStatistics, 0);
    partial.insert("isAddNGTemps", QJsonArray{1, "x"});
    q.setSpecialFeaturesFromJson(partial);
    QCOMPARE((QList<int>(q.isAddNGTemps, q.isAddNGTemps + 8)), (QList<int>{1, 0, 0, 1, 0, 0, 0, 0}));
    gpWin = nullptr;
}

QTEST_MAIN(TestIOName)
#include "tst_ioname.moc"
