// What the result channels say of a cycle of the whole main window over two
// folder cameras: the HTTP API's last cycle (get_last_detectinfo), its push
// to a subscriber (post_detected_info) and the peer link's detectonceinfo
// to a fake relay. Each gives the panel's verdict: a camera lost in the
// cycle and a region that cannot be examined are listed as failed.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "apicall.h"
#include "cyclescript.h"
#include "cyclewindow.h"
#include "fakerelay.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "platform/clock.h"
#include "subscriber.h"
#include "vision/cammerrecongnize.h"
#include "waits.h"

namespace {

// A cycle's groups in one line: "<camera>/<detection>:" and each region as
// "<index>+" (passed) or "<index>-" (failed), then "=ok" or "=ng" where the
// channel gives the group's result; groups separated by blanks.
QString groupsOf(const QJsonArray& detail, bool apiForm)
{
    QStringList out;
    for (const QJsonValue& g : detail) {
        const QString camera = apiForm ? "camera_index" : "camera";
        const QString detect = apiForm ? "detect_index" : "detect";
        QString line = QStringLiteral("%1/%2:").arg(g[camera].toInt()).arg(g[detect].toInt());
        for (const QJsonValue& r : g[apiForm ? "rois" : "roi_detail"].toArray()) {
            const bool ok = apiForm ? r["roi_result"].toBool() : r["is_alarm"].toInt() != 0;
            line += QString::number(r[apiForm ? "roi_index" : "roi_id"].toInt()) + (ok ? "+" : "-");
        }
        if (apiForm)
            line += g["detect_result"].toBool() ? "=ok" : "=ng";
        out << line;
    }
    return out.join(QLatin1Char(' '));
}

// The peer link's form of the API's groups: it gives no group result, so a
// camera not examined (a failed group without regions) is listed by its own
// record, region -1, failed.
QString peerForm(QString apiGroups)
{
    return apiGroups.replace(QStringLiteral(":=ng"), QStringLiteral(":-1-"))
        .remove(QStringLiteral("=ok"))
        .remove(QStringLiteral("=ng"));
}

// The cameras a channel lists as failed, read as a receiver can: the API's
// groups by their result, the peer link's by a failed region.
QList<int> failedCameras(const QJsonArray& detail, bool apiForm)
{
    QList<int> out;
    for (const QJsonValue& g : detail) {
        bool failed = apiForm && !g["detect_result"].toBool(true);
        for (const QJsonValue& r : g[apiForm ? "rois" : "roi_detail"].toArray())
            failed = failed || (apiForm ? !r["roi_result"].toBool(true) : r["is_alarm"].toInt(1) == 0);
        const int camera = g[apiForm ? "camera_index" : "camera"].toInt();
        if (failed && !out.contains(camera))
            out << camera;
    }
    return out;
}

} // namespace

class TestResultChannels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lostCameraIsFailedInEveryChannel_data();
    void lostCameraIsFailedInEveryChannel();
    void regionNotExaminedIsFailedInEveryChannel();

private:
    // Both services on, the peer link reporting to the fake relay, the API
    // pushing finished cycles to the subscriber.
    void connectChannels();
    // The last cycle as the API answers it, as it was pushed (the n-th
    // push) and as the peer got it (the n-th detectonceinfo).
    void lastCycle(int n, QJsonObject& api, QJsonObject& pushed, QJsonObject& peer);

    std::unique_ptr<CycleWindow> f;
    std::unique_ptr<CycleScript> script;
    std::unique_ptr<FakeRelay> relay;
    std::unique_ptr<Subscriber> subscriber;
    quint16 apiPort = 0;
};

void TestResultChannels::initTestCase()
{
    CycleWindow::initProgram();
    HttpApiServer::setListenPort(0);
}

void TestResultChannels::init()
{
    f = std::make_unique<CycleWindow>();
    script = std::make_unique<CycleScript>(*f);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    CycleWindow::setInputs(0);
    Clock::setScale(0.1);
}

void TestResultChannels::cleanup()
{
    ViewWatch2XELTO* vw = ZORB_NETMN::getInstance()->viewWatch;
    vw->heartbeatTimer.stop();
    vw->runningTimer.stop();
    vw->startReactor(QHostAddress::LocalHost, 1, 1); // drops the connection
    ZORB_NETMN::getInstance()->clear_PeriodRecord();
    f.reset();
    script.reset();
    relay.reset();
    subscriber.reset();
    CycleWindow::setInputs(0);
}

