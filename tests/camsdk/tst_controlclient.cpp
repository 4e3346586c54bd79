// The camera control client against the camera stand-in on 127.0.0.1:
// parameters, commands and pictures over the messaging core, replies matched
// by their uuid (a late reply is never taken for the next request), and the
// failures of an exchange.
#include <QSignalSpy>
#include <QtTest>

#include "camerastandin.h"
#include "camsdk/controlclient.h"
#include "logwatch.h"
#include "waits.h"

namespace {
const QString kGetParams = QStringLiteral("/qarn2/camera/getparams");
const QString kSetParams = QStringLiteral("/qarn2/camera/setparams");
const QString kCommands = QStringLiteral("/qarn2/camera/commands");
const QString kGetPic = QStringLiteral("/qarn2/camera/getpic");
} // namespace

class TestControlClient : public QObject
{
    Q_OBJECT
private:
    // Declared before client_, so that if both are still set when the object is destroyed, the
    // client goes first.
    std::unique_ptr<CameraStandIn> camera_;
    std::unique_ptr<TcpManager_Client> client_;

private slots:
    void init()
    {
        camera_.reset(new CameraStandIn);
        QVERIFY(camera_->running());
        client_.reset(new TcpManager_Client);
        QVERIFY(client_->startReactor(QHostAddress::LocalHost, camera_->controlPort()));
    }

    void cleanup()
    {
        // The client is closed while its server still exists, the reverse of the order in init.
        client_.reset();
        camera_.reset();
    }

    void parametersTravelAsJsonBody()
    {
        QJsonObject params;
        QCOMPARE(client_->act_getparams(params), 0);
        QCOMPARE(params.value("expose").toObject().value("value").toInt(), 100);
        QMap<QString, QVariant> map;
        // The name passed in does not narrow the result: every parameter comes back. QMap keeps
        // its keys sorted, so comparing with a fixed list is stable.
        QCOMPARE(client_->act_getparam(QStringLiteral("ignored"), map), 0);
        QCOMPARE(map.keys(), QStringList({"expose", "sharp"}));
        QVERIFY(client_->isConnect());

        bool ok = false;
        // An integer, a fraction and a bool in one map show that each keeps its JSON type on the
        // way. ok speaks for the exchange, not for each parameter: it is true although "nosuch" is
        // answered with -3.
        const QMap<QString, QVariant> answer =
            client_->act_setparams({{"expose", 150}, {"nosuch", 1.5}, {"flag", true}}, &ok);
        QVERIFY(ok);
        QCOMPARE(answer.value("expose").toInt(), 0);
        QCOMPARE(answer.value("nosuch").toInt(), -3);
        const CameraStandIn::Request sent = camera_->requests().last();
        QCOMPARE(sent.url, kSetParams);
        QCOMPARE(sent.body.value("expose").toInt(), 150);
        QCOMPARE(sent.body.value("nosuch").toDouble(), 1.5);
        QCOMPARE(sent.body.value("flag"), QJsonValue(true));
        QCOMPARE(camera_->params().value("expose").toObject().value("value").toInt(), 150);

        // An empty map is an empty object.
        client_->act_setparams({}, &ok);
        QVERIFY(ok);
        QVERIFY(camera_->requests().last().body.isEmpty());

        camera_->setCommandAnswer(4);
        const QMap<QString, QVariant> command = client_->act_Command({{"play", 1}}, &ok);
        QVERIFY(ok);
        QCOMPARE(command.value("play").toInt(), 4);
        QCOMPARE(camera_->requests().last().url, kCommands);

        // Every request carries a uuid of its own.
        QSet<QString> uuids;
        for (const CameraStandIn::Request& r : camera_->requests())
            uuids << r.uuid;
        // The set drops duplicates, so equal sizes mean that no uuid was used twice.
        QCOMPARE(uuids.size(), camera_->requests().size());
    }

    void picturesTakeTheLastKey()
    {
        camera_->setImages({{"a", 10}, {"b", 20}});
        cv::Mat image;
        QJsonObject info;
        // Of the two images in the reply only the one under the last key, "b" with 20, is handed
        // out. act_getPicture_sync below returns the whole reply, with "a" still first in mats.
        QCOMPARE(client_->act_getPicture(image, info, 2000), 0);
        QCOMPARE(int(image.at<uchar>(0, 0)), 20);
        QCOMPARE(info.value("mediaType").toInt(), 1);
        QCOMPARE(camera_->requests().last().body, QJsonObject({{"compulsive", false}}));

        CTask_FormData whole;
        QCOMPARE(client_->act_getPicture_sync(whole, 2000), 0);
        QCOMPARE(whole.mats.size(), 2);
        QCOMPARE(int(whole.mats.first().at<uchar>(0, 0)), 10);
    }

