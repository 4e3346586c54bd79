// The main window's part of the USB disks: the watcher's table reaches the
// copy queue, and the queue's disk state becomes operation records and,
// when asked for, a warning.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "monitor/controlport.h"
#include "monitor/copy2movedisk.h"
#include "monitor/diskmanager.h"
#include "monitor/mojuwizard.h"
#include "testinstall.h"
#include "vision/cameramanager.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

QStringList recordRows()
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRecord")));
    q.exec(QStringLiteral("select remarks, recordtype from RECORD"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

UPanInfo disk(const QString& uuid)
{
    UPanInfo d;
    d.uuid = uuid;
    d.device = QStringLiteral("/dev/sdb1");
    d.mountPoint = QStringLiteral("/mnt");
    return d;
}

} // namespace

class TestDiskWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tableReachesTheQueueAndStateIsRecorded_data();
    void tableReachesTheQueueAndStateIsRecorded();

private:
    QMutex mIO;
    QMutex mFail;
};

void TestDiskWiring::initTestCase()
{
    qRegisterMetaType<QVector<UPanInfo>>("QVector<UPanInfo>");
    main_init();
    pMutexIO = &mIO;
    pMutexSaveFail = &mFail;
}

void TestDiskWiring::tableReachesTheQueueAndStateIsRecorded_data()
{
    QTest::addColumn<int>("lostAlarm");
    QTest::newRow("no warning") << 0;
    QTest::newRow("warning") << 1;
}

void TestDiskWiring::tableReachesTheQueueAndStateIsRecorded()
{
    QFETCH(int, lostAlarm);
    gLan = 0;
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    WizardPara para;
    para.CheckParamRange();
    para.isDiskLostAlarm = lostAlarm;
    gpWPara = &para;
    gpWParaBak = &para;
    CameraManager::setApplicationDir(inst.dir());
    auto mgr = std::make_unique<CameraManager>();
    mgr->init();
    ModalAnswerer::answerNext(false);
    auto win = std::make_unique<MoJuWizard>();
    QVERIFY(DiskManager::_instance);
    Copy2MoveDisk::getInstance()->start();

    emit DiskManager::_instance->diskInfoChange({disk(QStringLiteral("AAAA"))});
    QTRY_COMPARE(Copy2MoveDisk::getInstance()->diskId(), QStringLiteral("AAAA"));
    emit DiskManager::_instance->diskInfoChange({});
    QTRY_VERIFY(Copy2MoveDisk::getInstance()->mountPath().isEmpty());
    const QStringList rows = recordRows();
    QVERIFY2(rows.contains(QStringLiteral("存图磁盘已经插入|info")), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains(QStringLiteral("存图磁盘已拔出或是接触不良|info")), qPrintable(rows.join('\n')));
    QCOMPARE(gpWarnBox->isVisible(), lostAlarm == 1);
    if (lostAlarm)
        QVERIFY(gpWarnBox->text().contains(QStringLiteral("存图磁盘已拔出")));

    delete Copy2MoveDisk::_instance;
    delete DiskManager::_instance;
    win.reset();
    gpWin = nullptr;
    delete gpControlIO;
    delete gpNumPad;
    delete gpNumCharPad;
    if (QSqlDatabase::contains(QStringLiteral("dbRecord"))) {
        QSqlDatabase::database(QStringLiteral("dbRecord"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("dbRecord"));
    }
    mgr.reset();
    CameraManager::setApplicationDir(QString());
    gpWPara = nullptr;
    gpWParaBak = nullptr;
}

QTEST_MAIN(TestDiskWiring)
#include "tst_diskwiring.moc"
