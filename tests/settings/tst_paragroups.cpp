// Parameter groups: the name rules, the folder copies of backup, restore
// and delete, the factory package, and the panel's group block on a real
// main window (one group numbering for the status bar and the statistics,
// refused empty selections, the restart order of a restore).
#include <QDir>
#include <QFile>
#include <QtTest>

#include "dialogwatch.h"
#include "monitor/panelcontrol.h"
#include "platform/syspaths.h"
#include "settings/paragroups.h"
#include "settings/settingspages.h"
#include "settings/wizardparawidget.h"
#include "stats/resstatisticsparam.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

namespace {

bool write(const QString& file, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QByteArray read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<none>");
}

// Every file below dir, relative, sorted, as "path=content".
QStringList tree(const QString& dir)
{
    QStringList out;
    const QDir base(QFileInfo(dir).absoluteFilePath());
    QDirIterator it(base.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        out << base.relativeFilePath(file) + QLatin1Char('=') + QString::fromUtf8(read(file));
    }
    out.sort();
    return out;
}

QStringList groupTexts(const ComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << QStringLiteral("%1:%2").arg(combo->itemText(i)).arg(combo->itemData(i).toInt());
    return out;
}

} // namespace

class TestParaGroups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void names_data();
    void names();
    void listingNumbersGroupsWithDefault();
    void backupCopiesTheSetupAndReplacesAGroup();
    void restoreReplacesTheCurrentFolders();
    void refusedNamesTouchNothing();
    void factoryPackage();

    void panelBackupMakesTheGroupCurrent();
    void panelDeleteKeepsTheNumbering();
    void panelRefusesWithoutSelection();
    void panelRefusesUnsafeNames_data();
    void panelRefusesUnsafeNames();
    void panelBackupFailureKeepsTheCurrentGroup_data();
    void panelBackupFailureKeepsTheCurrentGroup();
    void panelRestoreRestarts();
    void panelFactoryReset();

private:
    WizardParaWidget* buildPanel();

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<SettingsPages> pages;
};

void TestParaGroups::init()
{
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
}

void TestParaGroups::cleanup()
{
    // The panel is a child of the window, which the fixture deletes.
    f.reset();
    pages.reset();
}

WizardParaWidget* TestParaGroups::buildPanel()
{
    pages = std::make_unique<SettingsPages>();
    gpPageHooks = pages.get();
    f->para->isUseTempMatch = 1;
    f->build(1);
    *gpWParaBak = *gpWPara;
    // The confirmed set as the panel shows it (its boxes clamp the fixture's
    // values), so that confirming the panel changes nothing.
    pages->panel()->WizardParaInit();
    *gpWPara = *gpWParaBak;
    return pages->panel();
}

void TestParaGroups::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("check");
    const int ok = int(ParaGroups::NameCheck::Ok);
    const int invalid = int(ParaGroups::NameCheck::Invalid);
    QTest::newRow("plain") << "mold A-7" << ok;
    QTest::newRow("chinese") << "产品1" << ok;
    QTest::newRow("other case of default") << "Default" << ok;
    QTest::newRow("dots inside") << "a..b" << ok;
    QTest::newRow("empty") << "" << int(ParaGroups::NameCheck::Empty);
    QTest::newRow("default") << "default" << int(ParaGroups::NameCheck::Reserved);
    QTest::newRow("dot") << "." << invalid;
    QTest::newRow("dot dot") << ".." << invalid;
    QTest::newRow("hidden") << ".hid" << invalid;
    QTest::newRow("dots only") << "..." << invalid;
    QTest::newRow("slash") << "../x" << invalid;
    QTest::newRow("backslash") << "a\\b" << invalid;
    QTest::newRow("option") << "-rf" << invalid;
    QTest::newRow("newline") << "a\nb" << invalid;
    QTest::newRow("tab") << "a\tb" << invalid;
}

void TestParaGroups::names()
{
    QFETCH(QString, name);
    QFETCH(int, check);
    QCOMPARE(int(ParaGroups::checkName(name)), check);
}

