#include "widgets/warnbox.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/main.h"
#include "core/maininit.h"
#include "core/mainhooks.h"
#include "core/userwarning.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "widgets/editdatetime.h"
#include "widgets/indexbutton.h"
#include "widgets/kithooks.h"
#include "widgets/textwrap.h"

WarnBox* gpWarnBox = nullptr;
ChooseBox* gpChooseBox = nullptr;
LostCameraWarnBox* gpLostCameraWarnBox = nullptr;
ProductAlarmWarnBox* gpProductAlarmWarnBox = nullptr;

void useWarnBoxForUserWarnings()
{
    setUserWarningHandler([](const QString& text) {
        WarnBox box(nullptr);
        box.setText(text);
        box.exec();
    });
}

namespace {

QFont boxFont(int pixelSize)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(pixelSize);
    return f;
}

// Air between a message and the sides of the box (its white frame is 5 px).
constexpr int kTextMargin = 10;

// A box's message in red, 40 px, placed in `area` by `flags`; a line wider
// than the part of the area inside the box is broken at spaces.
void drawMessage(QWidget* box, QPainter& p, const QRect& area, int flags, const QString& text)
{
    p.setPen(Qt::red);
    p.setFont(boxFont(40));
    const int width = area.intersected(box->rect()).width() - 2 * kTextMargin;
    p.drawText(area, flags, TextWrap::atSpaces(text, width, p.fontMetrics()));
}

} // namespace

// -------------------------------------------------------------------- WarnBox

WarnBox::WarnBox(QWidget* parent) : Dialog(parent)
{
    setFixedSize(750, 370);

    mButton = new ColorButton(gaLanStr[121][gLan], this, 3);
    mButton->setFixedSize(220, 100);
    connect(mButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setMargin(0);
    layout->addStretch(20);
    layout->addWidget(mButton, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addStretch(3);

    QSize area;
    if (parent) {
        area = parent->size();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry().size();
    }
    move((area.width() - 750) / 2, (area.height() - 370) / 2);
}

void WarnBox::setText(const QString& text)
{
    mText = text;
}

void WarnBox::paintEvent(QPaintEvent* e)
{
    Dialog::paintEvent(e);
    QPainter p(this);
    drawMessage(this, p, QRect(QPoint(0, 5), QPoint(width() - 1, 2 * height() / 3 + 4)), Qt::AlignCenter, mText);
}

void WarnBox::showEvent(QShowEvent* e)
{
    // Plain dialog handling: the box keeps the place it was given.
    QDialog::showEvent(e);
    if (gpKitHooks)
        gpKitHooks->wakeScreen();
}

void WarnBox::hideEvent(QHideEvent* e)
{
    // A message over an edit page must not end the typing there.
    QWidget::hideEvent(e);
}

// -------------------------------------------------------- ProductAlarmWarnBox

ProductAlarmWarnBox::ProductAlarmWarnBox(QWidget* parent) : WarnBox(parent)
{
    setText(tr("生产已达设定次数，请确认后复位"));
}

void ProductAlarmWarnBox::accept()
{
    if (gpKitHooks)
        gpKitHooks->clearProductAlarm();
    QDialog::accept();
}

// ---------------------------------------------------------- LostCameraWarnBox

LostCameraWarnBox::LostCameraWarnBox(QWidget* parent) : WarnBox(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    mButton->setText(gaLanStr[209][gLan]);
    setText(gaLanStr[657][gLan]);
}

void LostCameraWarnBox::accept()
{
    if (gpMainHooks)
        gpMainHooks->InsertRecord(QStringLiteral("因丢失相机手动关闭电源"), QStringLiteral("operate"));
    if (gpKitHooks)
        gpKitHooks->stopWatchdog();
    if (gpMainHooks)
        gpMainHooks->FLushAll();
    Clock::sleepMs(1000);
    // If the machine does not go down the box closes and the program goes on.
    CommandRunner::instance().system(QStringLiteral("init 0"));
    QDialog::accept();
}

void LostCameraWarnBox::hideEvent(QHideEvent*)
{
}

// ------------------------------------------------------------------ ChooseBox

ChooseBox::ChooseBox(QWidget* parent, int width, int height) : QDialog(parent), mW(width), mH(height)
{
    setGeometry(gShowW / 2 - width / 2, gShowH / 2 - height / 2, width, height);
    setFixedSize(width, height);

    mYes = new ColorButton(gaLanStr[122][gLan], this, 3);
    mYes->setGeometry(QRect(QPoint(width / 2 - 270, height / 2 + 50), QPoint(width / 2 - 51, height / 2 + 149)));
    connect(mYes, &QPushButton::clicked, this, &QDialog::accept);

    mNo = new ColorButton(gaLanStr[123][gLan], this, 3);
    mNo->setGeometry(QRect(QPoint(width / 2 + 50, height / 2 + 50), QPoint(width / 2 + 269, height / 2 + 149)));
    connect(mNo, &QPushButton::clicked, this, &QDialog::reject);

    hide();
    raise();
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowFullscreenButtonHint);
}

void ChooseBox::setText(const QString& text)
{
    mText = text;
}

void ChooseBox::paintFrame(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 5));
    p.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
}

void ChooseBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (gpPixmapBG)
        p.drawPixmap(rect(), *gpPixmapBG);
    drawMessage(this, p, QRect(QPoint(0, 0), QPoint(mW - 1, mH / 2 - 51)),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom, mText);
    paintFrame(p);
}

// ----------------------------------------------------------- ModifyTimeWidget

ModifyTimeWidget::ModifyTimeWidget(QWidget* parent) : ChooseBox(parent, 750, 370)
{
    mEditor = new EditDateTime(QString(), this);
    mEditor->setGeometry(0, 50, 280, 60);
    mYes->setText(gaLanStr[121][gLan]);
    mNo->setText(gaLanStr[124][gLan]);
}

void ModifyTimeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (gpPixmapBG)
        p.drawPixmap(rect(), *gpPixmapBG);
}

// -------------------------------------------------------- ChooseCaliNumWidget

ChooseCaliNumWidget::ChooseCaliNumWidget(QWidget* parent) : ChooseBox(parent, 750, 370)
{
    mCombo = new ComboBox(this);
    mCombo->setFont(boxFont(33));
    mCombo->setGeometry((mW - 200) / 2, mH / 4 + 30, 200, 50);
    mCombo->setFixedSize(200, 50);
    mCombo->setItemHeight(50);
    mCombo->addItems({QStringLiteral(" 4 "), QStringLiteral(" 9 "), QStringLiteral(" 25 ")});
}

void ChooseCaliNumWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (gpPixmapBG)
        p.drawPixmap(rect(), *gpPixmapBG);
    drawMessage(this, p, QRect(QPoint(50, 50), QPoint(width() + 49, 99)), Qt::AlignCenter, mText);
    paintFrame(p);
}
