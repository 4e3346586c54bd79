// Parameter groups: the name rules, the folder copies of backup, restore
// and delete, a restore all or nothing on a full or read-only disk, what a
// power loss during a backup or restore leaves and the next start puts
// right, the check of a group before it is restored, the factory package,
// and the panel's group block on a real main window (one group numbering
// for the status bar and the statistics, refused names and selections,
// failed backups, restores and deletes, damaged groups, the restart order
// of a restore).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "../vision/camtestutil.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "dialogwatch.h"
#include "diskfaults.h"
#include "killpoint.h"
#include "monitor/panelcontrol.h"
#include "platform/syspaths.h"
#include "settings/paragroups.h"
#include "settings/settingspages.h"
#include "settings/updatepackage.h"
#include "settings/wizardparawidget.h"
#include "stats/resstatisticsparam.h"
#include "testdb.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammerwidget.h"
#include "waits.h"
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

// A parameter database whose "paramsjson" row holds document.
void writeParamDb(const QString& file, const QString& document)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    TestDb db(file);
    db.exec(QStringLiteral("create table sysparam (name TEXT, value TEXT)"));
    QSqlQuery q = db.query();
    q.prepare(QStringLiteral("insert into sysparam values('paramsjson', ?)"));
    q.addBindValue(document);
    QVERIFY(q.exec());
}

// A whole parameter document, as the program stores it.
QString parameterDocument(const std::function<void(WizardPara&)>& edit = {})
{
    QJsonObject json;
    WizardPara set;
    if (edit)
        edit(set);
    set.GetParamstoJson(json);
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// The entries of dir, hidden ones too.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The staged update packages.
QStringList packages()
{
    return QDir(UpdatePackage::installDir())
        .entryList({QStringLiteral("newupdate*")}, QDir::AllEntries | QDir::Hidden, QDir::Name);
}

// A folder and everything below it, as cleaned relative paths.
QStringList below(const QString& dir)
{
    QStringList paths{dir};
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir::cleanPath(it.next());
    return paths;
}

// Every step of a backup or restore, as "flush <path>", "swap <path>" or
// "remove <path>", while it lives. `fail` names a flush to fail as
// "<path>#<n>" (its n-th flush); `copy` names the folder of the new copy,
// whose files and folders (and the groups' folder) that were not flushed
// before the first rename of the swap go to unflushedAtSwap.
struct DiskTrace
{
    explicit DiskTrace(const QString& fail = QString(), const QString& copy = QString())
    {
        ParaGroups::setDiskStepSeam([this, fail, copy](ParaGroups::DiskStep step, const QString& path) {
            static const char* const kNames[] = {"flush ", "swap ", "remove "};
            if (step == ParaGroups::DiskStep::Swap && first("swap ") < 0 && !copy.isEmpty())
                unflushedAtSwap = unflushed(below(copy) << QStringLiteral("paraGroup"));
            const QString line = QLatin1String(kNames[int(step)]) + QDir::cleanPath(path);
            steps << line;
            return step != ParaGroups::DiskStep::Flush ||
                   line.mid(6) + QLatin1Char('#') + QString::number(steps.count(line)) != fail;
        });
    }
    ~DiskTrace() { ParaGroups::setDiskStepSeam({}); }
    DiskTrace(const DiskTrace&) = delete;
    DiskTrace& operator=(const DiskTrace&) = delete;

    int first(const QString& prefix) const
    {
        for (int i = 0; i < steps.size(); ++i)
            if (steps.at(i).startsWith(prefix))
                return i;
        return -1;
    }
    int last(const QString& prefix) const
    {
        for (int i = steps.size() - 1; i >= 0; --i)
            if (steps.at(i).startsWith(prefix))
                return i;
        return -1;
    }
    // Those of paths not flushed so far.
    QStringList unflushed(const QStringList& paths) const
    {
        QStringList missing;
        for (const QString& p : paths)
            if (!steps.contains(QStringLiteral("flush ") + p))
                missing << p;
        return missing;
    }

    QStringList steps;
    QStringList unflushedAtSwap{"<no swap>"};
};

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
    void restoreIsAllOrNothing_data();
    void restoreIsAllOrNothing();
    void interruptedRunsArePutRight_data();
    void interruptedRunsArePutRight();
    void restorableGroups_data();
    void restorableGroups();
    void refusedNamesTouchNothing();
    void backupReachesTheDiskBeforeTheOldGoes_data();
    void backupReachesTheDiskBeforeTheOldGoes();
    void failedFlushKeepsTheOldGroup_data();
    void failedFlushKeepsTheOldGroup();
    void restoreReachesTheDiskBeforeTheOldGoes();
    void killedRestoreKeepsGroupAndSetupTogether_data();
    void killedRestoreKeepsGroupAndSetupTogether();
    void killedGroupChangeKeepsTheCurrentGroup_data();
    void killedGroupChangeKeepsTheCurrentGroup();
    void factoryPackage();
    void factoryPackageKeepsEarlierOnesUntilItIsIn();

    void panelBackupMakesTheGroupCurrent();
    void panelDeleteKeepsTheNumbering();
    void panelRefusesWithoutSelection();
    void panelRefusesUnsafeNames_data();
    void panelRefusesUnsafeNames();
    void panelBackupFailureKeepsTheCurrentGroup();
    void panelBackupAfterAFailedStoreCopiesNothing();
    void panelRestoreRestarts();
    void panelRestoreRefusesADamagedGroup();
    void panelRestorePutsTheGroupsTemplatesInForce();
    void panelRestoreFailureChangesNothing_data();
    void panelRestoreFailureChangesNothing();
    void panelDeleteOnAReadOnlyDisk();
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
    const int start = int(ParaGroups::NameCheck::BadStart);
    const int character = int(ParaGroups::NameCheck::BadCharacter);
    QTest::newRow("plain") << "mold A-7" << ok;
    QTest::newRow("chinese") << "产品1" << ok;
    QTest::newRow("other case of default") << "Default" << ok;
    QTest::newRow("dots inside") << "a..b" << ok;
    QTest::newRow("255 bytes") << QString(85, QChar(0x4EA7)) << ok;
    QTest::newRow("empty") << "" << int(ParaGroups::NameCheck::Empty);
    QTest::newRow("default") << "default" << int(ParaGroups::NameCheck::Reserved);
    QTest::newRow("dot") << "." << start;
    QTest::newRow("dot dot") << ".." << start;
    QTest::newRow("hidden") << ".hid" << start;
    QTest::newRow("dots only") << "..." << start;
    QTest::newRow("option") << "-rf" << start;
    QTest::newRow("slash") << "a/../x" << character;
    QTest::newRow("backslash") << "a\\b" << character;
    QTest::newRow("newline") << "a\nb" << character;
    QTest::newRow("tab") << "a\tb" << character;
    QTest::newRow("beyond the basic plane") << QString::fromUcs4(U"\U00020000x") << ok;
    // Looking like another name in the list.
    QTest::newRow("trailing space") << "default " << character;
    QTest::newRow("leading space") << " mold" << character;
    QTest::newRow("zero-width space") << QString::fromUtf8("def\u200Bault") << character;
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << character;
    QTest::newRow("paragraph separator") << QString::fromUtf8("a\u2029b") << character;
    QTest::newRow("right-to-left override") << QString::fromUtf8("a\u202Eb") << character;
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "mold" << character;
    QTest::newRow("no-break space") << QString::fromUtf8("mold\u00A0A") << character;
    QTest::newRow("ideographic space") << QString::fromUtf8("产品\u30001") << character;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "a" << character;
    QTest::newRow("256 bytes") << QString(85, QChar(0x4EA7)) + "g" << int(ParaGroups::NameCheck::TooLong);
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
    // Left by a backup that was cut off.
    QVERIFY(write("paraGroup/.backup/cammer11/template1.bmp", "half a copy"));
    QVERIFY(write("paraGroup/.replaced/PARAM.db", "replaced"));

    QVERIFY(ParaGroups::backup(QStringLiteral("g1"), 2, 2));
    QCOMPARE(tree("paraGroup/g1"),
             (QStringList{"PARAM.db=params v1", "cammer11/ignorepoint.bmp=i11", "cammer11/template1.bmp=t11",
                          "cammer12/sub/template1.bmp=t12", "cammer21/template1.bmp=t21"}));
    QCOMPARE(entries("paraGroup"), (QStringList{"default", "g1"}));
}