// Case-sensitive name order with "default" in it: capitals first, so a
// group after "default" has a position one more than its list row.
void TestParaGroups::listingNumbersGroupsWithDefault()
{
    for (const char* g : {"zeta", "Beta", "alpha", "default"})
        QVERIFY(QDir().mkpath(QStringLiteral("paraGroup/") + QLatin1String(g)));
    QStringList seen;
    for (const ParaGroups::Entry& e : ParaGroups::list())
        seen << QStringLiteral("%1:%2").arg(e.name).arg(e.position);
    QCOMPARE(seen, (QStringList{"Beta:0", "alpha:1", "zeta:3"}));
    QCOMPARE(ParaGroups::positionOf(QStringLiteral("zeta")), 3);
    QCOMPARE(ParaGroups::positionOf(QStringLiteral("gone")), -1);
}

void TestParaGroups::backupCopiesTheSetupAndReplacesAGroup()
{
    QVERIFY(write("PARAM.db", "params v1"));
    QVERIFY(write("cammer11/template1.bmp", "t11"));
    QVERIFY(write("cammer11/ignorepoint.bmp", "i11"));
    QVERIFY(write("cammer12/sub/template1.bmp", "t12"));
    QVERIFY(write("cammer21/template1.bmp", "t21"));
    QVERIFY(write("cammer31/template1.bmp", "beyond the camera count"));
    QVERIFY(write("paraGroup/g1/stale.txt", "old group"));

    QVERIFY(ParaGroups::backup(QStringLiteral("g1"), 2, 2));
    QCOMPARE(tree("paraGroup/g1"),
             (QStringList{"PARAM.db=params v1", "cammer11/ignorepoint.bmp=i11", "cammer11/template1.bmp=t11",
                          "cammer12/sub/template1.bmp=t12", "cammer21/template1.bmp=t21"}));
}

// The folders of the current counts go first; everything of the group
// comes back, also folders beyond the counts; other working folders stay.
void TestParaGroups::restoreReplacesTheCurrentFolders()
{
    QVERIFY(write("paraGroup/g1/PARAM.db", "group params"));
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    QVERIFY(write("paraGroup/g1/cammer22/template1.bmp", "g22"));
    QVERIFY(write("PARAM.db", "working params"));
    QVERIFY(write("cammer11/template2.bmp", "working extra template"));
    QVERIFY(write("cammer12/template1.bmp", "not in the group"));
    QVERIFY(write("cammer22/template9.bmp", "beyond the counts"));

    QVERIFY(ParaGroups::restore(QStringLiteral("g1"), 1, 2));
    QCOMPARE(read("PARAM.db"), QByteArray("group params"));
    QCOMPARE(tree("cammer11"), QStringList{"template1.bmp=g11"});
    QVERIFY(!QFileInfo::exists("cammer12"));
    QCOMPARE(tree("cammer22"), (QStringList{"template1.bmp=g22", "template9.bmp=beyond the counts"}));
    QCOMPARE(tree("paraGroup/g1").size(), 3);

    QVERIFY(!ParaGroups::restore(QStringLiteral("missing"), 1, 2));
    QCOMPARE(read("PARAM.db"), QByteArray("group params"));
    QVERIFY(QFileInfo::exists("cammer11/template1.bmp"));

    QVERIFY(ParaGroups::remove(QStringLiteral("g1")));
    QVERIFY(!QFileInfo::exists("paraGroup/g1"));
    QVERIFY(QFileInfo::exists("paraGroup"));
}

