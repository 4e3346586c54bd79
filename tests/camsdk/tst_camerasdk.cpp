// The camera functions over integer handles against the camera stand-in on
// 127.0.0.1: handles, parameters and setters, commands, the image thread
// feeding the image callback, and enumeration through a discovery client
// of the test's own.
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include "camerastandin.h"
#include "camsdk/camerasdk.h"
#include "camsdk/sdkdiscovery.h"
#include "camsdk/velkincamera.h"
#include "platform/clock.h"
#include "testinstall.h"

#include <cstring>
#include "waits.h"

namespace {

const QString kCommands = QStringLiteral("/qarn2/camera/commands");
const QString kSetParams = QStringLiteral("/qarn2/camera/setparams");

tVelkinCameraDevInfo localRecord()
{
    tVelkinCameraDevInfo record;
    std::memset(&record, 0x5a, sizeof record);
    std::strcpy(record.address, "127.0.0.1");
    return record;
}

struct Received
{
    QMutex mutex;
    int count = 0;
    int lastValue = -1;
    QThread* thread = nullptr;
};

void onImage(cv::Mat image, void* user)
{
    auto* r = static_cast<Received*>(user);
    QMutexLocker lock(&r->mutex);
    ++r->count;
    r->lastValue = image.at<uchar>(0, 0);
    r->thread = QThread::currentThread();
}

int receivedCount(Received& r)
{
    QMutexLocker lock(&r.mutex);
    return r.count;
}

// A discovery client with a fixed table.
class FakeDiscovery : public SdkDiscovery
{
public:
    static QMap<QByteArray, QByteArray> table;
    static QList<QByteArray> rebooted;
    static int made;

