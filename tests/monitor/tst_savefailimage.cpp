// The image-saving worker: which queued images it writes where, under
// which names, how it keeps its folders to their limits, how many it lets
// wait, and that only files actually written are handed on.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>

#include "core/failimages.h"
#include "diskfaults.h"
#include "core/main.h"
#include "monitor/savefailimagethread.h"
#include "platform/clock.h"
#include "testinstall.h"
#include "waits.h"

namespace {

const QSize kSize(16, 12);

struct Published
{
    int camera;
    int detection;
    bool result;
    QString path;
    QRgb pixel;
};

} // namespace

class TestSaveFailImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queuedImages_data();
    void queuedImages();
    void ngImageNamedFromItsTime_data();
    void ngImageNamedFromItsTime();
    void everyNgKeepsItsOwnPicture();
    void fullQueueTellsTheOldestLoss();
    void onlyCamerasAndDetectionsInUse();
    void pruning_data();
    void pruning();
    void picturesDatedAheadDoNotPushOutTheNewest();
    void writeOrderOfALongRun();
    void writeOrderLineCutByAPowerLoss();
    void limitBelowOneKeepsNothingAndDeletesNothing();
    void failedWriteIsNeitherQueuedNorReported();
    void imageCutByAKillIsNeverAPicture_data();
    void imageCutByAKillIsNeverAPicture();
    void workerTakesQueuedImagesOnItsOwnThread();

private:
    // An image of camera c and detection d (both from 0), of one colour.
    static FailImageRecord image(int c, int d, bool ng, QRgb colour, int failIndex = 0, qint64 ngTimeMs = 0);
    QString folder(int c, int d, bool ng) const;
    QStringList files(int c, int d, bool ng) const;
    // A worker whose published images are kept in mPublished.
    std::unique_ptr<SaveFialImageThread> worker();

    QMutex mFailMutex;
    std::unique_ptr<TestInstall> mInst;
    QVector<Published> mPublished;
    QString mStamp; // the frozen clock's second, as in the file names
};

void TestSaveFailImage::initTestCase()
{
    pMutexSaveFail = &mFailMutex;
}

void TestSaveFailImage::init()
{
    mInst = std::make_unique<TestInstall>(false, false);
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    numCamera = 2;
    gDNum = 2;
    gPicNumNG = 5;
    gPicNumOK = 5;
    for (int c = 0; c < 8; ++c)
        for (int d = 0; d < 8; ++d)
            for (bool ng : {true, false})
                QVERIFY(QDir().mkpath(folder(c, d, ng)));
    Clock::setScale(0); // the pauses between files shrink to 1 ms
    Clock::setFrozen(true);
    mStamp = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    mPublished.clear();
}

void TestSaveFailImage::cleanup()
{
    numCamera = 0;
    gDNum = 0;
    Clock::reset();
    mInst.reset();
}

FailImageRecord TestSaveFailImage::image(int c, int d, bool ng, QRgb colour, int failIndex, qint64 ngTimeMs)
{
    FailImageRecord r;
    r.camera = c;
    r.detection = d;
    r.ng = ng;
    r.failIndex = failIndex;
    r.ngTimeMs = ngTimeMs;
    r.image = QImage(kSize, QImage::Format_RGB32);
    r.image.fill(colour);
    return r;
}

QString TestSaveFailImage::folder(int c, int d, bool ng) const
{
    return mInst->path(QStringLiteral("alarmimage/camera%1/detect%2/%3").arg(c + 1).arg(d + 1).arg(ng ? "NG" : "OK"));
}

QStringList TestSaveFailImage::files(int c, int d, bool ng) const
{
    return QDir(folder(c, d, ng)).entryList(QDir::Files, QDir::Name);
}

std::unique_ptr<SaveFialImageThread> TestSaveFailImage::worker()
{
    auto w = std::make_unique<SaveFialImageThread>(QVector<QSize>(8, kSize));
    w->publish = [this](const SavedFailImage& saved) {
        QCOMPARE(saved.path, saved.folder + QLatin1Char('/') + saved.name + QStringLiteral(".jpg"));
        mPublished.append(Published{saved.camera, saved.detection, saved.result, saved.path, saved.image.pixel(0, 0)});
    };
    return w;
}

