// Face login and registration with the folder camera as face camera and
// the real engine (without model files). The camera serves a picture
// without a face, which goes through the real still-picture test and
// recognition pass; results with one or several faces are given to the
// flows through the engine's result signal, since no picture here holds a
// face the detector would find.
#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <opencv2/core.hpp>

#include "../vision/camtestutil.h"
#include "accounts/accountmanager.h"
#include "accounts/faceadmin.h"
#include "accounts/facelogin.h"
#include "accounts/facerecognize.h"
#include "camsdk/controlclient.h" // cv::Mat as a meta type
#include "accounts/facerecognizedlg.h"
#include "accounts/logindialogs.h"
#include "accounts/passwordhash.h"
#include "core/main.h"
#include "platform/clock.h"
#include "testinstall.h"
#include "vision/camerainterface.h"
#include "vision/cameramanager.h"
#include "waits.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

namespace {

const QString kFaceSerial = QStringLiteral("FACE0001");

QVector<double> descriptor(double base)
{
    QVector<double> d(FaceRecognize::kDescriptorSize);
    for (int i = 0; i < d.size(); ++i)
        d[i] = base + i / 1000.0;
    return d;
}

// Plays the user: every 10 ms the current step runs on the widget shown
// modally on top; a step that returns true is done.
class Script : public QObject
{
public:
    using Step = std::function<bool(QWidget*)>;
    explicit Script(QList<Step> steps) : mSteps(std::move(steps))
    {
        connect(&mTimer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || mSteps.isEmpty() || mRunning)
                return;
            mRunning = true;
            const Step step = mSteps.first();
            const bool done = step(w);
            mRunning = false;
            if (done)
                mSteps.removeFirst();
        });
        mTimer.start(10);
    }
    bool finished() const { return mSteps.isEmpty(); }

private:
    QList<Step> mSteps;
    QTimer mTimer;
    bool mRunning = false;
};

QString message(QWidget* w)
{
    auto* label = w->findChild<QLabel*>(QStringLiteral("messageLabel"));
    return label ? label->text() : QString();
}

void click(QWidget* w, const char* name)
{
    auto* b = w->findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(b, name);
    QTimer::singleShot(0, b, &QPushButton::click);
}

} // namespace

class TestFaceLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cameraOpenAndClose();
    void faceLoginFlow();
    void faceMatching_data();
    void faceMatching();
    void faceLoginCameraMissing();
    void faceOnlyLogin_data();
    void faceOnlyLogin();
    void facesWithoutDescriptorsAreNotBoxed();
    void registration();
    void registrationEndsWithTheLogin();
    void stillFrames();
    void dialogModes();
    void passwordDialogs();

private:
    std::unique_ptr<TestInstall> inst;
    std::unique_ptr<CameraManager> cams;
    std::unique_ptr<AccountManager> m;
};

void TestFaceLogin::init()
{
    gShowW = 1920;
    gShowH = 1080;
    PasswordHash::setCost(PasswordHash::Cost::Minimal);
    inst = std::make_unique<TestInstall>(false, true);
    QVERIFY(inst->isValid());
    // A grey picture without a face, the same every frame: still.
    QVERIFY(CamTest::writeImages(QStringLiteral("foldercam/images/face"), {QColor(90, 100, 110)}, QSize(320, 240)));
    QVERIFY(CamTest::writeConfig(QJsonArray{CamTest::camera(kFaceSerial, "foldercam/images/face", true, 20)}));
    CameraManager::setApplicationDir(inst->dir());
    cams = std::make_unique<CameraManager>();
    m = std::make_unique<AccountManager>();
    m->init();
    cams->init();
    QVERIFY(m->faceCamera);
    installFaceLogin(*m);
}

void TestFaceLogin::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(!FaceRecognize::isBusy(), kWaitMs);
    m.reset();
    cams.reset();
    inst.reset();
    Clock::reset();
}