    QMap<QByteArray, QByteArray> enumerate() override { return table; }
    void rebootDaemon(const QByteArray& id) override { rebooted << id; }
};
QMap<QByteArray, QByteArray> FakeDiscovery::table;
QList<QByteArray> FakeDiscovery::rebooted;
int FakeDiscovery::made = 0;

std::unique_ptr<SdkDiscovery> makeFake()
{
    ++FakeDiscovery::made;
    return std::unique_ptr<SdkDiscovery>(new FakeDiscovery);
}

// Runs the initialising program (sdkinitprogram.cpp) with these arguments
// in a temporary installation; true when it ended normally with status 0
// within 60 s, its standard output in out.
bool runInitProgram(const QStringList& arguments, QByteArray& out)
{
    TestInstall inst;
    if (!inst.isValid())
        return false;
    QProcess program;
    program.setWorkingDirectory(inst.dir());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MM_SYSROOT"), inst.sysroot());
    env.remove(QStringLiteral("MM_PANEL_INSTALL"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(MM_SDKINIT_PROGRAM), arguments);
    if (!program.waitForStarted(kWaitMs))
        return false;
    const bool ended = program.waitForFinished(kWaitMs);
    if (!ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    out = program.readAllStandardOutput();
    if (!ended)
        qWarning() << "the program did not end within" << kWaitMs / 1000 << "s";
    return ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

QByteArray ack(const QByteArray& id, quint32 address)
{
    QByteArray payload(216, '\0');
    qToBigEndian(address, payload.data() + 12);
    qToBigEndian(quint32(0xffffff00), payload.data() + 16);
    payload.replace(168, id.size(), id);
    return payload;
}

} // namespace

class TestCameraSdk : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<CameraStandIn> camera_;

    int open()
    {
        tVelkinCameraDevInfo record = localRecord();
        int handle = -100;
        return VelkinCameraInit(&record, 0, 0, handle) == 0 ? handle : -100;
    }

private slots:
    void init()
    {
        camera_.reset(new CameraStandIn);
        QVERIFY(camera_->running());
    }

    void cleanup()
    {
        camera_.reset();
        Clock::reset();
    }

    // The image thread's pacing measures the time since the last image: a
    // clock set back holds no image back for the jump's length, one set
    // forward lets none through early.
    void pacingGateIgnoresASetClock()
    {
        Clock::setFrozen(true);
        for (const qint64 jumpMs : {-qint64(3600) * 1000, qint64(3600) * 1000}) {
            qint64 last = 0;
            QVERIFY(AllowPass_byfps(20, last));
            Clock::advance(jumpMs);
            Clock::advanceMonotonic(30);
            QVERIFY(!AllowPass_byfps(20, last));
            Clock::advanceMonotonic(30);
            QVERIFY(AllowPass_byfps(20, last));
        }
    }

    void handlesAndRefusedCameras()
    {
        const int first = open();
        const int second = open();
        QVERIFY(first > 0);
        QCOMPARE(second, first + 1);
        QCOMPARE(VelkinCameraUnInit(first), 0);
        QCOMPARE(VelkinCameraUnInit(first), 0);
        QCOMPARE(VelkinCameraUnInit(12345), 0);

        // A camera whose control port refuses: -5, the handle variable kept.
        const quint16 control = camera_->controlPort();
        CameraPorts::set(1, camera_->imagePort());
        tVelkinCameraDevInfo record = localRecord();
        int handle = 77;
        QCOMPARE(VelkinCameraInit(&record, 0, 0, handle), -5);
        QCOMPARE(handle, 77);
        CameraPorts::set(control, camera_->imagePort());
        QCOMPARE(open(), second + 1);

        for (int unknown : {0, -1, first}) {
            QVariant v;
            QMap<QString, QVariant> out;
            cv::Mat image;
            QJsonObject head;
            QCOMPARE(VelkinCameraPlay(unknown), -6);
            QCOMPARE(VelkinCameraStop(unknown), -6);
            QCOMPARE(VelkinCameraGetImageBuffer(unknown, image, head, 100), -6);
            QCOMPARE(VelkinCameraCommonCall(unknown, "x", nullptr, 1), -6);
            QCOMPARE(VelkinCameraSetHDR(unknown, 1), -6);
            QCOMPARE(VelkinCameraRegisterImageCallBack(unknown, onImage, nullptr), -6);
            QCOMPARE(VelkinCameraRegisterConnectionStatusCallback(unknown, nullptr, nullptr), -6);
            QCOMPARE(VelkinCameraRebootProcess(unknown), -6);
            QCOMPARE(VelkinCameraGetParams(unknown, {"expose"}, out, false), -6);
            QCOMPARE(VelkinCameraGetParam(unknown, "expose", v, false), -6);
            QCOMPARE(VelkinCameraSetParams(unknown, {}), -6);
            QCOMPARE(VelkinCameraSetSharpness(unknown, 1), -6);
            QCOMPARE(VelkinCameraSetIspOutFormat(unknown, 1), -6);
            QCOMPARE(VelkinCameraImageProcess(unknown, nullptr, nullptr, nullptr), 0);
        }
        QCOMPARE(VelkinCameraUnInit(second), 0);
        QCOMPARE(VelkinCameraUnInit(second + 1), 0);
    }

    void parametersAndSetters()
    {
        const int h = open();
        QVERIFY(h > 0);
        QMap<QString, QVariant> out;
        QCOMPARE(VelkinCameraGetParams(h, {"expose", "nosuch"}, out, false), 0);
        QCOMPARE(out.keys(), QStringList({"expose"}));
        QCOMPARE(out.value("expose").toInt(), 100);
        QVariant v(QStringLiteral("kept"));
        QCOMPARE(VelkinCameraGetParam(h, "nosuch", v, false), 0);
        QCOMPARE(v.toString(), QStringLiteral("kept"));
        QCOMPARE(VelkinCameraGetParam(h, "sharp", v, true), 0);
        QCOMPARE(v.toMap().value("max").toInt(), 10);

        QCOMPARE(VelkinCameraSetSharpness(h, 7), 0);
        QCOMPARE(camera_->requests().last().body, QJsonObject({{"sharp", 7}}));
        QCOMPARE(VelkinCameraGetParam(h, "sharp", v, false), 0);
        QCOMPARE(v.toInt(), 7);
        // The camera's answer under the name passes through; an error entry
        // of the output-format setter does not.
        QCOMPARE(VelkinCameraSetExposureTime(h, 12.5), -3);
        QCOMPARE(camera_->requests().last().body.value("exposure").toDouble(), 12.5);
        QCOMPARE(VelkinCameraSetIspOutFormat(h, 2), 0);
        QCOMPARE(VelkinCameraSetParams(h, {{"expose", 120}}), 0);
        QCOMPARE(camera_->params().value("expose").toObject().value("value").toInt(), 120);

        // Commands carry their types: HDR as a bool, common calls as numbers.
        camera_->setCommandAnswer(3);
        QCOMPARE(VelkinCameraSetHDR(h, 1), 3);
        QCOMPARE(camera_->requests().last().body, QJsonObject({{"aiqWorkingMode", true}}));
        QCOMPARE(VelkinCameraCommonCall(h, "led", nullptr, 9), 0);
        QCOMPARE(camera_->requests().last().body, QJsonObject({{"led", 9}}));

        // A camera that stops answering: failures, not success.
        camera_->setSilent(kCommands, true);
        camera_->setSilent(kSetParams, true);
        camera_->setSilent(QStringLiteral("/qarn2/camera/getparams"), true);
        QCOMPARE(VelkinCameraSetHDR(h, 0), -2);
        QCOMPARE(VelkinCameraCommonCall(h, "led", nullptr, 1), -2);
        QCOMPARE(VelkinCameraPlay(h), -2);
        QCOMPARE(VelkinCameraSetGamma(h, 1), -2);
        QCOMPARE(VelkinCameraSetIspOutFormat(h, 1), -2);
        QCOMPARE(VelkinCameraSetParams(h, {{"expose", 1}}), -2);
        out.clear();
        QCOMPARE(VelkinCameraGetParams(h, {"expose"}, out, false), -12);
        QVERIFY(out.isEmpty());
        QCOMPARE(VelkinCameraUnInit(h), 0);
    }

    void imagesReachTheCallback()
    {
        const int h = open();
        QVERIFY(h > 0);
        cv::Mat image;
        QJsonObject head;
        // Before the image thread has connected, no picture on demand.
        QCOMPARE(VelkinCameraGetImageBuffer(h, image, head, 500), -1);

        Received received;
        camera_->setImages({{"img", 42}});
        QCOMPARE(VelkinCameraRegisterImageCallBack(h, onImage, &received), 0);
        camera_->setCommandAnswer(0);
        QCOMPARE(VelkinCameraPlay(h), 0);
        QCOMPARE(camera_->requests().last().body, QJsonObject({{"play", 1}}));
        QTRY_VERIFY_WITH_TIMEOUT(receivedCount(received) >= 3, kWaitMs);
        {
            QMutexLocker lock(&received.mutex);
            QCOMPARE(received.lastValue, 42);
            QVERIFY(received.thread != QThread::currentThread());
        }
        QCOMPARE(VelkinCameraGetImageBuffer(h, image, head, 2000), 0);
        QCOMPARE(int(image.at<uchar>(0, 0)), 42);
        QCOMPARE(head.value("mediaType").toInt(), 1);

        QCOMPARE(VelkinCameraStop(h), 0);
        QCOMPARE(camera_->requests().last().body, QJsonObject({{"play", 0}}));
        // Stopped means stopped: no image after Stop has returned.
        const int after = receivedCount(received);
        QTest::qWait(200);
        QCOMPARE(receivedCount(received), after);

        // A reply whose pixel bytes do not make the announced image is no
        // picture: the caller's image is taken away, not passed off as new.
        QByteArray type;
        const QByteArray longer = CameraStandIn::pictureBody(32 * 24 + 1, &type);
        camera_->setPictureBody(type, longer);
        QCOMPARE(VelkinCameraGetImageBuffer(h, image, head, 2000), kCameraExchangeFailed);
        QVERIFY(image.empty());
        QCOMPARE(VelkinCameraUnInit(h), 0);
    }

    void stopWithoutImageConnection()
    {
        camera_->stopImageServer();
        const int h = open();
        QVERIFY(h > 0);
        Received received;
        QCOMPARE(VelkinCameraRegisterImageCallBack(h, onImage, &received), 0);
        const int before = ImageThread::reconnectCount();
        QCOMPARE(VelkinCameraPlay(h), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ImageThread::reconnectCount() > before, kWaitMs);
        QCOMPARE(VelkinCameraStop(h), -2);
        // The loop has ended all the same: no more connection attempts.
        const int attempts = ImageThread::reconnectCount();
        QTest::qWait(200);
        QCOMPARE(ImageThread::reconnectCount(), attempts);
        QCOMPARE(receivedCount(received), 0);
        // Deleting a playing camera stops its thread first.
        QCOMPARE(VelkinCameraPlay(h), 0);
        QCOMPARE(VelkinCameraUnInit(h), 0);
    }

    // The kit's discovery client listens on a thread of its own; a program
    // that initialises the kit still ends when its application does.
    void programThatInitialisesTheKitExits()
    {
        QByteArray out;
        QVERIFY(runInitProgram(QStringList(), out));
        if (out.startsWith("port busy"))
            QSKIP("another program holds the discovery port: the listen loop could not start");
        QCOMPARE(out, QByteArray("listening\n"));
    }

    // Without an application object the kit cannot wait for anything: its
    // initialisation says so instead of waiting for good.
    void initialisationWithoutAnApplicationFails()
    {
        QByteArray out;
        QVERIFY(runInitProgram(QStringList{QStringLiteral("--no-app")}, out));
        QCOMPARE(out, QByteArray("-1\n"));
    }

    void enumerationAndReboot()
    {
        resetSdkDiscoveryForTest();
        setSdkDiscoveryFactory(nullptr);
        tVelkinCameraDevInfo records[3];
        int count = 3;
        QCOMPARE(VelkinCameraEnumerateDevice(records, count), -1);
        QCOMPARE(count, 0);

        const int h = open();
        QVERIFY(h > 0);
        QCOMPARE(VelkinCameraRebootProcess(h), -1);

        setSdkDiscoveryFactory(makeFake);
        QCOMPARE(VelkinCameraSdkInit(0), 0);
        QCOMPARE(VelkinCameraSdkInit(0), 0);
        QCOMPARE(FakeDiscovery::made, 1); // a second init keeps the first client

        // Ordered by identity as text, not by address; at most the capacity.
        FakeDiscovery::table.insert(QByteArray("cam-b").leftJustified(32, '\0'), ack("cam-b", 0x0a000001));
        FakeDiscovery::table.insert(QByteArray("cam-a").leftJustified(32, '\0'), ack("cam-a", 0xc0a80105));
        FakeDiscovery::table.insert(QByteArray("cam-c").leftJustified(32, '\0'), ack("cam-c", 0x0a000003));
        std::memset(records, 0x11, sizeof records);
        count = 2;
        QCOMPARE(VelkinCameraEnumerateDevice(records, count), 0);
        QCOMPARE(count, 2);
        QCOMPARE(QByteArray(records[0].address), QByteArray("192.168.1.5"));
        QCOMPARE(QByteArray(reinterpret_cast<char*>(records[0].deviceId), 32),
                 QByteArray("cam-a").leftJustified(32, '\0'));
        QCOMPARE(QByteArray(records[1].address), QByteArray("10.0.0.1"));
        QCOMPARE(records[0].reserved[0], static_cast<unsigned char>(0x11));
        QCOMPARE(records[2].address[0], char(0x11)); // beyond the capacity

        QCOMPARE(VelkinCameraRebootProcess(h), 0);
        QCOMPARE(FakeDiscovery::rebooted.size(), 1);
        QCOMPARE(FakeDiscovery::rebooted.first(), QByteArray(32, 0x5a));
        QCOMPARE(VelkinCameraUnInit(h), 0);
        resetSdkDiscoveryForTest();
    }
};

QTEST_GUILESS_MAIN(TestCameraSdk)
#include "tst_camerasdk.moc"