void TestSaveFailImage::queuedImages_data()
{
    QTest::addColumn<bool>("ng");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("failIndex");
    QTest::addColumn<QStringList>("ngFiles"); // "%s" stands for the second of the clock
    QTest::addColumn<QStringList>("okFiles");
    QTest::addColumn<QList<bool>>("results"); // of the published images, in order

    QTest::newRow("NG with its failing region")
        << true << false << 3 << QStringList{"3_%s.jpg"} << QStringList() << QList<bool>{false};
    QTest::newRow("NG without a region number")
        << true << false << 0 << QStringList{"%s.jpg"} << QStringList() << QList<bool>{false};
    QTest::newRow("OK alone: OK folder") << false << true << 0 << QStringList() << QStringList{"%s.jpg"}
                                         << QList<bool>{true};
    QTest::newRow("NG and its OK in the same second: both in the NG folder, distinct")
        << true << true << 2 << QStringList{"2_%s.jpg", "2_%s_2.jpg"} << QStringList() << QList<bool>{false, true};
}

void TestSaveFailImage::queuedImages()
{
    QFETCH(bool, ng);
    QFETCH(bool, ok);
    QFETCH(int, failIndex);
    QFETCH(QStringList, ngFiles);
    QFETCH(QStringList, okFiles);
    QFETCH(QList<bool>, results);
    auto w = worker();
    if (ng)
        QVERIFY(w->add(image(1, 1, true, qRgb(255, 0, 0), failIndex)) > 0);
    if (ok) {
        FailImageRecord r = image(1, 1, false, qRgb(0, 0, 255));
        r.besideNg = ng;
        r.failIndex = ng ? failIndex : 0;
        QVERIFY(w->add(r) > 0);
    }
    QCOMPARE(w->queued().size(), int(ng) + int(ok));
    w->runPass();
    QVERIFY(w->queued().isEmpty());

    ngFiles.replaceInStrings(QStringLiteral("%s"), mStamp);
    okFiles.replaceInStrings(QStringLiteral("%s"), mStamp);
    QCOMPARE(files(1, 1, true), ngFiles);
    QCOMPARE(files(1, 1, false), okFiles);

    QCOMPARE(mPublished.size(), results.size());
    for (int i = 0; i < mPublished.size(); ++i) {
        const Published& p = mPublished.at(i);
        QCOMPARE(p.camera, 1);
        QCOMPARE(p.detection, 1);
        QCOMPARE(p.result, results.at(i));
        QVERIFY(QFileInfo(p.path).isAbsolute());
        QVERIFY(!p.path.contains(QLatin1String("//")) && !p.path.contains(QLatin1String("/./")));
        // What was handed on is its own picture, as written.
        const bool okImage = results.at(i);
        QCOMPARE(p.pixel, okImage ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
        const QImage written(p.path);
        QCOMPARE(written.size(), kSize);
        QVERIFY(okImage ? qBlue(written.pixel(8, 6)) > 200 : qRed(written.pixel(8, 6)) > 200);
    }
}

// An NG image is named from its NG's time, not from its writing. One that
// may have been written before a stop (mayBeWritten) is not written again
// when a file of its name holds the same picture; a file of its name
// holding another picture is left, and it is written beside.
void TestSaveFailImage::ngImageNamedFromItsTime_data()
{
    QTest::addColumn<QStringList>("before"); // the NG folder's files: "<name>=<red|blue>", %s the NG's second
    QTest::addColumn<bool>("mayBeWritten");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("published");

    QTest::newRow("named from its time") << QStringList() << false << QStringList{"3_%s.jpg=red"} << true;
    QTest::newRow("written before: the same file")
        << QStringList{"3_%s.jpg=red"} << true << QStringList{"3_%s.jpg=red"} << false;
    QTest::newRow("written before as the second of its second")
        << QStringList{"3_%s.jpg=blue", "3_%s_2.jpg=red"} << true << QStringList{"3_%s.jpg=blue", "3_%s_2.jpg=red"}
        << false;
    QTest::newRow("its name holds another picture: written beside")
        << QStringList{"3_%s.jpg=blue"} << true << QStringList{"3_%s.jpg=blue", "3_%s_2.jpg=red"} << true;
    QTest::newRow("another NG of the same picture in that second: written beside")
        << QStringList{"3_%s.jpg=red"} << false << QStringList{"3_%s.jpg=red", "3_%s_2.jpg=red"} << true;
}

void TestSaveFailImage::ngImageNamedFromItsTime()
{
    QFETCH(QStringList, before);
    QFETCH(bool, mayBeWritten);
    QFETCH(QStringList, after);
    QFETCH(bool, published);
    const qint64 ngAt = Clock::nowMs() - 5000;
    const QString stamp = QDateTime::fromMSecsSinceEpoch(ngAt).toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    const auto picture = [](const QString& colour) {
        QImage image(kSize, QImage::Format_RGB32);
        image.fill(colour == QLatin1String("red") ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        return image;
    };
    for (const QString& file : before) {
        const QStringList f = QString(file).replace(QStringLiteral("%s"), stamp).split(QLatin1Char('='));
        QVERIFY(picture(f.at(1)).save(folder(1, 1, true) + QLatin1Char('/') + f.at(0), "JPG"));
    }
    FailImageRecord r = image(1, 1, true, qRgb(255, 0, 0), 3, ngAt);
    r.mayBeWritten = mayBeWritten;
    auto w = worker();
    w->add(r);
    w->runPass();

    QStringList found;
    for (const QString& name : files(1, 1, true))
        found << name + (qRed(QImage(folder(1, 1, true) + QLatin1Char('/') + name).pixel(8, 6)) > 200
                             ? QStringLiteral("=red")
                             : QStringLiteral("=blue"));
    QCOMPARE(found, after.replaceInStrings(QStringLiteral("%s"), stamp));
    QCOMPARE(mPublished.size(), published ? 1 : 0);
    QCOMPARE(w->writtenNG(1, 1), 1);
    // The next NG image of that second is written as any.
    w->add(image(1, 1, true, qRgb(255, 0, 0), 3, ngAt));
    w->runPass();
    QCOMPARE(files(1, 1, true).size(), after.size() + 1);
}

// Three NG alarms of camera 2, detection 2 hand their pictures over before
// the worker comes to them (a release and the next NG within its pauses),
// the third with the OK picture of its re-check: each NG picture is written
// under its own NG time and region and holds its own picture; the OK
// picture lies beside its NG picture, under its name.
void TestSaveFailImage::everyNgKeepsItsOwnPicture()
{
    const qint64 first = Clock::nowMs() - 10000;
    const QVector<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    auto w = worker();
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        const qint64 at = first + 1000 * i;
        w->add(image(1, 1, true, colours.at(i), i + 1, at));
        expected << SaveFialImageThread::baseName(QDateTime::fromMSecsSinceEpoch(at), i + 1) + QStringLiteral(".jpg");
    }
    FailImageRecord ok = image(1, 1, false, qRgb(255, 255, 255), 3, first + 2000);
    ok.besideNg = true;
    w->add(ok);
    expected << SaveFialImageThread::baseName(QDateTime::fromMSecsSinceEpoch(first + 2000), 3) +
                    QStringLiteral("_2.jpg");
    w->runPass();

    QCOMPARE(files(1, 1, true), expected);
    QVERIFY(files(1, 1, false).isEmpty());
    for (int i = 0; i < 3; ++i) {
        const QImage written(folder(1, 1, true) + QLatin1Char('/') + expected.at(i));
        const QRgb p = written.pixel(8, 6);
        const QRgb want = colours.at(i);
        QVERIFY2(qAbs(qRed(p) - qRed(want)) < 40 && qAbs(qGreen(p) - qGreen(want)) < 40 &&
                     qAbs(qBlue(p) - qBlue(want)) < 40,
                 qPrintable(expected.at(i)));
    }
    QCOMPARE(qGray(QImage(folder(1, 1, true) + QLatin1Char('/') + expected.at(3)).pixel(8, 6)), 255);
    QCOMPARE(w->writtenNG(1, 1), 3);
}

// A queue of two pictures: a third drops the oldest, whose loss is logged
// with its camera, detection and NG time; the two newest are written.
// Tracked images tell what became of them, once. What still waits when the
// worker goes (the program ends) is logged lost as well.
void TestSaveFailImage::fullQueueTellsTheOldestLoss()
{
    auto w = worker();
    QCOMPARE(w->queueBytes(), SaveFialImageThread::kQueueBytes);
    // Large cameras: room for four pictures of each.
    QCOMPARE(SaveFialImageThread(QVector<QSize>(2, QSize(8000, 6000))).queueBytes(), 4 * 2 * 8000 * 6000 * qint64(4));
    w->setQueueBytes(2 * kSize.width() * kSize.height() * 4);
    const qint64 at = Clock::nowMs() - 3000;
    const QString when = QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    quint64 serials[3];
    for (int i = 0; i < 2; ++i)
        serials[i] = w->add(image(0, 1, true, qRgb(255, 0, 0), 1, at + 1000 * i), true);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("NG image of camera 1, detection 2 (NG at %1) lost: "
                                                                 "2 pictures wait to be saved already")
                                                      .arg(when)));
    serials[2] = w->add(image(0, 1, true, qRgb(255, 0, 0), 1, at + 2000), true);
    QVERIFY(serials[0] > 0 && serials[1] > serials[0] && serials[2] > serials[1]);
    QCOMPARE(w->queued().size(), 2);
    QCOMPARE(w->takeOutcome(serials[0]), SaveFialImageThread::Outcome::Lost);
    QCOMPARE(w->takeOutcome(serials[1]), SaveFialImageThread::Outcome::Waiting);
    w->runPass();
    QCOMPARE(files(0, 1, true).size(), 2);
    QCOMPARE(w->takeOutcome(serials[1]), SaveFialImageThread::Outcome::Saved);
    QCOMPARE(w->takeOutcome(serials[2]), SaveFialImageThread::Outcome::Saved);
    QCOMPARE(w->takeOutcome(serials[2]), SaveFialImageThread::Outcome::Lost); // told once

    w->add(image(0, 1, false, qRgb(0, 0, 255)));
    QTest::ignoreMessage(QtWarningMsg, "OK image of camera 1, detection 2 (NG at unknown) lost: the program ends "
                                       "before it was saved");
    w.reset();
}