void TestParaGroups::refusedNamesTouchNothing()
{
    QVERIFY(write("paraGroup/default/PARAM.db", "recovery"));
    QVERIFY(write("paraGroup/g1/PARAM.db", "group"));
    QVERIFY(write("PARAM.db", "working"));
    QVERIFY(write("cammer11/template1.bmp", "t"));
    const QStringList before = tree(".");
    for (const QString& name : {QString(), QStringLiteral("default"), QStringLiteral(".."), QStringLiteral("."),
                                QStringLiteral("../paraGroup"), QStringLiteral("-rf")}) {
        QVERIFY(!ParaGroups::remove(name));
        QVERIFY(!ParaGroups::restore(name, 1, 1));
        QVERIFY(!ParaGroups::backup(name, 1, 1));
    }
    QCOMPARE(tree("."), before);
}

void TestParaGroups::factoryPackage()
{
    const QString staged = SysPaths::map(QStringLiteral("/root/bin-AOI/newupdate.tar.gz"));
    QVERIFY(!ParaGroups::stageFactoryPackage());
    QVERIFY(!QFileInfo::exists(staged));
    QVERIFY(write("paraGroup/default/20clearsh.tar.gz", "factory"));
    QVERIFY(write(staged, "an older package"));
    QVERIFY(ParaGroups::stageFactoryPackage());
    QCOMPARE(read(staged), QByteArray("factory"));
    QCOMPARE(read("paraGroup/default/20clearsh.tar.gz"), QByteArray("factory"));
}

// A new group named after "default" in the listing is listed at its
// sorted place and becomes current under its folder position, which the
// status bar's hook and the statistics resolve to the same name.
void TestParaGroups::panelBackupMakesTheGroupCurrent()
{
    QVERIFY(QDir().mkpath("paraGroup/Alpha"));
    QVERIFY(QDir().mkpath("paraGroup/zeta"));
    QVERIFY(write("cammer11/template1.bmp", "t11"));
    WizardParaWidget* panel = buildPanel();
    QCOMPARE(groupTexts(panel->paraGroupCombo), (QStringList{"Alpha:0", "zeta:2"}));

    panel->paraGroupName->setText(QStringLiteral("mold"));
    DialogWatch watch;
    ModalAnswerer::answerNext(true); // the backup question; no change asks nothing further
    panel->SlotParaGroupBackup();
    QCOMPARE(watch.shown, 1);
    QCOMPARE(groupTexts(panel->paraGroupCombo), (QStringList{"Alpha:0", "mold:2", "zeta:3"}));
    QCOMPARE(gpWPara->groupIndex, 2);
    QCOMPARE(gpWPara->groupName, QStringLiteral("mold"));
    QCOMPARE(gpWParaBak->groupIndex, 2);
    QCOMPARE(gpWParaBak->groupName, QStringLiteral("mold"));
    QCOMPARE(ResStatisticsParam::getInstance()->curGroupName, QStringLiteral("mold"));
    QCOMPARE(panel->paraGroupCombo->currentText(), QStringLiteral("mold"));
    QCOMPARE(panel->paraGroupName->text(), QStringLiteral("mold"));
    QCOMPARE(pages->paraGroupName(gpWPara->groupIndex), QStringLiteral("mold"));
    QVERIFY(gpWPara->groupIndex < pages->paraGroupCount());
    QCOMPARE(read("sysadd.txt").trimmed(), QByteArray("2"));
    QCOMPARE(read("paraGroup/mold/cammer11/template1.bmp"), QByteArray("t11"));
    QVERIFY(QFileInfo::exists("paraGroup/mold/PARAM.db"));

    // Over an existing group: asked again, the list keeps its order.
    QVERIFY(write("cammer11/template1.bmp", "t11 v2"));
    panel->WizardParaInit();
    panel->paraGroupName->setText(QStringLiteral("Alpha"));
    QString overwrite;
    ModalAnswerer::answerNext(true);
    ModalAnswerer::answerNext(true, 5000, &overwrite);
    panel->SlotParaGroupBackup();
    QCOMPARE(overwrite, gaLanStr[284][gLan]);
    QCOMPARE(groupTexts(panel->paraGroupCombo), (QStringList{"Alpha:0", "mold:2", "zeta:3"}));
    QCOMPARE(gpWPara->groupIndex, 0);
    QCOMPARE(read("paraGroup/Alpha/cammer11/template1.bmp"), QByteArray("t11 v2"));
}

