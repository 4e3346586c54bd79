// Laying out an installation: a folder named relative to the working
// directory, as the layout tool is often given, gets every piece an
// absolute one gets.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "core/installlayout.h"
#include "testinstall.h"

class TestInstallLayout : public QObject
{
    Q_OBJECT
private slots:
    void relativeFolder();
};

void TestInstallLayout::relativeFolder()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    LayoutOptions opt;
    opt.buildDir = TestInstall::buildDir();
    opt.withProgram = false;
    opt.withPlugins = false;
    QString error;
    const bool laidOut = InstallLayout::create(QStringLiteral("panel/bin-AOI"), opt, &error);
    QDir::setCurrent(before);
    QVERIFY2(laidOut, qPrintable(error));

    const QDir inst(work.filePath(QStringLiteral("panel/bin-AOI")));
    QVERIFY(QFileInfo(inst.filePath(QStringLiteral("cnt_net/export_result_statistics/export_result_statistics")))
                .isExecutable());
    QVERIFY(QFileInfo::exists(inst.filePath(QStringLiteral("Translator/trans_en_US.qm"))));
    QVERIFY(QFileInfo::exists(inst.filePath(QStringLiteral("PARAM.db"))));
    QVERIFY(QFileInfo::exists(inst.filePath(QStringLiteral("cnt_net/config.json"))));
    // Nothing laid out below the installation a second time.
    QVERIFY(!inst.exists(QStringLiteral("panel")));
}

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