void TestSaveFailImage::onlyCamerasAndDetectionsInUse()
{
    auto w = worker();
    QTest::ignoreMessage(QtWarningMsg, "NG image of camera 1, detection 3 (NG at unknown) not saved: its camera or "
                                       "detection is not in use");
    QCOMPARE(w->add(image(0, 2, true, qRgb(255, 0, 0))), quint64(0)); // detection 3 of 2
    QTest::ignoreMessage(QtWarningMsg, "OK image of camera 3, detection 1 (NG at unknown) not saved: its camera or "
                                       "detection is not in use");
    QCOMPARE(w->add(image(2, 0, false, qRgb(255, 0, 0))), quint64(0)); // camera 3 of 2
    FailImageRecord small = image(1, 0, true, qRgb(255, 0, 0));
    small.image = small.image.copy(0, 0, 8, 8);
    QTest::ignoreMessage(QtWarningMsg, "NG image of camera 2, detection 1 (NG at unknown) not saved: the picture is "
                                       "not of its camera's size");
    QCOMPARE(w->add(small), quint64(0));
    QVERIFY(w->add(image(1, 0, true, qRgb(255, 0, 0))) > 0);
    w->runPass();
    QCOMPARE(mPublished.size(), 1);
    QCOMPARE(files(1, 0, true).size(), 1);
    QVERIFY(files(0, 2, true).isEmpty());
    QVERIFY(files(2, 0, false).isEmpty());
}