// Through the administration's hooks, which the face login filled.
void TestFaceLogin::cameraOpenAndClose()
{
    QVERIFY(faceAdminHooks().cameraOpen && faceAdminHooks().cameraClose && faceAdminHooks().registerFace);
    QVERIFY(!m->isFaceCameraWork());
    // Closing a camera that was never opened touches nothing.
    QTest::ignoreMessage(QtInfoMsg, "The camera is not turned on and does not need to be turned off");
    faceCameraClose();
    QTest::ignoreMessage(QtInfoMsg, "face camera open success");
    faceCameraOpen();
    QVERIFY(m->isFaceCameraWork());
    int channels = 0;
    QObject listening; // ends the connection with this function
    connect(m->faceCamera, &CameraInterface::sigCaptureCompleted, &listening,
            [&channels](const cv::Mat& frame) { channels = frame.channels(); });
    QTRY_VERIFY_WITH_TIMEOUT(channels != 0, kWaitMs); // grabbing
    QCOMPARE(channels, 4);                            // colour mode applied
    QTest::ignoreMessage(QtInfoMsg, "face camera close success");
    faceCameraClose();
    QVERIFY(!m->isFaceCameraWork());
}

// Both login methods on: the choice dialog, then the face dialog with the
// camera's still picture recognised for real (no face), then several
// faces, an unknown face, and at last admin's face, which logs admin in.
void TestFaceLogin::faceLoginFlow()
{
    m->modifyAccountInfoFaceData(QStringLiteral("admin"), descriptor(0.5));
    m->modifyAccountInfoFaceData(QStringLiteral("operator"), descriptor(2.0));
    QStringList messages;
    FaceRecognize* engine = m->faceRecognize;
    auto awaitMessage = [&messages](const QString& text) {
        return [&messages, text](QWidget* w) {
            if (message(w) != text)
                return false;
            messages << text;
            return true;
        };
    };
    Script user({[](QWidget* w) {
                     if (!qobject_cast<LoginSelectDlg*>(w))
                         return false;
                     click(w, "faceBtn");
                     return true;
                 },
                 awaitMessage(QStringLiteral("未识别到人脸")), // a real pass on the camera's picture
                 [](QWidget* w) {
                     // No more real passes, so that they cannot overwrite what follows.
                     qobject_cast<AccountFaceRecognizeDlg*>(w)->isRecognize = false;
                     return true;
                 },
                 [](QWidget*) { return !FaceRecognize::isBusy(); },
                 [engine](QWidget*) {
                     QVector<double> two = descriptor(0.5) + descriptor(0.5);
                     emit engine->sigRecognizeData(two, {QRect(0, 0, 40, 40), QRect(60, 0, 40, 40)}, cv::Mat());
                     return true;
                 },
                 awaitMessage(QStringLiteral("识别到多个人脸，多余的人请退出画面")),
                 [engine](QWidget*) {
                     emit engine->sigRecognizeData(descriptor(5.0), {QRect(0, 0, 40, 40)}, cv::Mat());
                     return true;
                 },
                 awaitMessage(QStringLiteral("未识别到对应的账户")),
                 [engine](QWidget*) {
                     // 0.2 away from admin's face: within 0.25.
                     QVector<double> near = descriptor(0.5);
                     near[0] += 0.2;
                     emit engine->sigRecognizeData(near, {QRect(0, 0, 40, 40)}, cv::Mat());
                     return true;
                 }});
    QVERIFY(m->login(OperateAction::PlainLogin, true));
    QVERIFY(user.finished());
    QCOMPARE(m->curAccountInfo.name, QStringLiteral("admin"));
    QVERIFY(!m->isFaceCameraWork()); // closed after the dialog
}

// The nearest stored face within 0.25 wins; a stored descriptor that is
// not one face's 128 values is never compared.
void TestFaceLogin::faceMatching_data()
{
    QTest::addColumn<double>("adminDistance");
    QTest::addColumn<double>("operatorDistance");
    QTest::addColumn<int>("operatorValues");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nearer wins") << 0.2 << 0.1 << 128 << "operator";
    QTest::newRow("at the threshold") << 0.25 << 1.0 << 128 << "admin";
    QTest::newRow("just beyond") << 0.2501 << 1.0 << 128 << "";
    QTest::newRow("short descriptor skipped") << 1.0 << 0.0 << 127 << "";
}