// The folders of the current counts go first; everything of the group
// comes back, also folders beyond the counts; other working folders stay.
void TestParaGroups::restoreReplacesTheCurrentFolders()
{
    writeParamDb("paraGroup/g1/PARAM.db", parameterDocument());
    const QByteArray groupParams = read("paraGroup/g1/PARAM.db");
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    QVERIFY(write("paraGroup/g1/cammer22/template1.bmp", "g22"));
    QVERIFY(write("cammer11/template2.bmp", "working extra template"));
    QVERIFY(write("cammer12/template1.bmp", "not in the group"));
    QVERIFY(write("cammer22/template9.bmp", "beyond the counts"));

    QVERIFY(ParaGroups::restore(QStringLiteral("g1"), 1, 2));
    QCOMPARE(read("PARAM.db"), groupParams);
    QCOMPARE(tree("cammer11"), QStringList{"template1.bmp=g11"});
    QVERIFY(!QFileInfo::exists("cammer12"));
    QCOMPARE(tree("cammer22"), (QStringList{"template1.bmp=g22", "template9.bmp=beyond the counts"}));
    QCOMPARE(tree("paraGroup/g1").size(), 3);

    QVERIFY(!ParaGroups::restore(QStringLiteral("missing"), 1, 2));
    QCOMPARE(read("PARAM.db"), groupParams);
    QVERIFY(QFileInfo::exists("cammer11/template1.bmp"));

    QVERIFY(ParaGroups::remove(QStringLiteral("g1")));
    QVERIFY(!QFileInfo::exists("paraGroup/g1"));
    QVERIFY(QFileInfo::exists("paraGroup"));
}

void TestParaGroups::restoreIsAllOrNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("read-only disk") << "read-only disk";
    // A mount point cannot be moved: the swap fails after PARAM.db,
    // cammer11 and cammer13 were swapped in.
    QTest::newRow("a folder that cannot move") << "mount point";
    // The list of what the swap replaces is written last and is cut.
    QTest::newRow("a disk that takes part of a file") << "file size limit";
}

// A restore that cannot finish leaves the working setup as it was: the
// parameters, the folders it would replace, the one it would merge into,
// and nothing left of the attempt (the working PARAM.db was deleted and
// the template folders removed before the copy failed). The group's
// PARAM.db of 400 KB does not fit a disk that takes files up to 256 KB;
// with a disk of 12 KB files every copy fits, but the list of 56 entries
// of 200 characters that the swap would replace (14 KB) does not.
void TestParaGroups::restoreIsAllOrNothing()
{
    QFETCH(QString, fault);
    const bool partly = fault == QLatin1String("file size limit");
    const qint64 limit = partly ? 12 * 1024 : 256 * 1024;
    writeParamDb("paraGroup/g1/PARAM.db", parameterDocument());
    if (partly) {
        for (int i = 0; i < 56; ++i)
            QVERIFY(write(QStringLiteral("paraGroup/g1/%1").arg(i, 200, 10, QLatin1Char('n')), "entry"));
        QVERIFY(QFileInfo("paraGroup/g1/PARAM.db").size() <= limit);
    } else {
        TestDb("paraGroup/g1/PARAM.db")
            .exec(QStringLiteral("insert into sysparam values('padding', '%1')").arg(QString(400 * 1024, 'p')));
    }
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    QVERIFY(write("paraGroup/g1/cammer13/template1.bmp", "g13"));
    QVERIFY(write("PARAM.db", "working parameters"));
    QVERIFY(write("cammer11/template1.bmp", "w11"));
    QVERIFY(write("cammer12/template1.bmp", "w12"));
    QVERIFY(write("cammer13/template9.bmp", "w13"));
    const QStringList before = tree(".");
    const QStringList groups = entries("paraGroup");

    bool restored = true;
    if (fault == QLatin1String("full disk") || partly) {
        FileSizeLimit disk(limit);
        QVERIFY(disk.isSet());
        restored = ParaGroups::restore(QStringLiteral("g1"), 1, 2);
    } else if (fault == QLatin1String("read-only disk")) {
        ReadOnlyFolder disk(QDir::currentPath());
        QVERIFY2(disk.isSet(), qPrintable(disk.error()));
        restored = ParaGroups::restore(QStringLiteral("g1"), 1, 2);
    } else {
        ReadOnlyFolder held(QStringLiteral("cammer12"));
        QVERIFY2(held.isSet(), qPrintable(held.error()));
        restored = ParaGroups::restore(QStringLiteral("g1"), 1, 2);
    }
    QVERIFY(!restored);
    QCOMPARE(tree("."), before);
    QCOMPARE(entries("paraGroup"), groups);

    // Once the disk takes it, the same restore goes through.
    QVERIFY(ParaGroups::restore(QStringLiteral("g1"), 1, 2));
    QCOMPARE(read("PARAM.db"), read("paraGroup/g1/PARAM.db"));
    QCOMPARE(tree("cammer11"), QStringList{"template1.bmp=g11"});
    QVERIFY(!QFileInfo::exists("cammer12"));
    QCOMPARE(tree("cammer13"), (QStringList{"template1.bmp=g13", "template9.bmp=w13"}));
    QCOMPARE(entries("paraGroup"), groups);
}

