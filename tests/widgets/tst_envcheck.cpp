// The start-up environment check and the two directory listings.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "platform/commandrunner.h"
#include "testinstall.h"
#include "widgets/envcheck.h"

// Checks the answers drawn from environment variables and the text built from folder listings.
// Each test creates a TestInstall first and stops if it is not valid. CommandRunner is a single
// shared instance that records commands and can give scripted answers, so a test can check both
// the result of a query and the command that was sent. The listing tests build their folders
// inside the installation and compare the returned text exactly.
class TestEnvCheck : public QObject
{
    Q_OBJECT
private slots:
    void pluginPathCheck_data();
    void pluginPathCheck();
    void recordedShellQuery();
    void subfolderNames();
    void recursiveListing();
};

void TestEnvCheck::pluginPathCheck_data()
{
    QTest::addColumn<QByteArray>("value"); // null: unset
    QTest::addColumn<bool>("open");
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("exact") << QByteArray(kPanelPlatformPluginPath) << true;
    // The comparison is exact: a trailing slash names the same folder but does not count as a
    // match.
    QTest::newRow("one more slash") << QByteArray(kPanelPlatformPluginPath) + '/' << false;
    QTest::newRow("other folder") << QByteArray("/usr/lib/qt5/plugins/platforms") << false;
}

// A real child shell reads the variable.
void TestEnvCheck::pluginPathCheck()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, open);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    // The flag is kept beside the value because a variable set to an empty string has to be put
    // back as set, not removed.
    const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (value.isNull())
        qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    else
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", value);
    // The result is held until the variable is restored. QCOMPARE returns from the function when
    // it fails, which would leave the changed variable to the following rows.
    const bool result = isOpen_Env();
    if (wasSet)
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", saved);
    else
        qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    QCOMPARE(result, open);
}

void TestEnvCheck::recordedShellQuery()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    CommandRunner& runner = CommandRunner::instance();
    QVERIFY(!isOpen_Env());                                                                  // no answer at all
    // The length 13 is given because the text holds a NUL, where a plain C string would end: 3 + 1
    // + 4 + 1 + 4 bytes.
    runner.script(QStringLiteral("XDG_SESSION_TYPE"), 0, QByteArray("x11\0tail\nmore", 13)); // read up to the NUL
    QVERIFY(isDesktop_Platform());
    // Drops the x11 answer, so that the next query can only meet the upper-case one. The match is
    // case-sensitive, so X11 is refused.
    runner.clearScripts();
    runner.script(QStringLiteral("XDG_SESSION_TYPE"), 0, "X11\n");
    QVERIFY(!isDesktop_Platform());
    // The first record belongs to the isOpen_Env call at the top of this test; clearScripts leaves
    // the records in place.
    QCOMPARE(runner.recorded().first(), QStringLiteral("bash -c \"echo $QT_QPA_PLATFORM_PLUGIN_PATH\""));
}

void TestEnvCheck::subfolderNames()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QString root = inst.path(QStringLiteral("groups"));
    QVERIFY(QDir().mkpath(root));
    QCOMPARE(getProDirInfo(root), QString());
    QVERIFY(TestInstall::writeFile(root + QStringLiteral("/file.txt"), "x"));
    // A plain file does not count as a subfolder, so the result stays empty.
    QCOMPARE(getProDirInfo(root), QString());

    // Made out of order, with a hidden name, a blank and shell characters among them. The result
    // is sorted, leaves out the hidden folder and the link to a folder, and puts a semicolon after
    // each name, the last included.
    for (const char* d : {"b", "a", ".hidden", "with blank", "x;$(touch pwned)"})
        QVERIFY(QDir(root).mkdir(QLatin1String(d)));
    QVERIFY(QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/link")));
    QCOMPARE(getProDirInfo(root), QStringLiteral("a;b;with blank;x;$(touch pwned);"));
    QVERIFY(!QFile::exists(inst.path(QStringLiteral("pwned"))));
    // No command was recorded, so the names were read without a shell and $(touch pwned) stayed
    // plain text.
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QCOMPARE(getProDirInfo(inst.path(QStringLiteral("missing"))), QString());
}

void TestEnvCheck::recursiveListing()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    // The blank and both kinds of quote in the path must reach the listing unchanged.
    const QString root = inst.path(QStringLiteral("dir with 'quote\""));
    QVERIFY(TestInstall::writeFile(root + QStringLiteral("/sub/one.txt"), "x"));
    const QString json = getStrDirInfo(root);
    const QString missing = getStrDirInfo(inst.path(QStringLiteral("missing")));

    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(o.keys(), QStringList({".", "./sub"}));
    // A folder's text begins with a line break. The last folder's text also keeps its closing one,
    // which the text of "." lacks.
    QCOMPARE(o.value(QStringLiteral(".")).toString(), QStringLiteral("\nsub"));
    QCOMPARE(o.value(QStringLiteral("./sub")).toString(), QStringLiteral("\none.txt\n"));
    QVERIFY(json.contains(QLatin1String("\n    \""))); // indented
    // A folder that does not exist gives an empty string, not an empty JSON object.
    QCOMPARE(missing, QString());
}

QTEST_MAIN(TestEnvCheck)
#include "tst_envcheck.moc"