void TestFaceLogin::faceMatching()
{
    QFETCH(double, adminDistance);
    QFETCH(double, operatorDistance);
    QFETCH(int, operatorValues);
    QFETCH(QString, expected);
    const QVector<double> probe = descriptor(0.0);
    QVector<double> admin = probe;
    admin[0] += adminDistance;
    QVector<double> op = probe.mid(0, operatorValues);
    op[0] += operatorDistance;
    m->modifyAccountInfoFaceData(QStringLiteral("admin"), admin);
    m->modifyAccountInfoFaceData(QStringLiteral("operator"), op);
    AccountInfo record;
    QCOMPARE(m->verifyFaceData(probe, record), !expected.isEmpty());
    QCOMPARE(record.name, expected.isEmpty() ? AccountInfo().name : expected); // no match: the empty record
    AccountInfo untouched;
    untouched.name = QStringLiteral("kept");
    QVERIFY(!m->verifyFaceData({}, untouched));
    QCOMPARE(untouched.name, QStringLiteral("kept"));
}

// The face camera does not open: the dialog says so; exit ends the login.
void TestFaceLogin::faceLoginCameraMissing()
{
    QVERIFY(CamTest::setLost(kFaceSerial, true));
    bool usePassword = true;
    QString seen;
    Script user({[&seen](QWidget* w) {
        seen = message(w);
        click(w, "cancelBtn");
        return true;
    }});
    QVERIFY(!m->loginPrompt()->faceLogin(OperateAction::SystemParam, usePassword));
    QVERIFY(!usePassword);
    QCOMPARE(seen, QStringLiteral("相机打开失败"));
    QVERIFY(!m->isLogin());
}

void TestFaceLogin::faceOnlyLogin_data()
{
    QTest::addColumn<bool>("cameraLost");
    QTest::newRow("camera closed between flows") << false;
    QTest::newRow("camera does not open") << true;
}

// Face login only: the face camera, closed between flows, is opened to
// find out whether it works; only a camera that does not open leads to the
// password dialog.
void TestFaceLogin::faceOnlyLogin()
{
    QFETCH(bool, cameraLost);
    if (cameraLost)
        QVERIFY(CamTest::setLost(kFaceSerial, true));
    m->setFeatureParamsFromJson(QJsonObject{{"isUseFace", true}, {"isUsePWD", false}}, false);
    m->modifyAccountInfoFaceData(QStringLiteral("admin"), descriptor(0.5));
    QVERIFY(!m->isFaceCameraWork());
    FaceRecognize* engine = m->faceRecognize;
    bool faceDialog = false;
    Script user({[&faceDialog, engine](QWidget* w) {
        auto* dlg = qobject_cast<AccountFaceRecognizeDlg*>(w);
        faceDialog = dlg != nullptr;
        if (dlg) {
            dlg->isRecognize = false;
            emit engine->sigRecognizeData(descriptor(0.5), {QRect(0, 0, 40, 40)}, cv::Mat());
        } else {
            click(w, "cancelBtn");
        }
        return true;
    }});
    const bool answer = m->login(OperateAction::PlainLogin, true);
    QVERIFY(user.finished());
    QCOMPARE(faceDialog, !cameraLost);
    QCOMPARE(answer, !cameraLost);
    QCOMPARE(m->isLogin(), !cameraLost);
    if (!cameraLost)
        QCOMPARE(m->curAccountInfo.name, QStringLiteral("admin"));
    QVERIFY(!m->isFaceCameraWork());
}