void TestParaGroups::interruptedRunsArePutRight_data()
{
    // What a power loss left ("path=content"; a swap list as "swap:" and its
    // targets, "+" for those with a working entry before), what runs next,
    // and the working setup and groups after it.
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QStringList>("after");
    const QStringList old{"PARAM.db=old", "cammer11/t=old11", "cammer12/t=old12", "paraGroup/g1/PARAM.db=group"};
    const QString swap = QStringLiteral("swap:+PARAM.db,+cammer11,cammer13,+cammer12");
    QTest::newRow("restore cut before its swap") << QStringList{"PARAM.db=old",
                                                                "cammer11/t=old11",
                                                                "cammer12/t=old12",
                                                                "paraGroup/g1/PARAM.db=group",
                                                                "paraGroup/.restore/PARAM.db=new",
                                                                "paraGroup/.restore/cammer11/t=new11"}
                                                 << "start" << old;
    QTest::newRow("restore cut in its swap") << QStringList{"PARAM.db=new",
                                                            "cammer12/t=old12",
                                                            "paraGroup/g1/PARAM.db=group",
                                                            "paraGroup/.restore/cammer11/t=new11",
                                                            "paraGroup/.restore/cammer13/t=new13",
                                                            "paraGroup/.restore-old/PARAM.db=old",
                                                            "paraGroup/.restore-old/cammer11/t=old11",
                                                            swap}
                                             << "start" << old;
    QTest::newRow("restore cut at the end of its swap") << QStringList{"PARAM.db=new",
                                                                       "cammer11/t=new11",
                                                                       "cammer13/t=new13",
                                                                       "paraGroup/g1/PARAM.db=group",
                                                                       "paraGroup/.restore-old/PARAM.db=old",
                                                                       "paraGroup/.restore-old/cammer11/t=old11",
                                                                       "paraGroup/.restore-old/cammer12/t=old12",
                                                                       swap}
                                                        << "start" << old;
    const QStringList restored{"PARAM.db=new", "cammer11/t=new11", "cammer13/t=new13", "paraGroup/g1/PARAM.db=group"};
    QTest::newRow("restore cut after its swap") << QStringList{"PARAM.db=new",
                                                               "cammer11/t=new11",
                                                               "cammer13/t=new13",
                                                               "paraGroup/g1/PARAM.db=group",
                                                               "paraGroup/.restore-old/PARAM.db=old",
                                                               "paraGroup/.restore-old/cammer12/t=old12"}
                                                << "start" << restored;
    // Where two folders cannot be swapped in one step: the old group was
    // moved aside, the new copy had not taken its place.
    const QStringList between{"PARAM.db=old", "paraGroup/.replaced/g1/PARAM.db=old group",
                              "paraGroup/.backup/PARAM.db=new copy"};
    QTest::newRow("backup cut between its renames, start")
        << between << "start" << QStringList{"PARAM.db=old", "paraGroup/g1/PARAM.db=old group"};
    QTest::newRow("backup cut between its renames, next backup")
        << between << "backup"
        << QStringList{"PARAM.db=old", "paraGroup/g1/PARAM.db=old group", "paraGroup/other/PARAM.db=old"};
    QTest::newRow("backup cut after its renames")
        << QStringList{"PARAM.db=old", "paraGroup/g1/PARAM.db=new copy", "paraGroup/.replaced/g1/PARAM.db=old group"}
        << "start" << QStringList{"PARAM.db=old", "paraGroup/g1/PARAM.db=new copy"};
}

// The next start (or the next backup) finds what a power loss left of a
// backup or a restore: a restore whose swap had begun is taken back, a
// finished one is kept, an old group moved aside by a backup comes back
// when its group is missing (the next backup deleted it), and nothing
// hidden stays behind.
void TestParaGroups::interruptedRunsArePutRight()
{
    QFETCH(QStringList, left);
    QFETCH(QString, next);
    QFETCH(QStringList, after);
    for (const QString& folder : entries("."))
        if (folder.startsWith(QLatin1String("cammer")))
            QVERIFY(QDir(folder).removeRecursively());
    for (const QString& entry : left) {
        if (entry.startsWith(QLatin1String("swap:"))) {
            QJsonArray list;
            for (QString target : entry.mid(5).split(QLatin1Char(','))) {
                const bool existed = target.startsWith(QLatin1Char('+'));
                list.append(QJsonObject{{"name", existed ? target.mid(1) : target}, {"existed", existed}});
            }
            QVERIFY(write("paraGroup/.restore/.swap", QJsonDocument(list).toJson()));
        } else {
            QVERIFY(write(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1).toUtf8()));
        }
    }

    if (next == QLatin1String("start"))
        QVERIFY(ParaGroups::recoverInterrupted());
    else
        QVERIFY(ParaGroups::backup(QStringLiteral("other"), 1, 1));

    QStringList seen;
    for (const QString& file : tree(".")) {
        if (file.startsWith(QLatin1String("cammer")) || file.startsWith(QLatin1String("PARAM.db=")) ||
            (file.startsWith(QLatin1String("paraGroup/")) && !file.startsWith(QLatin1String("paraGroup/default/"))))
            seen << file;
    }
    QCOMPARE(seen, after);
}