void TestResultChannels::connectChannels()
{
    QVERIFY(TestInstall::writeFile(
        f->inst->path("cnt_net/config.json"),
        QJsonDocument(QJsonObject{{"devicename", "press7"}, {"device_worknetfunc", true}, {"device_workapifunc", true}})
            .toJson()));
    relay = std::make_unique<FakeRelay>();
    QVERIFY(relay->listen());
    linkToRelay(*relay);
    QVERIFY(!QTest::currentTestFailed());
    ZORB_NETMN* net = ZORB_NETMN::getInstance();

    apiPort = net->httpApi->listenPort();
    QVERIFY(apiPort != 0);
    subscriber = std::make_unique<Subscriber>();
    const ApiAnswer a = callApi(apiPort, QStringLiteral("/v18/http/subscriber_baseinfo"),
                                QStringLiteral(R"({"subscriber": [{"subscriber_ip": "127.0.0.1",
                                    "subscriber_port": %1, "subscriber_topic": "detected_info"}]})")
                                    .arg(subscriber->serverPort())
                                    .toUtf8());
    QCOMPARE(a.status, 200);
}

void TestResultChannels::lastCycle(int n, QJsonObject& api, QJsonObject& pushed, QJsonObject& peer)
{
    api = callApi(apiPort, QStringLiteral("/v18/http/get_last_detectinfo"), "{}").result();
    QVERIFY(subscriber->waitForMessages(n));
    pushed = QJsonDocument::fromJson(subscriber->messages.at(n - 1).body).object();
    QTRY_COMPARE_WITH_TIMEOUT(relay->of("detectonceinfo").size(), n, kWaitMs);
    peer = relay->of("detectonceinfo").at(n - 1).json;
    QCOMPARE(pushed.value("uuid"), api.value("uuid"));
}

void TestResultChannels::lostCameraIsFailedInEveryChannel_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<bool>("result");

    // Camera 1 lost in the mold check's delay, after the trigger: judged
    // NG without being looked at, listed as failed without regions.
    QTest::newRow("lost in the delay") << "sysFun=0 isUse0=0 trigInDelay[1]=30"
                                       << "i1 o1 L1 a2"
                                       << "0/1:0+=ok 1/1:=ng" << false;
    // Beside a camera that failed, the cycle's result alone cannot tell
    // that the lost one failed too.
    QTest::newRow("lost in the delay beside a failed camera") << "sysFun=0 isUse0=0 trigInDelay[1]=30"
                                                              << "ng1 i1 o1 L1 a2"
                                                              << "0/1:0-=ng 1/1:=ng" << false;
    QTest::newRow("two-colour, lost in the delay") << "sysFun=1 isLeftR=2 isUse0=0 trigInDelay[1]=30"
                                                   << "i1 i5 o1 L1 a2"
                                                   << "0/1:0+=ok 1/1:=ng" << false;
    // The first detection of the cycle examined both cameras.
    QTest::newRow("multi-detection, lost in the last delay") << "sysFun=3 detectNum=2 isOrderdetect=1 trigInDelay[1]=30"
                                                             << "i1 w1 L1 a2"
                                                             << "0/0:0+=ok 0/1:0+=ok 1/0:0+=ok 1/1:=ng" << false;
    // Lost in the tick that triggers (the view has not taken the report).
    QTest::newRow("lost at the trigger") << "sysFun=0 isUse0=0"
                                         << "l1 i1 a2"
                                         << "0/1:0+=ok 1/1:=ng" << false;
    // Lost, then back for the re-check, which passes: the cycle counts as
    // passed and every channel says so, the lost judgement replaced.
    QTest::newRow("back for the re-check") << "sysFun=0 isUse0=0 trigInDelay[1]=30 reCheckTimes[1]=1"
                                           << "i1 o1 L1 e o1 n00 R1 w0 a1 n10"
                                           << "0/1:0+=ok 1/1:0+=ok" << true;
    // Camera 0 failed the mold check and is re-sampled (S0) while the
    // re-check waits for camera 1: the re-check takes its frame as the new
    // template and passes it, as the panel does, its failed regions gone.
    QTest::newRow("re-sampled before the re-check") << "sysFun=0 isUse0=1 trigInDelay[1]=30 reCheckTimes[1]=1"
                                                    << "ng1 i1 L1 e S0 R1 w0 a1 n10"
                                                    << "0/0:0+=ok 1/0:0+=ok 1/1:0+=ok" << true;
}

