/*
 * Builds a dialog that edits a group of whole-number settings beside a picture fed from outside.
 * addBox ties each box to a key and files the pair in mBoxes; init, save and the valueChange
 * signal all use that key, so a further setting needs just one more addBox call before the column
 * is filled. Frames arrive through slotCaptureCompleted and do not depend on the boxes.
 */
#include "accounts/cameraparamdlg.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <opencv2/imgproc.hpp>

#include "widgets/edit.h"
#include "widgets/indexbutton.h"

CameraParamDlg::CameraParamDlg(QWidget* parent) : Dialog(parent)
{
    auto* title = new QLabel(tr("相机设置"), this);
    title->setStyleSheet(QStringLiteral("QLabel{font-size:35px;color:cyan;}"));
    auto* column = new QVBoxLayout;
    exposeTimeBox = addBox(QStringLiteral("exposeTime"), tr("亮度"), 1, 1000);
    adjustPlusBox = addBox(QStringLiteral("adjustPlus"), tr("增益"), 0, 64);
    sharpBox = addBox(QStringLiteral("sharp"), tr("清晰度"), 0, 100);
    contrastBox = addBox(QStringLiteral("contrast"), tr("真实度"), 0, 200);
    gammaBox = addBox(QStringLiteral("gamma"), tr("Gamma"), 0, 250);
    // The boxes appear from top to bottom in the order of the addBox calls above.
    for (const auto& entry : mBoxes)
        column->addWidget(entry.second);
    imageLabel = new QLabel(this);
    imageLabel->setFixedSize(640, 480);
    auto* middle = new QHBoxLayout;
    middle->addLayout(column);
    middle->addWidget(imageLabel);

    auto* ok = new ColorButton(tr("确定"), this, 3);
    ok->setObjectName(QStringLiteral("okBtn"));
    ok->setFixedSize(150, 70);
    auto* cancel = new ColorButton(tr("取消"), this, 3);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    cancel->setFixedSize(150, 70);
    connect(ok, &QPushButton::pressed, this, &QDialog::accept);
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout;
    top->setSpacing(20);
    top->addWidget(title, 0, Qt::AlignCenter);
    top->addLayout(middle);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(50, 30, 50, 30);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

EditBox* CameraParamDlg::addBox(const QString& key, const QString& title, int min, int max)
{
    auto* box = new EditBox(min, max, this, title, QString(), 0, 1);
    box->setSampleMode();
    // The key is captured by value because the connection lives on after this call returns.
    connect(box, &EditBox::valueChanged, this, [this, key](int value) { emit valueChange(key, value); });
    mBoxes.append({key, box});
    return box;
}

// A value that is not a whole number also counts as 0. For exposeTime, whose range starts at 1, a
// missing key therefore ends up as 1.
void CameraParamDlg::init(const QJsonObject& json)
{
    for (const auto& entry : mBoxes)
        entry.second->setValue(json.value(entry.first).toInt(0));
}

// Replaces just the keys of the boxes; other entries of json stay as they are.
void CameraParamDlg::save(QJsonObject& json) const
{
    for (const auto& entry : mBoxes)
        json.insert(entry.first, entry.second->value());
}

void CameraParamDlg::slotCaptureCompleted(const cv::Mat& image)
{
    // Format_BGR888 reads one byte per channel, so a deeper frame is dropped and the last picture
    // stays.
    if (image.empty() || image.depth() != CV_8U)
        return;
    cv::Mat bgr;
    if (image.channels() == 1)
        cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
    else if (image.channels() == 4)
        cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
    else if (image.channels() == 3)
        bgr = image;
    else
        return;
    // The row length is passed because rows may be padded. QImage only borrows the pixels; copy()
    // detaches the picture from the frame's buffer.
    const QImage picture(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888);
    imageLabel->setPixmap(QPixmap::fromImage(picture.copy()));
    imageLabel->repaint();
}

void CameraParamDlg::showEvent(QShowEvent* e)
{
    Dialog::showEvent(e);
    emit dialogShown();
}