void TestParaGroups::restorableGroups_data()
{
    QTest::addColumn<QString>("paramDb"); // "parameters", "older layout", "<text>" as the file, "" none
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("restorable");
    const QString none;
    QTest::newRow("parameter set") << "parameters" << parameterDocument() << true;
    QTest::newRow("older layout") << "older layout" << none << true;
    QTest::newRow("not a database") << "broken" << none << false;
    QTest::newRow("not JSON") << "parameters" << QStringLiteral("{\"isUse0\": 1,") << false;
    QTest::newRow("JSON array") << "parameters" << QStringLiteral("[1, 2]") << false;
    // Would load as the default set under the group's name.
    QTest::newRow("empty object") << "parameters" << QStringLiteral("{}") << false;
    QTest::newRow("without the set's keys") << "parameters" << QStringLiteral("{\"isUse0\": 1}") << false;
    QTest::newRow("empty document, no other rows") << "parameters" << none << false;
    QTest::newRow("no sysparam table") << "no table" << none << false;
    QTest::newRow("no PARAM.db") << "" << none << false;
}

// A group is checked before anything of the working setup is touched: its
// PARAM.db must hold a parameter set. The check leaves the file as it was.
void TestParaGroups::restorableGroups()
{
    QFETCH(QString, paramDb);
    QFETCH(QString, document);
    QFETCH(bool, restorable);
    const QString file = QStringLiteral("paraGroup/g1/PARAM.db");
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    if (paramDb == QLatin1String("parameters")) {
        writeParamDb(file, document);
    } else if (paramDb == QLatin1String("older layout")) {
        writeParamDb(file, QString());
        TestDb(file).exec(QStringLiteral("insert into sysparam values('system1', '1 1 0 1 0 55 4 300 1')"));
    } else if (paramDb == QLatin1String("no table")) {
        TestDb(file).exec(QStringLiteral("create table other (name TEXT)"));
    } else if (!paramDb.isEmpty()) {
        QVERIFY(write(file, paramDb.toUtf8()));
    }
    const QStringList before = tree("paraGroup");
    QCOMPARE(ParaGroups::isRestorable(QStringLiteral("g1")), restorable);
    QCOMPARE(tree("paraGroup"), before);
    QCOMPARE(entries("paraGroup/g1").contains("PARAM.db"), !paramDb.isEmpty());
    QVERIFY(!ParaGroups::isRestorable(QStringLiteral("missing")));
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

void TestParaGroups::backupReachesTheDiskBeforeTheOldGoes_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("new group") << false;
    QTest::newRow("over a group") << true;
}

// Every file and folder of the new copy is flushed before it takes the
// group's place, the groups' folder after that, and only then does the old
// copy go: a power loss leaves a whole group, new or old.
void TestParaGroups::backupReachesTheDiskBeforeTheOldGoes()
{
    QFETCH(bool, replacing);
    QVERIFY(write("PARAM.db", "params v2"));
    QVERIFY(write("cammer11/template1.bmp", "t11"));
    QVERIFY(write("cammer12/sub/template1.bmp", "t12"));
    if (replacing)
        QVERIFY(write("paraGroup/g1/PARAM.db", "params v1"));
    DiskTrace trace(QString(), "paraGroup/.backup");
    QVERIFY(ParaGroups::backup(QStringLiteral("g1"), 1, 2));
    QCOMPARE(trace.unflushedAtSwap, QStringList());
    QCOMPARE(tree("paraGroup/g1"),
             (QStringList{"PARAM.db=params v2", "cammer11/template1.bmp=t11", "cammer12/sub/template1.bmp=t12"}));
    // After the last rename the groups' folder is flushed, and the old copy
    // goes only then.
    const int flushed = trace.steps.indexOf("flush paraGroup", trace.last("swap "));
    QVERIFY2(flushed > 0, qPrintable(trace.steps.join(", ")));
    const int removed = trace.first("remove ");
    QCOMPARE(removed > flushed, replacing);
    QCOMPARE(removed >= 0, replacing);
}

void TestParaGroups::failedFlushKeepsTheOldGroup_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<QString>("fail"); // "<path>#<n>": the n-th flush of path fails
    QTest::newRow("a template") << true << "paraGroup/.backup/cammer11/template1.bmp#1";
    QTest::newRow("the parameters") << true << "paraGroup/.backup/PARAM.db#1";
    QTest::newRow("a template folder") << true << "paraGroup/.backup/cammer11#1";
    QTest::newRow("the groups' folder before the swap") << true << "paraGroup#1";
    QTest::newRow("the groups' folder after the swap") << true << "paraGroup#2";
    QTest::newRow("a template of a new group") << false << "paraGroup/.backup/cammer11/template1.bmp#1";
    QTest::newRow("the groups' folder after a new group moved in") << false << "paraGroup#2";
}

// A flush that fails fails the backup: the group is as it was (or still
// missing), nothing of the copy is left, and the next backup goes through.
void TestParaGroups::failedFlushKeepsTheOldGroup()
{
    QFETCH(bool, replacing);
    QFETCH(QString, fail);
    QVERIFY(write("PARAM.db", "params v2"));
    QVERIFY(write("cammer11/template1.bmp", "t11"));
    if (replacing) {
        QVERIFY(write("paraGroup/g1/PARAM.db", "params v1"));
        QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "old t11"));
    }
    const QStringList before = tree("paraGroup");
    const QStringList folders = entries("paraGroup");
    {
        DiskTrace trace(fail);
        QVERIFY(!ParaGroups::backup(QStringLiteral("g1"), 1, 1));
        QVERIFY2(trace.steps.contains("flush " + fail.section('#', 0, 0)), qPrintable(trace.steps.join(", ")));
    }
    QCOMPARE(tree("paraGroup"), before);
    QCOMPARE(entries("paraGroup"), folders);

    QVERIFY(ParaGroups::backup(QStringLiteral("g1"), 1, 1));
    QCOMPARE(tree("paraGroup/g1"), (QStringList{"PARAM.db=params v2", "cammer11/template1.bmp=t11"}));
}

// A restore flushes what it copied (and the list of its swap) before the
// swap, the working folder after it, and removes what it replaced only then.
void TestParaGroups::restoreReachesTheDiskBeforeTheOldGoes()
{
    writeParamDb("paraGroup/g1/PARAM.db", parameterDocument());
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    QVERIFY(write("PARAM.db", "working"));
    QVERIFY(write("cammer11/template1.bmp", "w11"));
    DiskTrace trace(QString(), "paraGroup/.restore");
    QVERIFY(ParaGroups::restore(QStringLiteral("g1"), 1, 1));
    QCOMPARE(trace.unflushedAtSwap, QStringList());
    QCOMPARE(read("cammer11/template1.bmp"), QByteArray("g11"));
    const int flushed = trace.steps.indexOf("flush .", trace.last("swap "));
    QVERIFY2(flushed > 0, qPrintable(trace.steps.join(", ")));
    QVERIFY2(trace.first("remove ") > flushed, qPrintable(trace.steps.join(", ")));
}

