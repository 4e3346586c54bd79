// The IO board's port and output wiring kept beside the cycle's state file:
// read back only when whole and settled, and kept in step with PARAM.db
// across a save of the parameters, whatever cuts it short.
#include <QDir>
#include <QJsonObject>
#include <QtTest>

#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "diskfaults.h"
#include "killpoint.h"
#include "monitor/boardwiring.h"
#include "testinstall.h"

namespace {

// The wiring of the default set with `edit` applied.
BoardWiring wiringWith(const std::function<void(WizardPara&)>& edit)
{
    int dnum = 0;
    const std::unique_ptr<WizardPara> set = ParameterManager::asLoaded(QJsonObject(), &dnum);
    edit(*set);
    return BoardWiring::of(*set, dnum);
}

} // namespace

class TestBoardWiring : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { mInst.reset(); }

    void readBackOnlyWhole_data();
    void readBackOnlyWhole();
    void saveKeepsTheFileInStep_data();
    void saveKeepsTheFileInStep();
    void saveNotBegunWhenTheFileCannotBeMarked();

private:
    std::unique_ptr<TestInstall> mInst;
    QString mPath;
    BoardWiring mOld;
    BoardWiring mNew;
};

void TestBoardWiring::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mPath = boardWiringPath(QDir::currentPath());
    mOld = wiringWith([](WizardPara&) {});
    mNew = wiringWith([](WizardPara& p) {
        p.isCom = 1;
        p.trigOut[0] = 1;
        p.isUseBackOut = 1;
    });
    QVERIFY(mOld != mNew);
}

void TestBoardWiring::readBackOnlyWhole_data()
{
    QTest::addColumn<QByteArray>("text"); // null: as written
    QTest::addColumn<bool>("known");
    QTest::newRow("as written") << QByteArray() << true;
    QTest::newRow("no file") << QByteArray("<none>") << false;
    QTest::newRow("a key missing") << QByteArray("[General]\nport=1\npolarity=1, 0, 0, 0, 1, 1, 1, 1, 0\n") << false;
    QTest::newRow("a polarity out of range")
        << QByteArray("[General]\nport=1\npolarity=2, 0, 0, 0, 1, 1, 1, 1, 0\nmirrorOn3=0\nshieldAlarm=0\n"
                      "alarmOutputs=6, 5, 6, 5, 6, 5, 6, 5\n")
        << false;
    QTest::newRow("unsettled") << QByteArray("<unsettled>") << false;
}

void TestBoardWiring::readBackOnlyWhole()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, known);
    if (text.isNull() || text == "<unsettled>") {
        QVERIFY(writeBoardWiring(mPath, mNew));
        if (text == "<unsettled>") {
            // A save of a new wiring killed between its mark and its end.
            const ChildEnd end = runInChild([this] {
                storeKeepingWiring(mPath, mOld, [] {
                    killHere();
                    return true;
                });
            });
            QCOMPARE(end, ChildEnd::Killed);
        }
    } else if (text != "<none>") {
        QVERIFY(TestInstall::writeFile(mPath, text));
    }
    const BoardWiring read = readBoardWiring(mPath);
    QCOMPARE(read.known(), known);
    if (known)
        QVERIFY(read == mNew);
}

void TestBoardWiring::saveKeepsTheFileInStep_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored") << true;
    QTest::newRow("not stored") << false;
}

// While the save runs the file names no wiring (PARAM.db may hold either
// set); after it, the wiring of what PARAM.db holds.
void TestBoardWiring::saveKeepsTheFileInStep()
{
    QFETCH(bool, stored);
    QVERIFY(writeBoardWiring(mPath, mOld));
    bool knownDuringTheSave = true;
    const bool result = storeKeepingWiring(mPath, mNew, [&] {
        knownDuringTheSave = readBoardWiring(mPath).known();
        return stored;
    });
    QCOMPARE(result, stored);
    QVERIFY(!knownDuringTheSave);
    QVERIFY(readBoardWiring(mPath) == (stored ? mNew : mOld));
    // A save that changes nothing of the wiring leaves the file alone.
    const QByteArray before = TestInstall::readFile(mPath);
    QVERIFY(storeKeepingWiring(mPath, readBoardWiring(mPath), [] { return true; }));
    QCOMPARE(TestInstall::readFile(mPath), before);
}

// A disk that does not take the mark: nothing is stored, and the file
// keeps the wiring of what PARAM.db still holds.
void TestBoardWiring::saveNotBegunWhenTheFileCannotBeMarked()
{
    QVERIFY(writeBoardWiring(mPath, mOld));
    bool saved = false;
    QString error;
    {
        const FileSizeLimit full(16);
        QVERIFY(full.isSet());
        QVERIFY(!storeKeepingWiring(
            mPath, mNew,
            [&] {
                saved = true;
                return true;
            },
            &error));
    }
    QVERIFY(!saved);
    QVERIFY2(error.contains(QLatin1String("boardwiring.ini")), qPrintable(error));
    QVERIFY(readBoardWiring(mPath) == mOld);
}

QTEST_MAIN(TestBoardWiring)
#include "tst_boardwiring.moc"