    void replyWithoutAUsableImage_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QByteArray multipart;
        // A 32 x 24 image of one channel takes 768 bytes. This body carries 868 and the next one
        // 767, so both sides of the exact length are tried.
        const QByteArray longer = CameraStandIn::pictureBody(32 * 24 + 100, &multipart);
        const QByteArray shorter = CameraStandIn::pictureBody(32 * 24 - 1, &multipart);
        QTest::newRow("pixel bytes beyond width x height x channels") << multipart << longer;
        QTest::newRow("pixel bytes short of it") << multipart << shorter;
        // The code and result report success, so only the absence of an image can make this row
        // fail.
        QTest::newRow("JSON only") << QByteArray("application/json")
                                   << QByteArray(R"({"code":0,"msg":"OK","result":{"mediaType":1}})");
    }

    // The caller's picture is no answer to this request: it is taken away
    // and the request fails as one without a reply does.
    void replyWithoutAUsableImage()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        camera_->setPictureBody(contentType, body);
        cv::Mat image(24, 32, CV_8UC1, cv::Scalar(99)); // an earlier request's picture
        const QJsonObject earlier{{"index", 1}};
        QJsonObject info = earlier;
        {
            // The watch lives for this one call, so the single log line counted belongs to it.
            LogWatch log;
            QCOMPARE(client_->act_getPicture(image, info, 2000), kCameraExchangeFailed);
            QCOMPARE(log.count("holds no usable image"), 1);
        }
        QVERIFY(image.empty());
        // Unlike the image, which is emptied, the info object keeps what the caller had in it.
        QCOMPARE(info, earlier);
        // One request in total: an unusable reply is not retried.
        QCOMPARE(camera_->count(kGetPic), 1);

        camera_->setPictureBody(QByteArray(), QByteArray());
        // The same client gets a picture again, so an unusable reply does not spoil the connection
        // for later requests.
        QCOMPARE(client_->act_getPicture(image, info, 2000), 0);
        QCOMPARE(int(image.at<uchar>(0, 0)), 1);
    }

    void asynchronousPicture()
    {
        // QSignalSpy can record cv::Mat arguments only once the type is registered, so this comes
        // before the spy is made.
        qRegisterMetaType<cv::Mat>("cv::Mat");
        camera_->setImages({{"a", 10}, {"b", 20}});
        QSignalSpy pics(client_.get(), &TcpManager_Client::sigRecvPic);
        client_->act_getPicture_async();
        // The uuid is already set when the call returns and marks the reply being awaited. That
        // one reply raises sigRecvPic once per image, in key order, and the uuid is cleared again.
        QVERIFY(!client_->pendingPicUuid.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(pics.count(), 2, kWaitMs);
        QCOMPARE(int(pics.at(0).at(0).value<cv::Mat>().at<uchar>(0, 0)), 10);
        QCOMPARE(int(pics.at(1).at(0).value<cv::Mat>().at<uchar>(0, 0)), 20);
        QVERIFY(client_->pendingPicUuid.isEmpty());
        // Replies to other requests are not pictures of the awaited one.
        QJsonObject params;
        QCOMPARE(client_->act_getparams(params), 0);
        // Runs the event loop for a moment, so that a wrongly emitted picture signal would have
        // time to show up in the count.
        QTest::qWait(50);
        QCOMPARE(pics.count(), 2);
    }

    void lateReplyIsNotTakenForTheNext()
    {
        // The reply is held back, so the first call fails for want of an answer. params starts as
        // a copy of before, which shows that a failed call leaves the caller's object as it was.
        camera_->holdNextReply(kGetParams);
        QJsonObject before;
        before.insert(QStringLiteral("mark"), 1);
        QJsonObject params = before;
        QCOMPARE(client_->act_getparams(params), kCameraExchangeFailed);
        QCOMPARE(params, before);

        // The camera now answers the first request late, right before the
        // second: the second call takes its own reply.
        QJsonObject changed = camera_->params();
        // The new parameter tells the replies apart: an answer describing the state before this
        // change has no "gain".
        changed.insert(QStringLiteral("gain"), QJsonObject{{"value", 8}});
        camera_->setParams(changed);
        QCOMPARE(client_->act_getparams(params), 0);
        QVERIFY(params.contains("gain"));
        QCOMPARE(camera_->count(kGetParams), 2);
    }

    void failedExchanges()
    {
        camera_->setSilent(kCommands, true);
        // Starts as true, so the check below proves that a failed call writes false itself.
        bool ok = true;
        QVERIFY(client_->act_Command({{"play", 1}}, &ok).isEmpty());
        QVERIFY(!ok);
        camera_->setSilent(kGetParams, true);
        // startReactor succeeded in init, yet isConnect is false while getparams goes unanswered:
        // having opened a connection is not enough for it.
        QVERIFY(!client_->isConnect());

        // Timeouts outside 1..60000 ms fail at once without sending.
        const int before = camera_->count(kGetPic);
        cv::Mat image;
        QJsonObject info;
        QCOMPARE(client_->act_getPicture(image, info, 0), kCameraExchangeFailed);
        QCOMPARE(client_->act_getPicture(image, info, 60001), kCameraExchangeFailed);
        // 0 and 60001 lie just outside the two ends of the range; the unchanged count shows that
        // neither reached the camera.
        QCOMPARE(camera_->count(kGetPic), before);

        // Without a reactor nothing is sent and every call reports failure.
        TcpManager_Client idle;
        QJsonObject params;
        QCOMPARE(idle.act_getparams(params), kCameraExchangeFailed);
        QVERIFY(!idle.isConnect());
        QCOMPARE(idle.act_getPicture(image, info, 500), kCameraExchangeFailed);
        idle.act_setparams({{"expose", 1}}, &ok);
        QVERIFY(!ok);
        CTask_FormData reply;
        QCOMPARE(idle.act_getPicture_sync(reply, 500), -1);
    }

    void connectionRefused()
    {
        // The port is read while the image server still listens. Once that server is stopped,
        // nothing there accepts a connection, and startReactor reports this through its return
        // value.
        const quint16 image = camera_->imagePort();
        camera_->stopImageServer();
        TcpManager_Client other;
        QVERIFY(!other.startReactor(QHostAddress::LocalHost, image));
    }
};

// The main without a GUI still creates an application object, whose event loop the sockets and the
// QTRY waits depend on.
QTEST_GUILESS_MAIN(TestControlClient)
#include "tst_controlclient.moc"