void TestParaGroups::killedRestoreKeepsGroupAndSetupTogether_data()
{
    QTest::addColumn<int>("step");  // ParaGroups::DiskStep
    QTest::addColumn<int>("count"); // killed at its count-th occurrence
    QTest::newRow("at the first rename of the swap") << int(ParaGroups::DiskStep::Swap) << 1;
    QTest::newRow("within the swap") << int(ParaGroups::DiskStep::Swap) << 6;
    QTest::newRow("after the swap, before the old setup goes") << int(ParaGroups::DiskStep::RemoveOld) << 1;
}

// A kill anywhere in a restore leaves the setup in force and the current
// group ("sysadd.txt") in agreement once the next start has put right what
// it left: both the group's, or both as before.
void TestParaGroups::killedRestoreKeepsGroupAndSetupTogether()
{
    QFETCH(int, step);
    QFETCH(int, count);
    writeParamDb("paraGroup/g1/PARAM.db", parameterDocument());
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    QVERIFY(write("paraGroup/g1/cammer12/template1.bmp", "g12"));
    QVERIFY(write("PARAM.db", "working"));
    QVERIFY(write("cammer11/template1.bmp", "w11"));
    QVERIFY(write("cammer12/template1.bmp", "w12"));
    f->para->groupIndex = -1;
    QVERIFY(f->para->SaveAddFile());
    const int position = ParaGroups::positionOf(QStringLiteral("g1"));
    QVERIFY(position >= 0);

    const ChildEnd end = runInChild([step, count] {
        int seen = 0;
        ParaGroups::setDiskStepSeam([&](ParaGroups::DiskStep at, const QString&) {
            if (int(at) == step && ++seen == count)
                killHere();
            return true;
        });
        ParaGroups::restore(QStringLiteral("g1"), 1, 2);
    });
    QCOMPARE(end, ChildEnd::Killed);
    QVERIFY(ParaGroups::recoverInterrupted());
    const bool restored = read("PARAM.db") == read("paraGroup/g1/PARAM.db");
    QCOMPARE(read("cammer11/template1.bmp"), QByteArray(restored ? "g11" : "w11"));
    QCOMPARE(read("cammer12/template1.bmp"), QByteArray(restored ? "g12" : "w12"));
    QCOMPARE(read("sysadd.txt"), restored ? QByteArray::number(position) + "\ng1\n" : QByteArray("-1\ndefault\n"));
}

void TestParaGroups::killedGroupChangeKeepsTheCurrentGroup_data()
{
    QTest::addColumn<bool>("backup"); // else a removal
    QTest::newRow("backup of a new group listed before the current one") << true;
    QTest::newRow("removal of a group listed before the current one") << false;
}

// A kill (a power loss) once a backup has moved a new group in, or a
// removal has taken one away, before the panel writes "sysadd.txt" again:
// a group listed before the current one has moved the current one's
// position. The next start has the group that was current, not the one
// now at its position (under whose name the statistics would be filed).
void TestParaGroups::killedGroupChangeKeepsTheCurrentGroup()
{
    QFETCH(bool, backup);
    for (const char* g : {"b", "c"})
        writeParamDb(QStringLiteral("paraGroup/") + QLatin1String(g) + QStringLiteral("/PARAM.db"),
                     parameterDocument());
    f->para->groupIndex = ParaGroups::positionOf(QStringLiteral("c"));
    QVERIFY(f->para->SaveAddFile());
    QCOMPARE(f->para->groupName, QStringLiteral("c"));

    const ChildEnd end = runInChild([backup] {
        if (backup)
            ParaGroups::backup(QStringLiteral("a"), 1, 2);
        else
            ParaGroups::remove(QStringLiteral("b"));
        killHere();
    });
    QCOMPARE(end, ChildEnd::Killed);
    QCOMPARE(QFileInfo::exists("paraGroup/a"), backup);
    QCOMPARE(QFileInfo::exists("paraGroup/b"), backup);
    QVERIFY(ParaGroups::recoverInterrupted());
    WizardPara next;
    next.LoadAddFile();
    QCOMPARE(next.groupName, QStringLiteral("c"));
    QCOMPARE(next.groupIndex, ParaGroups::positionOf(QStringLiteral("c")));
}

void TestParaGroups::factoryPackage()
{
    const QString staged = SysPaths::map(QStringLiteral("/root/bin-AOI/newupdate.tar.gz"));
    QCOMPARE(int(ParaGroups::stageFactoryPackage()), int(ParaGroups::FactoryPackage::Missing));
    QVERIFY(!QFileInfo::exists(staged));
    const QByteArray factory =
        TestInstall::writeTarGz(QFileInfo("paraGroup/default/20clearsh.tar.gz").absoluteFilePath());
    QVERIFY(!factory.isEmpty());
    QVERIFY(write(staged, "an older package"));
    QCOMPARE(int(ParaGroups::stageFactoryPackage()), int(ParaGroups::FactoryPackage::Staged));
    QCOMPARE(read(staged), factory);
    QCOMPARE(read("paraGroup/default/20clearsh.tar.gz"), factory);
}