// Deleting a group listed before the current one moves the current one's
// number with it; deleting the current one makes "default" current.
void TestParaGroups::panelDeleteKeepsTheNumbering()
{
    for (const char* g : {"a", "b", "c"})
        QVERIFY(QDir().mkpath(QStringLiteral("paraGroup/") + QLatin1String(g)));
    QVERIFY(write("sysadd.txt", "2"));
    f->para->LoadAddFile();
    QCOMPARE(f->para->groupName, QStringLiteral("c"));
    WizardParaWidget* panel = buildPanel();
    panel->paraGroupCombo->setCurrentIndex(0);

    ModalAnswerer::answerNext(true);
    panel->SlotParaGroupDelete();
    QVERIFY(!QFileInfo::exists("paraGroup/a"));
    QCOMPARE(groupTexts(panel->paraGroupCombo), (QStringList{"b:0", "c:1"}));
    QCOMPARE(gpWPara->groupIndex, 1);
    QCOMPARE(gpWPara->groupName, QStringLiteral("c"));
    QCOMPARE(gpWParaBak->groupIndex, 1);
    QCOMPARE(pages->paraGroupName(gpWPara->groupIndex), QStringLiteral("c"));
    QCOMPARE(panel->paraGroupName->text(), QStringLiteral("b"));

    panel->paraGroupCombo->setCurrentIndex(1);
    ModalAnswerer::answerNext(true);
    panel->SlotParaGroupDelete();
    QCOMPARE(groupTexts(panel->paraGroupCombo), QStringList{"b:0"});
    QCOMPARE(gpWPara->groupIndex, -1);
    QCOMPARE(gpWPara->groupName, QStringLiteral("default"));
    QCOMPARE(ResStatisticsParam::getInstance()->curGroupName, QStringLiteral("default"));
    QCOMPARE(read("sysadd.txt").trimmed(), QByteArray("-1"));

    // A declined question deletes nothing.
    ModalAnswerer::answerNext(false);
    panel->SlotParaGroupDelete();
    QVERIFY(QFileInfo::exists("paraGroup/b"));
}

void TestParaGroups::panelRefusesWithoutSelection()
{
    QVERIFY(write("paraGroup/default/PARAM.db", "recovery"));
    QVERIFY(write("paraGroup/g1/PARAM.db", "group"));
    QVERIFY(write("cammer11/template1.bmp", "t"));
    WizardParaWidget* panel = buildPanel();
    panel->paraGroupCombo->setCurrentIndex(-1);
    const QStringList before = tree(".");
    CommandRunner::instance().clearRecorded();
    DialogWatch watch;
    panel->SlotParaGroupDelete();
    panel->SlotParaGroupRestore();
    QCOMPARE(watch.shown, 0);
    QCOMPARE(tree("."), before);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

void TestParaGroups::panelRefusesUnsafeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("text");
    QTest::newRow("empty") << "" << 282;
    QTest::newRow("default") << "default" << 653;
    QTest::newRow("parent") << ".." << 282;
    QTest::newRow("hidden") << ".hid" << 282;
    QTest::newRow("path") << "../../etc" << 282;
    QTest::newRow("option") << "-rf" << 282;
}

void TestParaGroups::panelRefusesUnsafeNames()
{
    QFETCH(QString, name);
    QFETCH(int, text);
    WizardParaWidget* panel = buildPanel();
    const QStringList before = tree(".");
    const int index = gpWPara->groupIndex;
    panel->paraGroupName->setText(name);
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    panel->SlotParaGroupBackup();
    QCOMPARE(seen, gaLanStr[text][gLan]);
    QCOMPARE(tree("."), before);
    QCOMPARE(gpWPara->groupIndex, index);
}

void TestParaGroups::panelBackupFailureKeepsTheCurrentGroup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("paramDb");
    QTest::newRow("name over the file system's limit") << QString(256, QLatin1Char('g')) << true;
    QTest::newRow("copy failed") << "b" << false;
}