// Without the face models the engine finds faces but cannot describe them:
// the dialog says no face was recognised and draws no box.
void TestFaceLogin::facesWithoutDescriptorsAreNotBoxed()
{
    FaceRecognize* engine = m->faceRecognize;
    QVector<QRect> boxes{QRect(1, 1, 1, 1)};
    bool cancelled = false;
    m->setFeatureParamsFromJson(QJsonObject{{"isUseFace", true}, {"isUsePWD", false}}, false);
    m->modifyAccountInfoFaceData(QStringLiteral("admin"), descriptor(0.5));
    Script user({[](QWidget* w) {
                     auto* dlg = qobject_cast<AccountFaceRecognizeDlg*>(w);
                     if (dlg)
                         dlg->isRecognize = false;
                     return dlg != nullptr;
                 },
                 [](QWidget*) { return !FaceRecognize::isBusy(); },
                 [engine](QWidget*) {
                     // What a pass without the models reports for a face.
                     const QVector<QRect> face{QRect(10, 10, 40, 40)};
                     emit engine->sigRecognizeData(QVector<double>(), face, cv::Mat());
                     emit engine->sigFacePosition(face);
                     return true;
                 },
                 [&boxes, &cancelled](QWidget* w) {
                     if (message(w) != QStringLiteral("未识别到人脸"))
                         return false;
                     boxes = qobject_cast<AccountFaceRecognizeDlg*>(w)->facePositions;
                     cancelled = true;
                     click(w, "cancelBtn");
                     return true;
                 }});
    QVERIFY(!m->login(OperateAction::PlainLogin, true));
    QVERIFY(cancelled);
    QVERIFY(boxes.isEmpty());
}

// Registration as the administration runs it (through the hook the face
// login filled): several faces store nothing and capturing goes on; one
// face stores the picture and the descriptor; delete removes both.
void TestFaceLogin::registration()
{
    Clock::setScale(0.01); // the countdown's seconds
    FaceRecognize* engine = m->faceRecognize;
    const QString picture = accountFacePicturePath(QStringLiteral("operator"));
    Script user({[this](QWidget* w) {
                     // The camera's own passes are covered by the login; here
                     // the results come from the test alone.
                     m->faceCamera->StopGrab();
                     click(w, "registerBtn");
                     return true;
                 },
                 [](QWidget*) { return !FaceRecognize::isBusy(); },
                 [](QWidget* w) {
                     auto* dlg = qobject_cast<AccountFaceRecognizeDlg*>(w);
                     return dlg && dlg->isRecognize; // capturing after the countdown
                 },
                 [engine](QWidget*) {
                     emit engine->sigRecognizeData(descriptor(1.0) + descriptor(1.0),
                                                   {QRect(0, 0, 40, 40), QRect(60, 0, 40, 40)},
                                                   cv::Mat(240, 160, CV_8UC3, cv::Scalar::all(50)));
                     emit engine->sigFacePosition({QRect(0, 0, 40, 40), QRect(60, 0, 40, 40)});
                     return true;
                 },
                 [this](QWidget* w) {
                     auto* dlg = qobject_cast<AccountFaceRecognizeDlg*>(w);
                     if (message(w) != QStringLiteral("识别到多个人脸，多余的人请退出画面") ||
                         dlg->facePositions.size() != 2)
                         return false;
                     // Nothing stored; capturing goes on.
                     return m->getAccountInfoFromName("operator").faceData.isEmpty() && dlg->isRecognize;
                 },
                 [engine](QWidget*) {
                     emit engine->sigRecognizeData(descriptor(1.0), {QRect(10, 10, 40, 40)},
                                                   cv::Mat(240, 160, CV_8UC3, cv::Scalar::all(50)));
                     emit engine->sigFacePosition({QRect(10, 10, 40, 40)});
                     return true;
                 },
                 [this, picture](QWidget* w) {
                     auto* dlg = qobject_cast<AccountFaceRecognizeDlg*>(w);
                     if (dlg->isRecognize || m->getAccountInfoFromName("operator").faceData != descriptor(1.0))
                         return false;
                     return QFile::exists(picture) && !dlg->registerImage.isNull() && message(w).isEmpty();
                 },
                 [](QWidget* w) {
                     click(w, "deleteBtn");
                     return true;
                 },
                 [](QWidget* w) {
                     if (qobject_cast<AccountFaceRecognizeDlg*>(w))
                         return false;
                     QTimer::singleShot(0, w, [w] { qobject_cast<QDialog*>(w)->accept(); }); // yes, delete
                     return true;
                 },
                 [this, picture](QWidget* w) {
                     auto* dlg = qobject_cast<AccountFaceRecognizeDlg*>(w);
                     if (!dlg || QFile::exists(picture) || !dlg->registerImage.isNull())
                         return false;
                     if (!m->getAccountInfoFromName("operator").faceData.isEmpty())
                         return false;
                     click(w, "cancelBtn");
                     return true;
                 }});
    m->setCurAccountInfo(m->getAccountInfoFromName("admin")); // who may open the administration
    runFaceRegistration(nullptr, QStringLiteral("operator")); // the administration's entry
    QVERIFY(user.finished());
    QVERIFY(!m->isFaceCameraWork());
}