// The new package moves in before the earlier ones go: when it cannot take
// its place (here a mount point holds the name), the earlier packages stay
// (they were deleted before the move).
void TestParaGroups::factoryPackageKeepsEarlierOnesUntilItIsIn()
{
    QVERIFY(!TestInstall::writeTarGz(QFileInfo("paraGroup/default/20clearsh.tar.gz").absoluteFilePath()).isEmpty());
    QVERIFY(write(UpdatePackage::installPath("newupdate.rar"), "earlier rar"));
    QVERIFY(write(UpdatePackage::installPath("newupdate.tar.gz"), "earlier tar.gz"));
    {
        ReadOnlyFolder held(UpdatePackage::installPath("newupdate.tar.gz"));
        QVERIFY2(held.isSet(), qPrintable(held.error()));
        QCOMPARE(int(ParaGroups::stageFactoryPackage()), int(ParaGroups::FactoryPackage::NotStaged));
    }
    QCOMPARE(packages(), (QStringList{"newupdate.rar", "newupdate.tar.gz"}));
    QCOMPARE(read(UpdatePackage::installPath("newupdate.rar")), QByteArray("earlier rar"));
    QCOMPARE(read(UpdatePackage::installPath("newupdate.tar.gz")), QByteArray("earlier tar.gz"));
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
    QCOMPARE(read("sysadd.txt"), QByteArray("2\nmold\n"));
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
    QCOMPARE(read("sysadd.txt"), QByteArray("-1\ndefault\n"));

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
    QTest::addColumn<QString>("message");
    const QString start = QStringLiteral("参数组名称不能以“.”或“-”开头，\n请重新输入！");
    const QString character = QStringLiteral("参数组名称不能含有“/”、“\\”或控制字符，\n请重新输入！");
    QTest::newRow("empty") << "" << gaLanStr[282][0];
    QTest::newRow("default") << "default" << gaLanStr[653][0];
    QTest::newRow("parent") << ".." << start;
    QTest::newRow("hidden") << ".hid" << start;
    QTest::newRow("option") << "-rf" << start;
    QTest::newRow("path") << "a/../../etc" << character;
    QTest::newRow("longer than a folder name")
        << QString(256, QLatin1Char('g')) << QStringLiteral("参数组名称太长，\n请重新输入！");
}

// A refused name is answered with what is wrong with it; nothing is
// written and the panel's settings are not applied.
void TestParaGroups::panelRefusesUnsafeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    WizardParaWidget* panel = buildPanel();
    const QStringList before = tree(".");
    const int index = gpWPara->groupIndex;
    panel->paraGroupName->setText(name);
    QString seen;
    DialogWatch watch;
    ModalAnswerer::answerNext(true, 5000, &seen);
    panel->SlotParaGroupBackup();
    QCOMPARE(seen, message);
    QCOMPARE(watch.shown, 1);
    QCOMPARE(tree("."), before);
    QCOMPARE(gpWPara->groupIndex, index);
}

// A backup whose copy fails says so, keeps the current group, leaves a
// group of that name as it was (the old group was removed before the copy)
// and leaves no part of the copy behind, listed or hidden. The "disk" takes
// files up to 256 KB: the third template, of 300 KB, does not fit.
void TestParaGroups::panelBackupFailureKeepsTheCurrentGroup()
{
    QVERIFY(write("paraGroup/a/PARAM.db", "group a"));
    QVERIFY(write("paraGroup/a/cammer11/template1.bmp", "a's template"));
    QVERIFY(write("paraGroup/c/PARAM.db", "group c"));
    QVERIFY(write("paraGroup/c/cammer11/template1.bmp", QByteArray(200 * 1024, 'c')));
    QVERIFY(write("cammer11/template1.bmp", "t1"));
    QVERIFY(write("cammer11/template2.bmp", "t2"));
    QVERIFY(write("cammer11/template3.bmp", QByteArray(300 * 1024, 't')));
    f->para->groupIndex = ParaGroups::positionOf("c");
    f->para->SaveAddFile();
    WizardParaWidget* panel = buildPanel();
    const QStringList listed = groupTexts(panel->paraGroupCombo);
    const QStringList groups = tree("paraGroup");
    const QStringList folders = entries("paraGroup");
    const int index = gpWPara->groupIndex;

    struct Case
    {
        const char* name;
        bool exists;
        bool paramDb; // false: the working PARAM.db is missing
    };
    for (const Case& c :
         {Case{"b", false, true}, Case{"c", true, true}, Case{"a", true, true}, Case{"b", false, false}}) {
        qInfo("backing up %s", c.name);
        if (!c.paramDb)
            QVERIFY(QFile::remove("PARAM.db"));
        panel->paraGroupName->setText(QLatin1String(c.name));
        // One answer each: the overwrite question comes in the same box as
        // the backup question.
        QString overwrite;
        QString warning;
        DialogWatch watch;
        ModalAnswerer::answerNext(true);
        if (c.exists)
            ModalAnswerer::answerNext(true, 20000, &overwrite);
        ModalAnswerer::answerNext(true, 20000, &warning);
        {
            FileSizeLimit disk(256 * 1024);
            QVERIFY(disk.isSet());
            panel->SlotParaGroupBackup();
        }

        QCOMPARE(overwrite, c.exists ? gaLanStr[284][0] : QString());
        QCOMPARE(warning, QStringLiteral("参数组备份失败！"));
        QCOMPARE(watch.shown, c.exists ? 3 : 2);
        QCOMPARE(tree("paraGroup"), groups);
        QCOMPARE(entries("paraGroup"), folders);
        QCOMPARE(groupTexts(panel->paraGroupCombo), listed);
        QCOMPARE(gpWPara->groupIndex, index);
        QCOMPARE(gpWPara->groupName, QStringLiteral("c"));
        QCOMPARE(gpWParaBak->groupName, QStringLiteral("c"));
        QCOMPARE(read("sysadd.txt"), QByteArray::number(index) + "\nc\n");
        QCOMPARE(panel->paraGroupCombo->currentText(), QStringLiteral("c"));
    }
}

// The backup confirms the panel first; when the edits cannot be stored,
// no group is made from the stale PARAM.db and the panel keeps the edits.
void TestParaGroups::panelBackupAfterAFailedStoreCopiesNothing()
{
    ParameterManager::getInstance()->createDB();
    WizardParaWidget* panel = buildPanel();
    CheckBox* semiauto = nullptr;
    for (CheckBox* b : panel->findChildren<CheckBox*>())
        if (b->text() == gaLanStr[174][gLan])
            semiauto = b;
    QVERIFY(semiauto);
    const int ticked = gpWPara->isHalfAuto ? 0 : 1;
    semiauto->setValue(ticked);
    panel->paraGroupName->setText(QStringLiteral("mold"));
    panel->show();

    auto lock = lockParameterFile(f->inst->path("PARAM.db"));
    QStringList seen;
    ModalAnswerer::answerEach({true, true, true}, &seen);
    panel->SlotParaGroupBackup();
    QCOMPARE(seen, (QStringList{gaLanStr[283][gLan], gaLanStr[234][gLan], QStringLiteral("系统参数保存失败！")}));
    QVERIFY(!QFileInfo::exists("paraGroup/mold"));
    QVERIFY(!panel->isHidden());
    QCOMPARE(semiauto->value(), ticked);

    // Stored once the file is free: the group holds the edits.
    lock.reset();
    ModalAnswerer::answerEach({true, true}, &seen);
    panel->SlotParaGroupBackup();
    QVERIFY(QFileInfo::exists("paraGroup/mold/PARAM.db"));
    WizardPara stored;
    {
        TestDb db("paraGroup/mold/PARAM.db");
        QVERIFY(stored.LoadDatafromDB(db.query()));
    }
    QCOMPARE(stored.isHalfAuto, ticked);
    delete ParameterManager::instance;
}