// A backup that fails says so, keeps the current group and leaves no
// half-written new group behind (which would also move the numbering).
void TestParaGroups::panelBackupFailureKeepsTheCurrentGroup()
{
    QFETCH(QString, name);
    QFETCH(bool, paramDb);
    QVERIFY(QDir().mkpath("paraGroup/a"));
    QVERIFY(QDir().mkpath("paraGroup/c"));
    QVERIFY(write("cammer11/template1.bmp", "t11"));
    f->para->groupIndex = ParaGroups::positionOf("c");
    f->para->SaveAddFile();
    WizardParaWidget* panel = buildPanel();
    const QStringList listed = groupTexts(panel->paraGroupCombo);
    const int index = gpWPara->groupIndex;
    if (!paramDb)
        QFile::remove("PARAM.db");

    panel->paraGroupName->setText(name);
    QStringList seen;
    ModalAnswerer::answerEach({true, true}, &seen);
    panel->SlotParaGroupBackup();

    QCOMPARE(seen.value(1), QStringLiteral("参数组备份失败！"));
    QCOMPARE(groupTexts(panel->paraGroupCombo), listed);
    QCOMPARE(gpWPara->groupIndex, index);
    QCOMPARE(gpWPara->groupName, QStringLiteral("c"));
    QCOMPARE(gpWParaBak->groupName, QStringLiteral("c"));
    QCOMPARE(read("sysadd.txt").trimmed(), QByteArray::number(index));
    QCOMPARE(panel->paraGroupCombo->currentText(), QStringLiteral("c"));
    QVERIFY(!QFileInfo::exists("paraGroup/b"));
}

// Restore: the record, then the flush, then "sync" and "reboot" through
// the runner; the working parameters are not saved over the group's.
void TestParaGroups::panelRestoreRestarts()
{
    QVERIFY(write("paraGroup/g1/PARAM.db", "group params"));
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    WizardParaWidget* panel = buildPanel();
    panel->paraGroupCombo->setCurrentIndex(0);
    CommandRunner::instance().clearRecorded();
    Clock::setScale(0);
    ModalAnswerer::answerNext(true);
    panel->SlotParaGroupRestore();
    QCOMPARE(read("PARAM.db"), QByteArray("group params"));
    QCOMPARE(read("cammer11/template1.bmp"), QByteArray("g11"));
    // The installation's "default" sorts before "g1".
    QCOMPARE(gpWPara->groupIndex, 1);
    QCOMPARE(gpWPara->groupName, QStringLiteral("g1"));
    QCOMPARE(read("sysadd.txt").trimmed(), QByteArray("1"));
    QVERIFY(WindowFixture::records().contains(gaLanStr[286][gLan].arg("g1") + "|operate"));
    QCOMPARE(CommandRunner::instance().recorded(), (QStringList{"sync", "reboot"}));
    QVERIFY(!gisRunWTD);
}

void TestParaGroups::panelFactoryReset()
{
    WizardParaWidget* panel = buildPanel();
    Clock::setScale(0);
    CommandRunner::instance().clearRecorded();
    // Without the package nothing is staged and nothing restarts.
    ModalAnswerer::answerNext(true);
    panel->SlotRestoreFactorySet();
    QVERIFY(CommandRunner::instance().recorded().isEmpty());

    QVERIFY(write("paraGroup/default/20clearsh.tar.gz", "factory"));
    QString question;
    ModalAnswerer::answerNext(true, 5000, &question);
    panel->SlotRestoreFactorySet();
    QCOMPARE(question, gaLanStr[551][gLan] + "?");
    QCOMPARE(read(SysPaths::map("/root/bin-AOI/newupdate.tar.gz")), QByteArray("factory"));
    QCOMPARE(CommandRunner::instance().recorded(), (QStringList{"sync", "reboot"}));
}

QTEST_MAIN(TestParaGroups)
#include "tst_paragroups.moc"
