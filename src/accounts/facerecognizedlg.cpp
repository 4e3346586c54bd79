/*
 * Shows the middle of each camera frame with face boxes and a countdown, and decides which frames
 * are worth recognising. While isRecognize is set, a picture that has stayed still goes out by
 * sigRecognizeImage; the rectangles come back through slotFacePosition and are drawn into later
 * frames. In registration mode the button starts a countdown that sets isRecognize at its end, and
 * a result with a single face clears it again. Deleting a face or using the password is only
 * signalled, for the owner to act on.
 */
#include "accounts/facerecognizedlg.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <opencv2/imgproc.hpp>

#include "accounts/facerecognize.h"
#include "platform/clock.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

namespace {

// A picture counts as still above this PSNR against the previous one.
constexpr double kStillPsnr = 20.0;
constexpr int kCountdownSeconds = 3;

// Qt refuses a pixel size of 0 or less, hence the lower limit of 1.
QFont digitFont(int pixelSize)
{
    QFont font(QStringLiteral("wqy-microhei"));
    font.setWeight(QFont::Normal);
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

} // namespace

AccountFaceRecognizeDlg::AccountFaceRecognizeDlg(QWidget* parent) : Dialog(parent)
{
    setObjectName(QStringLiteral("AccountFaceRecognizeDlg"));
    // Each tick has to start the next one, which lets countdownStep() end the countdown by not
    // restarting the timer.
    registerTimer.setSingleShot(true);
    registerTimer.setInterval(Clock::interval(1000));
    connect(&registerTimer, &QTimer::timeout, this, &AccountFaceRecognizeDlg::countdownStep);

    usePasswordBtn = new ColorButton(tr("使用密码"), this, 3);
    usePasswordBtn->setObjectName(QStringLiteral("usePasswordBtn"));
    usePasswordBtn->setFixedSize(150, 50);
    connect(usePasswordBtn, &QPushButton::clicked, this, &AccountFaceRecognizeDlg::sigUsePassword);
    registerBtn = new ColorButton(tr("开始注册"), this, 3);
    registerBtn->setObjectName(QStringLiteral("registerBtn"));
    registerBtn->setFixedSize(150, 50);
    connect(registerBtn, &QPushButton::clicked, this, &AccountFaceRecognizeDlg::startCountdown);
    deleteBtn = new ColorButton(tr("删除人脸"), this, 3);
    deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    deleteBtn->setFixedSize(150, 50);
    connect(deleteBtn, &QPushButton::clicked, this, &AccountFaceRecognizeDlg::sigDeleteFace);
    auto* exitBtn = new ColorButton(QStringLiteral("退出"), this, 3);
    exitBtn->setObjectName(QStringLiteral("cancelBtn"));
    exitBtn->setFixedSize(150, 50);
    connect(exitBtn, &QPushButton::clicked, this, &QDialog::reject);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setFixedHeight(50);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setStyleSheet(
        QStringLiteral("QLabel{outline:0px;border: 3px solid green;;font-size:20px;color:white;}"));
    registerImageLabel = new QLabel(this);
    registerImageLabel->setObjectName(QStringLiteral("registerImageLabel"));
    registerImageLabel->setFixedSize(640, 480);
    registerImageLabel->setAlignment(Qt::AlignCenter);
    registerImageLabel->setStyleSheet(
        QStringLiteral("QLabel{outline:0px;border: 3px solid green;font-size:20px;color:yellow;}"));
    liveImageLabel = new QLabel(this);
    liveImageLabel->setObjectName(QStringLiteral("liveImageLabel"));
    liveImageLabel->setFixedSize(640, 480);
    liveImageLabel->setAlignment(Qt::AlignCenter);
    liveImageLabel->setStyleSheet(
        QStringLiteral("QLabel{outline:0px;border: 3px solid green;;font-size:20px;color:yellow;}"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 20);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(usePasswordBtn);
    buttons->addWidget(registerBtn);
    buttons->addWidget(deleteBtn);
    buttons->addWidget(exitBtn);
    layout->addLayout(buttons);
    layout->addSpacing(20);
    layout->addWidget(messageLabel);
    auto* pictures = new QHBoxLayout;
    pictures->setSpacing(20);
    pictures->addWidget(liveImageLabel);
    pictures->addWidget(registerImageLabel);
    layout->addLayout(pictures);
    layout->addStretch();
    // 680 is one picture of 640 plus the side margins of 20 each.
    setFixedSize(680, 630);
}

void AccountFaceRecognizeDlg::setRegizeterMode(bool mode)
{
    isRegizeterMode = mode;
    // Hidden in both modes; sigUsePassword can still be emitted from outside, as the face login
    // does.
    usePasswordBtn->hide();
    registerBtn->setVisible(mode);
    deleteBtn->setVisible(mode);
    registerImageLabel->setVisible(mode);
    // Makes room for the second picture: 1360 holds 2 * 640, the gap of 20 and the margins of 40.
    // Each call with true doubles the width again, so registration mode is to be set once per
    // dialog.
    if (mode)
        setFixedWidth(width() * 2);
}

// A missing or unreadable file leaves the image null, which clears the label in the other
// overload.
void AccountFaceRecognizeDlg::updateRegister(QString path)
{
    QImage image;
    if (QFile::exists(path))
        image.load(path);
    updateRegister(image);
}

void AccountFaceRecognizeDlg::updateRegister(QImage image)
{
    registerImage = image;
    if (registerImage.isNull()) {
        registerImageLabel->clear();
        return;
    }
    showScaled(registerImageLabel, registerImage);
}

void AccountFaceRecognizeDlg::showScaled(QLabel* label, const QImage& image)
{
    // The smaller factor fits both sides and keeps the proportions: 1280 x 720 in a 640 x 480
    // label gives min(0.5, 0.67), so 640 x 360 is shown. The image must not be null, as its size
    // is the divisor.
    const double factor = std::min(double(label->width()) / image.width(), double(label->height()) / image.height());
    label->setPixmap(QPixmap::fromImage(image.scaled(qRound(image.width() * factor), qRound(image.height() * factor),
                                                     Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void AccountFaceRecognizeDlg::slotCaptureCompleted(const cv::Mat& image)
{
    // Shared by every face dialog and kept from one opening to the next.
    static cv::Mat image_before;
    static int appear_count = 0;

    // A frame one pixel wide would give a crop of width 0.
    if (image.empty() || image.depth() != CV_8U || image.cols < 2)
        return;
    // The middle half in full height: a frame 1280 wide is cut from x = 320 with a width of 640.
    // Everything below, face rectangles included, uses the coordinates of this crop.
    cropRect = cv::Rect(image.cols / 4, 0, image.cols / 2, image.rows);
    const cv::Mat crop = image(cropRect);
    switch (crop.channels()) {
    case 1:
        cv::cvtColor(crop, frameImage, cv::COLOR_GRAY2BGR);
        break;
    case 3:
        // crop only points into the caller's frame, so the pixels are copied to outlast this call.
        crop.copyTo(frameImage);
        break;
    case 4:
        cv::cvtColor(crop, frameImage, cv::COLOR_BGRA2BGR);
        break;
    default:
        return;
    }

    if (isRecognize && !image_before.empty()) {
        // A frame of another size than the previous one is not still.
        const bool comparable = image_before.size() == frameImage.size() && image_before.type() == frameImage.type();
        if (comparable && GetPSNR(frameImage, image_before) > kStillPsnr) {
            // Two still comparisons in a row are needed. With still frames A, B and C, B against A
            // counts 1 and C against B counts 2, so C is sent and the count restarts; as long as
            // nothing moves, every second frame goes out.
            if (++appear_count > 1) {
                // A clone, because recognition may still be reading it on another thread when the
                // next frame overwrites frameImage.
                emit sigRecognizeImage(frameImage.clone());
                appear_count = 0;
            }
        } else {
            appear_count = 0;
        }
    }
    // Kept even while recognition is off, so that the first comparison after it is switched on
    // uses the frame just before.
    image_before = frameImage.clone();

    const QImage picture(image_before.data, image_before.cols, image_before.rows, int(image_before.step),
                         QImage::Format_BGR888);
    // Same fitting rule as in showScaled(), but the factor is kept because the digit size below
    // depends on it.
    showScale =
        std::min(float(liveImageLabel->width()) / picture.width(), float(liveImageLabel->height()) / picture.height());
    QPixmap pixmap = QPixmap::fromImage(picture);
    {
        QPainter p(&pixmap);
        p.setPen(QPen(Qt::green, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.setBrush(Qt::NoBrush);
        // Drawn before scaling, so the rectangles need no conversion. They stay on the picture
        // until the next result replaces them.
        for (const QRect& r : qAsConst(facePositions))
            p.drawRect(r);
        if (countdown > 0) {
            // The font grows by as much as the picture is shrunk afterwards: at a scale of 0.5 it
            // is 800 pixels here and 400 on screen.
            const QFont font = digitFont(int(400.0 / showScale));
            p.setFont(font);
            p.setPen(Qt::green);
            const QFontMetrics fm(font);
            const QString digit = QString::number(countdown);
            // drawText() takes the baseline, so half the x-height is added to the middle to centre
            // the digit vertically.
            p.drawText((pixmap.width() - fm.horizontalAdvance(digit)) / 2, (fm.xHeight() + pixmap.height()) / 2, digit);
        }
    }
    liveImageLabel->setPixmap(pixmap.scaled(qRound(pixmap.width() * showScale), qRound(pixmap.height() * showScale),
                                            Qt::IgnoreAspectRatio, Qt::FastTransformation));
    liveImageLabel->repaint();
}

void AccountFaceRecognizeDlg::slotFacePosition(QVector<QRect> positions)
{
    facePositions = positions;
    // Registration captures until exactly one face was seen; with several
    // the flow asks the others to leave and capturing goes on.
    if (isRegizeterMode && isRecognize && positions.size() == 1) {
        isRecognize = false;
        // Takes back the caption that startCountdown() set.
        registerBtn->setText(tr("开始注册"));
    }
    update();
}

// Pressing the button during a countdown starts it again from 3.
void AccountFaceRecognizeDlg::startCountdown()
{
    registerTimer.start();
    countdown = kCountdownSeconds;
    registerBtn->setText(tr("注册中"));
}

void AccountFaceRecognizeDlg::countdownStep()
{
    // From 3 the ticks give 2, 1 and 0, each starting the timer again; the fourth gives -1 and
    // switches recognition on. The digit is drawn only above 0, so the last interval shows none.
    --countdown;
    if (countdown >= 0)
        registerTimer.start();
    else
        isRecognize = true;
}

void AccountFaceRecognizeDlg::paintEvent(QPaintEvent* e)
{
    // The base class paints first, so that the heading lies on top.
    Dialog::paintEvent(e);
    QPainter p(this);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(Qt::green);
    p.drawText(QPoint(220, 50), tr("人脸识别"));
}