// Restore: the record, then the flush, then "sync" and "reboot" through
// the runner; the working parameters are not saved over the group's.
void TestParaGroups::panelRestoreRestarts()
{
    writeParamDb("paraGroup/g1/PARAM.db", parameterDocument([](WizardPara& p) {
                     p.isCom = 3;
                     p.trigOut[0] = 1;
                 }));
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "g11"));
    WizardParaWidget* panel = buildPanel();
    panel->paraGroupCombo->setCurrentIndex(0);
    CommandRunner::instance().clearRecorded();
    Clock::setScale(0);
    ModalAnswerer::answerNext(true);
    panel->SlotParaGroupRestore();
    QCOMPARE(read("PARAM.db"), read("paraGroup/g1/PARAM.db"));
    QCOMPARE(read("cammer11/template1.bmp"), QByteArray("g11"));
    // The installation's "default" sorts before "g1".
    QCOMPARE(gpWPara->groupIndex, 1);
    QCOMPARE(gpWPara->groupName, QStringLiteral("g1"));
    QCOMPARE(read("sysadd.txt"), QByteArray("1\ng1\n"));
    QVERIFY(WindowFixture::records().contains(gaLanStr[286][gLan].arg("g1") + "|operate"));
    QCOMPARE(CommandRunner::instance().recorded(), (QStringList{"sync", "reboot"}));
    QVERIFY(!gisRunWTD);
    // The IO board's port and polarity kept for the next start are the group's.
    const BoardWiring wiring = readBoardWiring(boardWiringPath(QDir::currentPath()));
    QCOMPARE(wiring.port, 3);
    QCOMPARE(wiring.polarity[0], 1);
}

// The group's template is as grey as the camera's pictures, the working
// one far from them. Once the restore has put the group's template folder
// in place, the detection judges on it, should the restart not come: the
// picture passes, as after the restart.
void TestParaGroups::panelRestorePutsTheGroupsTemplatesInForce()
{
    writeParamDb("paraGroup/g1/PARAM.db", parameterDocument());
    QVERIFY(QDir().mkpath("paraGroup/g1/cammer12"));
    QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 90).save("paraGroup/g1/cammer12/template0.bmp"));
    QVERIFY(QDir().mkpath("cammer12"));
    QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 200).save("cammer12/template0.bmp"));
    WizardParaWidget* panel = buildPanel();
    f->teachDefect(1, 230); // 25 grey levels of tolerance
    const auto judge = [this] {
        CammerWidget& v = *f->win->camWidgets[0];
        [&] { QTRY_VERIFY_WITH_TIMEOUT(v.frameCount > 0, kWaitMs); }();
        f->win->curDetect = 1;
        v.recong->ShapeMatch();
        v.recong->Run(1);
        return v.isOK;
    };
    QVERIFY(!judge());

    panel->paraGroupCombo->setCurrentIndex(0);
    Clock::setScale(0);
    ModalAnswerer::answerNext(true);
    panel->SlotParaGroupRestore();
    QCOMPARE(CommandRunner::instance().recorded().last(), QStringLiteral("reboot"));
    QVERIFY(judge());

    f->closeWindow();
    f->buildWindow();
    f->teachDefect(1, 230);
    QVERIFY(judge());
}

// A group whose parameters cannot be read is refused with a message before
// anything is touched: the working parameters and templates, the current
// group and "sysadd.txt" stay, and nothing is recorded or restarted (the
// working setup was wiped and the next start ran on the factory parameters
// under the group's name).
void TestParaGroups::panelRestoreRefusesADamagedGroup()
{
    QVERIFY(write("paraGroup/bad/PARAM.db", "broken"));
    QVERIFY(write("paraGroup/bad/cammer11/template1.bmp", "the group's template"));
    QVERIFY(write("paraGroup/nodb/cammer11/template1.bmp", "the group's template"));
    QVERIFY(write("cammer11/template1.bmp", "working template"));
    WizardParaWidget* panel = buildPanel();
    const QByteArray params = read("PARAM.db");
    const QByteArray sysadd = read("sysadd.txt");
    const int index = gpWPara->groupIndex;
    CommandRunner::instance().clearRecorded();
    Clock::setScale(0);

    for (const QString& group : {QStringLiteral("bad"), QStringLiteral("nodb")}) {
        panel->paraGroupCombo->setCurrentIndex(panel->paraGroupCombo->findText(group));
        QStringList seen;
        DialogWatch watch;
        ModalAnswerer::answerEach({true, true}, &seen);
        panel->SlotParaGroupRestore();

        QCOMPARE(seen,
                 (QStringList{gaLanStr[285][0], QStringLiteral("参数组%1已损坏或缺失，\n无法还原！").arg(group)}));
        QCOMPARE(watch.shown, 2);
        QCOMPARE(read("PARAM.db"), params);
        QCOMPARE(read("cammer11/template1.bmp"), QByteArray("working template"));
        QCOMPARE(read("sysadd.txt"), sysadd);
        QCOMPARE(gpWPara->groupIndex, index);
        QCOMPARE(gpWPara->groupName, QStringLiteral("default"));
        QVERIFY(CommandRunner::instance().recorded().isEmpty());
        QVERIFY(!WindowFixture::records().contains(gaLanStr[286][0].arg(group) + "|operate"));
    }
}

void TestParaGroups::panelRestoreFailureChangesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("read-only disk") << "read-only disk";
}