void TestSaveFailImage::pruning_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("keptOld"); // newest old files that remain
    QTest::newRow("one below the limit: nothing deleted") << 4 << 3 << 3;
    QTest::newRow("at the limit") << 4 << 4 << 3;
    QTest::newRow("five above the limit") << 4 << 9 << 3;
    QTest::newRow("limit 1: every old image goes") << 1 << 3 << 0;
}

void TestSaveFailImage::pruning()
{
    QFETCH(int, limit);
    QFETCH(int, existing);
    QFETCH(int, keptOld);
    gPicNumOK = limit;
    const QString dir = folder(0, 0, false);
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    QStringList newestFirst;
    for (int i = 0; i < existing; ++i) {
        // Names that sort against their age, so only the times can order them.
        const QString name = QStringLiteral("old-%1.jpg").arg(i);
        QFile f(dir + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.setFileTime(base.addSecs(-60 * i), QFileDevice::FileModificationTime));
        newestFirst << name;
    }
    QVERIFY(TestInstall::writeFile(dir + QStringLiteral("/notes.txt"), "kept"));

    auto w = worker();
    w->add(image(0, 0, false, qRgb(0, 255, 0)));
    w->runPass();
    QStringList expected = newestFirst.mid(0, keptOld);
    expected << mStamp + QStringLiteral(".jpg") << QStringLiteral("notes.txt");
    expected.sort();
    QCOMPARE(files(0, 0, false), expected);
}