// The automatic logout comes while the registration asks whether to delete
// the account's face: the question and the registration close with the
// login; a yes given anyway deletes nothing, and a recognition result that
// comes after the logout stores nothing.
void TestFaceLogin::registrationEndsWithTheLogin()
{
    const QString picture = accountFacePicturePath(QStringLiteral("operator"));
    const cv::Mat frame(240, 160, CV_8UC3, cv::Scalar::all(50));
    QCOMPARE(storeFaceRegistration(*m, QStringLiteral("operator"), descriptor(1.0), {QRect(10, 10, 40, 40)}, frame),
             FaceRegistration::Stored);
    FaceRecognize* engine = m->faceRecognize;
    QPointer<QWidget> registration;
    bool closed = false;
    Script user({[&](QWidget* w) {
                     m->faceCamera->StopGrab(); // the results come from the test alone
                     registration = w;
                     click(w, "deleteBtn");
                     return true;
                 },
                 [&](QWidget* w) {
                     if (w == registration)
                         return false;
                     m->autoLogout();
                     closed = !w->isVisible() && registration && !registration->isVisible();
                     qobject_cast<QDialog*>(w)->accept(); // yes, where the button was
                     emit engine->sigRecognizeData(descriptor(2.0), {QRect(10, 10, 40, 40)}, frame);
                     return true;
                 }});
    m->setCurAccountInfo(m->getAccountInfoFromName("admin"));
    runFaceRegistration(nullptr, QStringLiteral("operator"));
    QVERIFY(user.finished());
    QVERIFY(closed);
    QVERIFY(!m->isLogin());
    QCOMPARE(m->getAccountInfoFromName("operator").faceData, descriptor(1.0));
    QVERIFY(QFile::exists(picture));
}

// Still frames: every second one of an unbroken still run is handed over;
// frames 26 grey levels apart (19.83 dB) break the run, and so does a
// frame of another size.
void TestFaceLogin::stillFrames()
{
    AccountFaceRecognizeDlg dlg;
    dlg.setRegizeterMode(false);
    QSignalSpy handed(&dlg, &AccountFaceRecognizeDlg::sigRecognizeImage);
    const cv::Mat grey(120, 160, CV_8UC1, cv::Scalar(80));
    dlg.slotCaptureCompleted(grey); // not recognising: only remembered
    QCOMPARE(handed.count(), 0);
    dlg.isRecognize = true;
    // The count is shared by all face dialogs: another size starts it anew.
    dlg.slotCaptureCompleted(cv::Mat(10, 10, CV_8UC1, cv::Scalar(80)));
    dlg.slotCaptureCompleted(grey);
    QCOMPARE(handed.count(), 0);
    for (int i = 0; i < 4; ++i)
        dlg.slotCaptureCompleted(grey);
    QCOMPARE(handed.count(), 2); // the 2nd and 4th
    const cv::Mat sent = handed.at(0).at(0).value<cv::Mat>();
    QCOMPARE(sent.type(), CV_8UC3); // a grey frame goes out in three channels
    QCOMPARE(sent.cols, 80);        // the centre half
    dlg.slotCaptureCompleted(grey);
    dlg.slotCaptureCompleted(cv::Mat(120, 200, CV_8UC1, cv::Scalar(80))); // size changed: not still
    dlg.slotCaptureCompleted(cv::Mat(120, 200, CV_8UC1, cv::Scalar(80)));
    QCOMPARE(handed.count(), 2);
    dlg.slotCaptureCompleted(cv::Mat(120, 200, CV_8UC1, cv::Scalar(80)));
    QCOMPARE(handed.count(), 3);
    // Alternating frames 26 grey levels apart never count as still.
    for (int i = 0; i < 6; ++i)
        dlg.slotCaptureCompleted(cv::Mat(120, 200, CV_8UC1, cv::Scalar(i % 2 ? 106 : 80)));
    QCOMPARE(handed.count(), 3);
}