// A restore that fails part-way tells the operator and changes nothing:
// the working parameters and templates, the current group, "sysadd.txt";
// nothing recorded, no "sync", no restart (the working PARAM.db was
// deleted, "sysadd.txt" pointed to the group, the record said "restored"
// and the machine restarted into the factory parameters; on a read-only
// disk it restarted without a word).
void TestParaGroups::panelRestoreFailureChangesNothing()
{
    QFETCH(QString, fault);
    writeParamDb("paraGroup/g1/PARAM.db", parameterDocument([](WizardPara& p) { p.isCom = 3; }));
    TestDb("paraGroup/g1/PARAM.db")
        .exec(QStringLiteral("insert into sysparam values('padding', '%1')").arg(QString(400 * 1024, 'p')));
    QVERIFY(write("paraGroup/g1/cammer11/template1.bmp", "the group's template"));
    QVERIFY(write("cammer11/template1.bmp", "working template"));
    WizardParaWidget* panel = buildPanel();
    panel->paraGroupCombo->setCurrentIndex(panel->paraGroupCombo->findText("g1"));
    const QByteArray params = read("PARAM.db");
    const QByteArray sysadd = read("sysadd.txt");
    const QStringList groups = entries("paraGroup");
    const int index = gpWPara->groupIndex;
    const QString wiringFile = boardWiringPath(QDir::currentPath());
    QVERIFY(writeBoardWiring(wiringFile, BoardWiring::ofStored(*gpWPara)));
    const QByteArray wiring = read(wiringFile);
    CommandRunner::instance().clearRecorded();
    Clock::setScale(0);

    QStringList seen;
    DialogWatch watch;
    ModalAnswerer::answerEach({true, true}, &seen);
    if (fault == QLatin1String("full disk")) {
        FileSizeLimit disk(256 * 1024);
        QVERIFY(disk.isSet());
        panel->SlotParaGroupRestore();
    } else {
        ReadOnlyFolder disk(QDir::currentPath());
        QVERIFY2(disk.isSet(), qPrintable(disk.error()));
        panel->SlotParaGroupRestore();
    }

    QCOMPARE(seen, (QStringList{gaLanStr[285][0], QStringLiteral("参数组g1还原失败，\n当前设置未改变！")}));
    QCOMPARE(watch.shown, 2);
    QCOMPARE(read("PARAM.db"), params);
    QCOMPARE(read("cammer11/template1.bmp"), QByteArray("working template"));
    QCOMPARE(entries("paraGroup"), groups);
    QCOMPARE(read("sysadd.txt"), sysadd);
    QCOMPARE(read(wiringFile), wiring);
    QCOMPARE(gpWPara->groupIndex, index);
    QCOMPARE(gpWPara->groupName, QStringLiteral("default"));
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QVERIFY(!WindowFixture::records().contains(gaLanStr[286][0].arg("g1") + "|operate"));
}

// Delete on a read-only disk says so; the group stays listed and current.
void TestParaGroups::panelDeleteOnAReadOnlyDisk()
{
    for (const char* g : {"a", "b"})
        QVERIFY(write(QStringLiteral("paraGroup/%1/PARAM.db").arg(QLatin1String(g)), "group"));
    f->para->groupIndex = ParaGroups::positionOf("b");
    f->para->SaveAddFile();
    WizardParaWidget* panel = buildPanel();
    panel->paraGroupCombo->setCurrentIndex(panel->paraGroupCombo->findText("b"));
    const QStringList listed = groupTexts(panel->paraGroupCombo);
    const int index = gpWPara->groupIndex;

    QStringList seen;
    DialogWatch watch;
    ModalAnswerer::answerEach({true, true}, &seen);
    {
        ReadOnlyFolder disk(QDir::currentPath());
        QVERIFY2(disk.isSet(), qPrintable(disk.error()));
        panel->SlotParaGroupDelete();
    }
    QCOMPARE(seen, (QStringList{gaLanStr[287][0], QStringLiteral("参数组b删除失败！")}));
    QCOMPARE(watch.shown, 2);
    QVERIFY(QFileInfo::exists("paraGroup/b/PARAM.db"));
    QCOMPARE(groupTexts(panel->paraGroupCombo), listed);
    QCOMPARE(panel->paraGroupCombo->currentText(), QStringLiteral("b"));
    QCOMPARE(gpWPara->groupIndex, index);
    QCOMPARE(gpWPara->groupName, QStringLiteral("b"));
    QCOMPARE(read("sysadd.txt"), QByteArray::number(index) + "\nb\n");
}

// The factory package becomes the one staged package and the machine
// restarts; without a usable package the operator is told and an earlier
// package stays as it was.
void TestParaGroups::panelFactoryReset()
{
    const QString factory = QFileInfo("paraGroup/default/20clearsh.tar.gz").absoluteFilePath();
    QVERIFY(write(UpdatePackage::installPath("newupdate.rar"), "an earlier package"));
    WizardParaWidget* panel = buildPanel();
    Clock::setScale(0);
    CommandRunner::instance().clearRecorded();

    // Missing, then no archive: told, nothing staged, no restart.
    for (const QString& message : {QStringLiteral("出厂设置包缺失，\n无法恢复出厂设置！"),
                                   QStringLiteral("出厂设置包损坏或无法复制，\n无法恢复出厂设置！")}) {
        QStringList seen;
        DialogWatch watch;
        ModalAnswerer::answerEach({true, true}, &seen);
        panel->SlotRestoreFactorySet();
        QCOMPARE(seen, (QStringList{gaLanStr[551][0] + "?", message}));
        QCOMPARE(watch.shown, 2);
        QCOMPARE(packages(), QStringList{"newupdate.rar"});
        QCOMPARE(read(UpdatePackage::installPath("newupdate.rar")), QByteArray("an earlier package"));
        QVERIFY(!CommandRunner::instance().recorded().contains("reboot"));
        QVERIFY(write(factory, "no archive"));
    }

    const QByteArray package = TestInstall::writeTarGz(factory);
    QVERIFY(!package.isEmpty());
    DialogWatch watch;
    ModalAnswerer::answerNext(true);
    panel->SlotRestoreFactorySet();
    QCOMPARE(watch.shown, 1);
    QCOMPARE(packages(), QStringList{"newupdate.tar.gz"});
    QCOMPARE(read(UpdatePackage::installPath("newupdate.tar.gz")), package);
    const QStringList commands = CommandRunner::instance().recorded();
    QCOMPARE(commands.mid(commands.size() - 2), (QStringList{"sync", "reboot"}));
}

QTEST_MAIN(TestParaGroups)
#include "tst_paragroups.moc"
