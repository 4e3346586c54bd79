// The camera's parameter document, its type rule and the media type with
// the YUV 4:2:0 to grey conversion; the control client's Mat2QImage.
#include <QtTest>

#include "camsdk/cameraparams.h"
#include "camsdk/controlclient.h"

#include <opencv2/core.hpp>

class TestCameraParams : public QObject
{
    Q_OBJECT
private slots:
    void queriesOnTheDefaultDocument()
    {
        CameraParam p;
        p.genDefaultConfig();
        QMap<QString, QVariant> out;
        out.insert(QStringLiteral("expose"), QStringLiteral("old"));
        // The stale "old" must be overwritten and "missing" must not appear in the result. The
        // last argument chooses between the bare value (false) and the whole entry with its limits
        // (true).
        p.checkParams(QStringList{"expose", "missing"}, out, false);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.value("expose").toInt(), 100);

        p.checkParams(QStringList{"expose"}, out, true);
        const QVariantMap full = out.value("expose").toMap();
        QCOMPARE(full.value("max").toInt(), 200);
        QCOMPARE(full.value("min").toInt(), 50);
        QCOMPARE(full.value("value").toInt(), 100);
        // Asking for an unknown key must not create it in the document.
        QVERIFY(!p.document().contains("missing"));

        QVariant v(7);
        // An unknown key returns 0 and leaves the caller's variant untouched, so a default put
        // there beforehand survives.
        QCOMPARE(p.getParam("missing", v), 0);
        QCOMPARE(v.toInt(), 7);
        QCOMPARE(p.getParam("expose", v), 1);
        QCOMPARE(v.toMap().value("value").toInt(), 100);
    }

    void setParamsReplacesWholeEntries()
    {
        CameraParam p;
        p.genDefaultConfig();
        QCOMPARE(p.setParams({{"expose", 120}, {"unknown", 1}}), 1);
        QVERIFY(!p.document().contains("unknown"));
        QCOMPARE(p.document().value("expose").toInt(), 120);
        QMap<QString, QVariant> out;
        p.checkParams(QStringList{"expose"}, out, false);
        QVERIFY(out.contains("expose"));
        // "expose" is now the plain number 120 without a "value" member. The query still reports
        // the key, but with a null variant.
        QVERIFY(out.value("expose").isNull());
    }

    void typeRule_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("int") << QVariant(3) << true;
        QTest::newRow("double") << QVariant(2.5) << true;
        QTest::newRow("string") << QVariant(QStringLiteral("x")) << true;
        // The rule looks at the exact type, not at whether a value could be converted: 3 passes as
        // int and fails as unsigned or 64-bit.
        QTest::newRow("uint") << QVariant(3u) << false;
        QTest::newRow("bool") << QVariant(true) << false;
        QTest::newRow("int64") << QVariant(qint64(3)) << false;
        QTest::newRow("map") << QVariant(QVariantMap()) << false;
        QTest::newRow("invalid") << QVariant() << false;
    }

    void typeRule()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        // "a" is valid in every row, so one bad entry must be enough to refuse the whole map. An
        // empty map passes.
        QCOMPARE(CameraParam::checkParamsType({{"a", 1}, {"b", value}}), accepted);
        QVERIFY(CameraParam::checkParamsType({}));
    }

    void mediaTypeAndGrey()
    {
        CameraImage image;
        image.setMediaType(QJsonObject{{"mediaType", 5}});
        QCOMPARE(image.mediaType(), 5);
        image.setMediaType(QJsonObject{{"other", 9}});
        QCOMPARE(image.mediaType(), 5);
        image.setMediaType(QJsonObject{{"mediaType", 2.5}});
        // A missing member keeps the earlier 5, but a present one is always taken over, and 2.5 is
        // no integer and reads as 0.
        QCOMPARE(image.mediaType(), 0);

        // A 4:2:0 buffer has 3/2 of the picture's rows: 480 of brightness plus 240 of colour make
        // 720.
        cv::Mat yuv(720, 640, CV_8UC1, cv::Scalar(90));
        cv::Mat grey;
        CameraImage::tranImageType(yuv, grey);
        QCOMPARE(grey.cols, 640);
        QCOMPARE(grey.rows, 480);
        QCOMPARE(grey.type(), CV_8UC1);
        QCOMPARE(int(grey.at<uchar>(10, 10)), 90);

        // Not a 4:2:0 buffer: no image instead of an exception.
        CameraImage::tranImageType(cv::Mat(721, 640, CV_8UC1), grey);
        // 721 is not divisible by 3. grey still held the previous picture, so this also proves
        // that it is cleared.
        QVERIFY(grey.empty());
        CameraImage::tranImageType(cv::Mat(720, 640, CV_8UC3), grey);
        QVERIFY(grey.empty());
    }

    void matToQImage()
    {
        // Mat takes rows before columns and stores blue first, hence a size of 3 x 2 and pure blue
        // in the image.
        cv::Mat blue(2, 3, CV_8UC3, cv::Scalar(255, 0, 0));
        const QImage fromBlue = Mat2QImage(blue);
        QCOMPARE(fromBlue.size(), QSize(3, 2));
        QCOMPARE(fromBlue.pixel(1, 1), qRgb(0, 0, 255));

        cv::Mat grey(2, 3, CV_8UC1, cv::Scalar(77));
        const QImage fromGrey = Mat2QImage(grey);
        QCOMPARE(fromGrey.format(), QImage::Format_Grayscale8);
        // As no pixels are copied, the Mat must outlive the image.
        QCOMPARE(fromGrey.constBits(), grey.data); // shares the pixels

        // Must precede the call. Each registration covers one message, and the test fails if that
        // message never comes.
        QTest::ignoreMessage(QtDebugMsg, "ERROR: Mat could not be converted to QImage.");
        QVERIFY(Mat2QImage(cv::Mat(2, 3, CV_16UC1)).isNull());
        QTest::ignoreMessage(QtDebugMsg, "ERROR: Mat could not be converted to QImage.");
        QVERIFY(Mat2QImage(cv::Mat(2, 3, CV_32FC3)).isNull());
    }
};

QTEST_GUILESS_MAIN(TestCameraParams)
#include "tst_cameraparams.moc"