void TestResultChannels::lostCameraIsFailedInEveryChannel()
{
    QFETCH(QString, setup);
    QFETCH(QString, script);
    QFETCH(QString, groups);
    QFETCH(bool, result);
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, setup, &bad), qPrintable(bad));
    QVERIFY(f->start(2));
    connectChannels();
    this->script->watchLosses();
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('S'))) { // camera re-sampled: both detections miss their template
            bool* missing = f->win->templateMissing[token.mid(1).toInt()];
            missing[0] = missing[1] = true;
            continue;
        }
        QVERIFY2(this->script->step(token), qPrintable(token));
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(token));
    }

    QJsonObject api, pushed, peer;
    lastCycle(1, api, pushed, peer);
    QCOMPARE(groupsOf(api.value("detail").toArray(), true), groups);
    QCOMPARE(api.value("detect_result").toBool(!result), result);
    QCOMPARE(groupsOf(pushed.value("detail").toArray(), true), groups);
    QCOMPARE(pushed.value("detect_result").toBool(!result), result);
    QCOMPARE(groupsOf(peer.value("detect_detail").toArray(), false), peerForm(groups));
    QCOMPARE(peer.value("result").toBool(!result), result);
    const QList<int> failed = failedCameras(api.value("detail").toArray(), true);
    QCOMPARE(failedCameras(pushed.value("detail").toArray(), true), failed);
    QCOMPARE(failedCameras(peer.value("detect_detail").toArray(), false), failed);
    // The lost camera's record holds no value that could pass for a measurement.
    for (const QJsonValue& g : peer.value("detect_detail").toArray())
        for (const QJsonValue& r : g["roi_detail"].toArray())
            if (r["roi_id"].toInt() < 0)
                for (const char* key :
                     {"algorithm_type", "algorithm_result", "algorithm_sensitivity", "algorithm_areaMin"})
                    QCOMPARE(r[key], QJsonValue(-1));
}

// Camera 0's last region reaches past the picture; camera 1's first region
// has no mask and a region that passes follows it. Both cameras are NG on
// the panel, and every channel lists those regions as failed, with no
// measured value (-1).
void TestResultChannels::regionNotExaminedIsFailedInEveryChannel()
{
    f->para->trigInDelay[1] = 0;
    QVERIFY(f->start(2));
    for (int c = 0; c < 2; ++c) {
        CammerWidget& v = *f->win->camWidgets[c];
        CammerSingleton& m = *v.liveModel;
        const int r = m.roiCount[1]++;
        m.roiType[1][r] = CammerSingleton::KindRect;
        m.funcType[1][r] = 5;
        m.param1[1][r] = 200;
        m.param2[1][r] = 10;
        ClustomRect& rect = m.rects[1][r];
        rect.rect.setCoords(c == 0 ? -16 : 2, 2, 20, 20); // camera 0: past the left edge
        rect.setShowA(1.0f, 1.0f);
        rect.setImageRect();
        v.roiMask[1][r] = rect.UpdateMask();
        if (c == 1)
            v.roiMask[1][0] = cv::Mat(); // no mask
        v.recong->VarTrain(1);
    }
    connectChannels();
    f->tick(1);
    QTRY_COMPARE_WITH_TIMEOUT(f->win->alarmState, 2, kWaitMs);

    QJsonObject api, pushed, peer;
    lastCycle(1, api, pushed, peer);
    // The region after the one not examined passed, but its record carries
    // the camera's verdict so far (failed), as every region's does.
    const QString groups = "0/1:0+1-=ng 1/1:0-1-=ng";
    for (const QJsonObject& o : {api, pushed}) {
        QCOMPARE(groupsOf(o.value("detail").toArray(), true), groups);
        QCOMPARE(o.value("detect_result").toBool(true), false);
        const QJsonObject notExamined = o.value("detail")[0]["rois"][1].toObject();
        QCOMPARE(notExamined.value("roi_func"), QJsonValue(5));
        QCOMPARE(notExamined.value("roi_algorithm").toArray(), (QJsonArray{-1, 255, 255, 255, 255, 255, 255}));
        QCOMPARE(o.value("detail")[1]["rois"][1]["roi_algorithm"][0], QJsonValue(0)); // measured: no white blob
    }
    QCOMPARE(groupsOf(peer.value("detect_detail").toArray(), false), peerForm(groups));
    QCOMPARE(peer.value("result").toBool(true), false);
    const QJsonObject peerRegion = peer.value("detect_detail")[1]["roi_detail"][0].toObject();
    QCOMPARE(peerRegion.value("algorithm_type"), QJsonValue(5));
    QCOMPARE(peerRegion.value("algorithm_result"), QJsonValue(-1));
    // On the panel and the failure image they are drawn as failed.
    QVERIFY(!f->win->camWidgets[0]->roiOK[1][1]);
    QVERIFY(!f->win->camWidgets[1]->roiOK[1][0]);
}

QTEST_MAIN(TestResultChannels)
#include "tst_resultchannels.moc"