// The clock was set back a day: the folder (limit 20) is full of pictures
// named and dated a day ahead. Each new picture pushes out the oldest of
// those, never the picture written before it; each pass runs on a new
// worker, as after a restart.
void TestSaveFailImage::picturesDatedAheadDoNotPushOutTheNewest()
{
    gPicNumNG = 20;
    const QString dir = folder(1, 1, true);
    const QDateTime ahead = Clock::currentDateTime().addDays(1);
    QStringList old;
    for (int i = 0; i < 20; ++i) {
        const QDateTime t = ahead.addSecs(10 * i);
        const QString name = SaveFialImageThread::baseName(t, 1) + QStringLiteral(".jpg");
        QFile f(dir + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
        old << name;
    }
    QStringList written;
    for (int n = 0; n < 5; ++n) {
        auto w = worker();
        Clock::advance(1000);
        w->add(image(1, 1, true, qRgb(255, 0, 0), 1));
        w->runPass();
        QCOMPARE(mPublished.size(), n + 1);
        written << QFileInfo(mPublished.last().path).fileName();
    }
    const QStringList now = files(1, 1, true);
    QStringList keptNew;
    for (const QString& name : written)
        if (now.contains(name))
            keptNew << name;
    QCOMPARE(keptNew, written);
    QStringList expected = old.mid(5) + written; // the five oldest of the old ones went
    expected.sort();
    QCOMPARE(now, expected);
}

// 100 pictures into a folder kept to 3, in one frozen second (names come
// back once pruned): the three written last stay, and the folder's note of
// the write order stays short.
void TestSaveFailImage::writeOrderOfALongRun()
{
    gPicNumOK = 3;
    auto w = worker();
    for (int n = 0; n < 100; ++n) {
        w->add(image(0, 1, false, qRgb(0, 0, 255)));
        w->runPass();
    }
    QCOMPARE(mPublished.size(), 100);
    QStringList last;
    for (int i = 97; i < 100; ++i)
        last << QFileInfo(mPublished.at(i).path).fileName();
    last.sort();
    QCOMPARE(files(0, 1, false), last);
    QFile order(folder(0, 1, false) + QStringLiteral("/.writeorder"));
    QVERIFY(order.open(QIODevice::ReadOnly));
    QVERIFY(order.readAll().count('\n') <= 2 * 2 + 16 + 1);
}

// A power loss cut the last line of the write order (old3.jpg noted only
// in part). The pictures written after it still count as the newest: with
// a limit of 3, the next two push out the two oldest, never the first of
// them.
void TestSaveFailImage::writeOrderLineCutByAPowerLoss()
{
    gPicNumNG = 3;
    const QString dir = folder(0, 1, true);
    const QDateTime yesterday = Clock::currentDateTime().addDays(-1);
    for (int i = 1; i <= 3; ++i) {
        QFile f(dir + QStringLiteral("/old%1.jpg").arg(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.setFileTime(yesterday.addSecs(i), QFileDevice::FileModificationTime));
    }
    QVERIFY(TestInstall::writeFile(dir + QStringLiteral("/.writeorder"), "old1.jpg\nold2.jpg\nold3.j"));
    QStringList written;
    for (int n = 0; n < 2; ++n) {
        Clock::advance(1000);
        auto w = worker();
        w->add(image(0, 1, true, qRgb(255, 0, 0)));
        w->runPass();
        written << QFileInfo(mPublished.last().path).fileName();
    }
    QStringList expected = QStringList{QStringLiteral("old2.jpg")} + written;
    expected.sort();
    QCOMPARE(files(0, 1, true), expected);
}

void TestSaveFailImage::limitBelowOneKeepsNothingAndDeletesNothing()
{
    gPicNumNG = 0;
    QVERIFY(TestInstall::writeFile(folder(0, 1, true) + QStringLiteral("/old.jpg"), "x"));
    auto w = worker();
    const quint64 ng = w->add(image(0, 1, true, qRgb(255, 0, 0)), true);
    FailImageRecord ok = image(0, 1, false, qRgb(0, 255, 0)); // goes with the NG image, under its limit
    ok.besideNg = true;
    w->add(ok);
    w->runPass();
    QCOMPARE(files(0, 1, true), QStringList{QStringLiteral("old.jpg")});
    QVERIFY(files(0, 1, false).isEmpty());
    QVERIFY(mPublished.isEmpty());
    QVERIFY(w->queued().isEmpty());
    QCOMPARE(w->takeOutcome(ng), SaveFialImageThread::Outcome::Saved); // nothing of it is to be kept
}

void TestSaveFailImage::failedWriteIsNeitherQueuedNorReported()
{
    // The NG folder of camera 1, detection 1 is a file: nothing can be written there.
    const QString blocked = folder(0, 0, true);
    QVERIFY(QDir(blocked).removeRecursively());
    QVERIFY(TestInstall::writeFile(blocked, "in the way"));
    auto w = worker();
    const quint64 blockedImage = w->add(image(0, 0, true, qRgb(255, 0, 0)), true);
    const quint64 free = w->add(image(0, 1, true, qRgb(255, 0, 0)), true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("camera 1, detection 1 not written")));
    w->runPass();
    QCOMPARE(mPublished.size(), 1);
    QCOMPARE(mPublished.at(0).detection, 1);
    QCOMPARE(w->takeOutcome(blockedImage), SaveFialImageThread::Outcome::Lost);
    QCOMPARE(w->takeOutcome(free), SaveFialImageThread::Outcome::Saved);
    QCOMPARE(w->writtenNG(0, 0), 0);
}

void TestSaveFailImage::imageCutByAKillIsNeverAPicture_data()
{
    QTest::addColumn<double>("cut"); // where the kill comes, as a part of the file
    QTest::newRow("first byte") << 0.0;
    QTest::newRow("half") << 0.5;
    QTest::newRow("last byte missing") << 1.0;
}

// The program is killed while it writes a failure image: no picture is
// left under its final name (which the API would serve and the picture list
// show); after the start that follows, the same request is written whole.
void TestSaveFailImage::imageCutByAKillIsNeverAPicture()
{
    QFETCH(double, cut);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image(1, 1, true, qRgb(255, 0, 0)).image.save(&buffer, "JPG"));
    const rlim_t limit = qBound<rlim_t>(1, rlim_t(cut * jpeg.size()), rlim_t(jpeg.size() - 1));

    QVERIFY(killedWhileWriting(limit, [this] {
        auto w = worker();
        w->add(image(1, 1, true, qRgb(255, 0, 0), 3));
        w->runPass();
    }));
    QCOMPARE(files(1, 1, true), QStringList());

    auto w = worker();
    w->add(image(1, 1, true, qRgb(255, 0, 0), 3));
    w->runPass();
    QCOMPARE(files(1, 1, true), QStringList{QStringLiteral("3_%1.jpg").arg(mStamp)});
    QFile written(mPublished.at(0).path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), jpeg);
}

void TestSaveFailImage::workerTakesQueuedImagesOnItsOwnThread()
{
    Clock::setFrozen(false);
    SaveFialImageThread w(QVector<QSize>(2, kSize)); // hands its files to the USB queue and the network manager
    w.start();
    QVERIFY(w.isRunning());
    w.add(image(0, 0, true, qRgb(255, 0, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(files(0, 0, true).size() == 1, kWaitMs);
    QVERIFY(w.queued().isEmpty());
    w.stop();
    QVERIFY(!w.isRunning());
}

QTEST_MAIN(TestSaveFailImage)
#include "tst_savefailimage.moc"