void TestFaceLogin::dialogModes()
{
    AccountFaceRecognizeDlg reg;
    reg.setRegizeterMode(true);
    QCOMPARE(reg.width(), 1360);
    QVERIFY(!reg.registerBtn->isHidden());
    QVERIFY(!reg.deleteBtn->isHidden());
    QVERIFY(reg.usePasswordBtn->isHidden());
    reg.updateRegister(QImage(64, 48, QImage::Format_RGB32));
    QVERIFY(!reg.registerImage.isNull());
    reg.updateRegister(QStringLiteral("account/nobody.bmp"));
    QVERIFY(reg.registerImage.isNull());
    AccountFaceRecognizeDlg login;
    login.setRegizeterMode(false);
    QCOMPARE(login.width(), 680);
    QVERIFY(login.registerBtn->isHidden());
    QVERIFY(login.registerImageLabel->isHidden());

    LoginSelectDlg select;
    Script user({[](QWidget* w) {
        click(w, "cancelBtn");
        return true;
    }});
    QCOMPARE(select.exec(), int(QDialog::Rejected));
    QCOMPARE(select.loginMode, 0);
}

// The password dialogs: "root" is never listed (another case is), an empty
// chooser gives an empty name, a wrong password empties the field and shows
// its hint until new typing is erased again, Japanese needs a wider field.
void TestFaceLogin::passwordDialogs()
{
    gaLanStr[125][gLan] = QStringLiteral("enter");
    gaLanStr[357][gLan] = QStringLiteral("wrong");
    AccountPassWordDlg dlg;
    QCOMPARE(dlg.getInfo().name, QString());
    dlg.addAccountItems({"operator", "admin", "root", "Root", "fac"});
    QStringList listed;
    for (int i = 0; i < dlg.accountComboBox->count(); ++i)
        listed << dlg.accountComboBox->itemText(i);
    QCOMPARE(listed, (QStringList{"operator", "admin", "Root", "fac"}));
    dlg.passwordEdit->setText(QStringLiteral("4711"));
    QCOMPARE(dlg.getInfo().name, QStringLiteral("operator"));
    QCOMPARE(dlg.getInfo().password, QStringLiteral("4711"));
    QSignalSpy pressed(&dlg, &AccountPassWordDlg::SigCheckPassWork);
    dlg.okBtn->click();
    QCOMPARE(pressed.count(), 1);
    QVERIFY(!dlg.result()); // the flow decides, not the dialog
    dlg.SlotWrongPassWord();
    QVERIFY(dlg.passwordEdit->text().isEmpty());
    QCOMPARE(dlg.passwordEdit->placeholderText(), QStringLiteral("wrong"));
    dlg.passwordEdit->setText(QStringLiteral("1"));
    QCOMPARE(dlg.passwordEdit->placeholderText(), QStringLiteral("wrong"));
    dlg.passwordEdit->clear();
    QCOMPARE(dlg.passwordEdit->placeholderText(), QStringLiteral("enter"));
    QCOMPARE(dlg.passwordEdit->width(), 350);

    const int language = gLan;
    gLan = 3;
    AccountStaticPasswordDlg japanese;
    gLan = language;
    QCOMPARE(japanese.passwordEdit->width(), 420);
    japanese.passwordEdit->setText(QStringLiteral("0815"));
    QCOMPARE(japanese.getPassword(), QStringLiteral("0815"));
}

QTEST_MAIN(TestFaceLogin)
#include "tst_facelogin.moc"
