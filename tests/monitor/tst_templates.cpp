// Template files of a camera folder: which slot a new template replaces
// (by file times the test sets), browsing over used slots, the kept
// pictures newest first, and the delete-all that keeps template 0; the
// ignore points taken from defect pixels.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "monitor/ignorepoints.h"
#include "monitor/templates.h"

namespace {

// Creates `names` in `dir`, the first the oldest (one minute apart).
void makeFiles(const QString& dir, const QStringList& names)
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-3600);
    for (int i = 0; i < names.size(); ++i) {
        QFile f(dir + QLatin1Char('/') + names.at(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        QVERIFY(f.flush()); // a write flushed later would stamp the file with the current time
        QVERIFY(f.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
}

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT
private slots:
    void replacementSlot_data();
    void replacementSlot();
    void nextUsedSlot();
    void recordPicturesNewestFirst();
    void deleteAllKeepsTemplateZero();
    void ignorePointsFromDefects();
};

void TestTemplates::replacementSlot_data()
{
    QTest::addColumn<QStringList>("files"); // oldest first
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QStringList>("left"); // files still there afterwards

    const QStringList five{"template0.bmp", "template3.bmp", "template1.bmp", "template4.bmp", "template2.bmp"};
    QTest::newRow("oldest is template0: the next oldest") << five << 5 << 3 << five;
    QTest::newRow("oldest file") << QStringList{"template2.bmp", "template0.bmp", "template1.bmp"} << 3 << 2
                                 << QStringList{"template2.bmp", "template0.bmp", "template1.bmp"};
    QTest::newRow("number past the slots: deleted, last slot")
        << QStringList{"template7.bmp", "template0.bmp", "template1.bmp"} << 3 << 2
        << QStringList{"template0.bmp", "template1.bmp"};
    QTest::newRow("fewer than two files: last slot")
        << QStringList{"template0.bmp"} << 4 << 3 << QStringList{"template0.bmp"};
    QTest::newRow("empty folder: last slot") << QStringList{} << 4 << 3 << QStringList{};
    QTest::newRow("not a number: last slot")
        << QStringList{"templateX.bmp", "template0.bmp"} << 4 << 3 << QStringList{"templateX.bmp", "template0.bmp"};
    QTest::newRow("negative: last slot") << QStringList{"template-1.bmp", "template0.bmp"} << 4 << 3
                                         << QStringList{"template-1.bmp", "template0.bmp"};
    QTest::newRow("slot 0 by another name: never 0")
        << QStringList{"template00.bmp", "template0.bmp"} << 4 << 3 << QStringList{"template00.bmp", "template0.bmp"};
}

void TestTemplates::replacementSlot()
{
    QFETCH(QStringList, files);
    QFETCH(int, slotCount);
    QFETCH(int, slot);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    makeFiles(dir.path(), files);
    QCOMPARE(Templates::replacementSlot(dir.path(), slotCount), slot);
    QStringList now = QDir(dir.path()).entryList(QDir::Files);
    QStringList expected = left;
    now.sort();
    expected.sort();
    QCOMPARE(now, expected);
}

void TestTemplates::nextUsedSlot()
{
    const int used[5] = {1, 0, 0, 1, 0};
    QCOMPARE(Templates::nextUsedSlot(used, 5, 0, 1), 3);
    QCOMPARE(Templates::nextUsedSlot(used, 5, 3, 1), 0); // wraps to slot 0
    QCOMPARE(Templates::nextUsedSlot(used, 5, 0, -1), 3);
    QCOMPARE(Templates::nextUsedSlot(used, 5, 4, 1), 0); // from a deleted slot
    const int none[3] = {0, 0, 0};
    QCOMPARE(Templates::nextUsedSlot(none, 3, 0, 1), -1);
}

void TestTemplates::recordPicturesNewestFirst()
{
    QTemporaryDir dir;
    makeFiles(dir.path(), {"a.jpg", "b.jpg", "c.jpg", "note.txt"});
    QStringList names;
    for (const QFileInfo& f : Templates::recordPictures(dir.path()))
        names << f.fileName();
    QCOMPARE(names, (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    QCOMPARE(Templates::fileTime(dir.path() + "/a.jpg"),
             QFileInfo(dir.path() + "/a.jpg").lastModified().toString("yyyy-MM-dd hh.mm.ss"));
    QCOMPARE(Templates::fileTime(dir.path() + "/missing.bmp"), QString());
}

void TestTemplates::deleteAllKeepsTemplateZero()
{
    QTemporaryDir dir;
    makeFiles(dir.path(), {"template0.bmp", "template1.bmp", "template12.bmp", "ignorepoint.bmp"});
    Templates::deleteAllButFirst(dir.path());
    QStringList now = QDir(dir.path()).entryList(QDir::Files);
    now.sort();
    QCOMPARE(now, (QStringList{"ignorepoint.bmp", "template0.bmp"}));
    QCOMPARE(Templates::file(0, 1, 3), QStringLiteral("./cammer12/template3.bmp"));
}

void TestTemplates::ignorePointsFromDefects()
{
    const int w = 6, h = 4;
    unsigned char mask[w * h] = {};
    unsigned char defect[w * h] = {};
    defect[1 * w + 1] = 1;   // inside the first rectangle
    defect[2 * w + 5] = 255; // inside the second, at its clipped edge
    defect[3 * w + 0] = 1;   // outside both
    QRect rects[100];
    rects[0].setCoords(2, 0, 0, 0);
    rects[1].setCoords(0, 0, 1, 1); // corners included
    rects[2].setCoords(4, 2, 9, 2); // clipped to the frame
    mask[0] = 0xFF;                 // ignored before: stays
    ignoreDefectPixels(mask, defect, w, h, rects);
    QCOMPARE(int(mask[1 * w + 1]), 0xFF);
    QCOMPARE(int(mask[2 * w + 5]), 0xFF);
    QCOMPARE(int(mask[3 * w + 0]), 0);
    QCOMPARE(int(mask[0]), 0xFF);
    QCOMPARE(int(mask[2 * w + 4]), 0); // inside, but no defect there
}

QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
