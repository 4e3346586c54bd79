#include "widgets/warnbox.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/main.h"
#include "core/maininit.h"
#include "core/mainhooks.h"
#include "core/userwarning.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "widgets/editdatetime.h"
#include "widgets/indexbutton.h"
#include "widgets/kithooks.h"
#include "widgets/modalstack.h"
#include "widgets/textwrap.h"

WarnBox* gpWarnBox = nullptr;
ChooseBox* gpChooseBox = nullptr;
LostCameraWarnBox* gpLostCameraWarnBox = nullptr;
ProductAlarmWarnBox* gpProductAlarmWarnBox = nullptr;

void useWarnBoxForUserWarnings(std::function<void()> beforeEachBox)
{
    setUserWarningHandler([beforeEachBox](const QString& text) {
        if (beforeEachBox)
            beforeEachBox();
        WarnBox box(nullptr);
        box.setText(text);
        box.exec();
    });
    setUserWaitHandler(
        [beforeEachBox](const QString& text, const QString& action, const std::function<bool()>& ready, int everyMs) {
            if (ready())
                return true;
            if (beforeEachBox)
                beforeEachBox();
            WarnBox box(nullptr);
            box.setText(text);
            if (action.isEmpty())
                box.button()->hide();
            else
                box.button()->setText(action);
            bool over = false;
            QTimer ask;
            ask.setInterval(Clock::interval(everyMs));
            QObject::connect(&ask, &QTimer::timeout, &box, [&] {
                if (!ready())
                    return;
                over = true;
                box.reject();
            });
            ask.start();
            box.exec();
            return over;
        });
}

namespace {

QFont boxFont(int pixelSize)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(pixelSize);
    return f;
}

constexpr int kQuestionFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom;

// Air between a message and the sides of the box (its white frame is 5 px).
constexpr int kTextMargin = 10;
// The white frame of a box.
constexpr int kFrame = 5;
// A scroll bar a finger can hold.
constexpr int kScrollBarWidth = 40;

// A box's message in red, 40 px, placed in `area` by `flags`; a line wider
// than the part of the area inside the box is broken (TextWrap).
void drawMessage(QWidget* box, QPainter& p, const QRect& area, int flags, const QString& text)
{
    p.setPen(Qt::red);
    p.setFont(boxFont(40));
    const int width = area.intersected(box->rect()).width() - 2 * kTextMargin;
    p.drawText(area, flags, TextWrap::wrap(text, width, p.fontMetrics()));
}

// The height of the screen a box may take.
int screenHeight()
{
    if (gShowH > 0)
        return gShowH;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 1080;
}

// A message too long for the screen, inside the scroll area that shows it.
class ScrolledMessage : public QWidget
{
public:
    explicit ScrolledMessage(const QString& text) : mText(text) {}

    // As tall as the message broken to width.
    void fitWidth(int width)
    {
        const QFontMetrics fm(boxFont(40));
        const QString lines = TextWrap::wrap(mText, width - 2 * kTextMargin, fm);
        resize(width, fm.boundingRect(QRect(0, 0, width, 0), Qt::AlignHCenter, lines).height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawMessage(this, p, rect(), Qt::AlignHCenter | Qt::AlignTop, mText);
    }

private:
    QString mText;
};

// Where a box shows its message: `extra` pixels taller than its own height,
// the text drawn in `text`, or, when it needs more than the screen, shown
// scrolled in `text`.
struct MessageLayout
{
    int extra = 0;
    QRect text;
    bool scrolls = false;
};

// The layout of a message that a box of its own size draws in `band` by
// `flags`, and whose lines may take `room` of it. A message whose lines
// take no more is drawn where it has always been; a longer one makes the
// box taller by what it needs beside `room` (up to the screen) and is
// drawn there with a margin above and below; one longer than the screen
// scrolls there.
MessageLayout layMessage(const QString& text, const QSize& box, const QRect& band, const QRect& room, int flags)
{
    const QFontMetrics fm(boxFont(40));
    const QString lines = TextWrap::wrap(text, band.width() - 2 * kTextMargin, fm);
    const QRect laid = fm.boundingRect(band, flags, lines);
    MessageLayout m;
    m.text = band;
    if (laid.top() >= room.top() && laid.bottom() <= room.bottom())
        return m; // as it has always been drawn
    const int need = laid.height() + 2 * kTextMargin;
    const int most = std::max(0, screenHeight() - box.height());
    m.extra = std::min(need - room.height(), most);
    if (need - room.height() <= most) {
        m.text = QRect(room.left(), room.top() + kTextMargin, room.width(), laid.height());
    } else {
        // Whole lines: a tap on the scroll bar pages to the next whole line.
        const int height = room.height() + m.extra - 2 * kTextMargin;
        m.scrolls = true;
        m.text = QRect(room.left() + kFrame, room.top() + kTextMargin, room.width() - 2 * kFrame,
                       height - height % fm.lineSpacing());
    }
    return m;
}

// Shows a message laid out to scroll in a scroll area of box, or drops
// the scroll area of an earlier message.
void showMessageScrolled(QWidget* box, std::unique_ptr<QScrollArea>& scroll, const MessageLayout& m,
                         const QString& text)
{
    if (!m.scrolls) {
        scroll.reset();
        return;
    }
    scroll = std::make_unique<QScrollArea>(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:%1px;background:rgb(80,80,80);margin:0px;}"
                       "QScrollBar::handle:vertical{background:white;min-height:80px;}"
                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}")
            .arg(kScrollBarWidth));
    scroll->setGeometry(m.text);
    auto* message = new ScrolledMessage(text);
    message->fitWidth(m.text.width() - kScrollBarWidth);
    scroll->setWidget(message);
    // Both see the box's background.
    message->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->show();
}

} // namespace

// -------------------------------------------------------------------- WarnBox

WarnBox::WarnBox(QWidget* parent) : Dialog(parent)
{
    setFixedSize(kWidth, kHeight);

    mButton = new ColorButton(gaLanStr[121][gLan], this, 3);
    mButton->setFixedSize(220, 100);
    connect(mButton, &QPushButton::clicked, this, &QDialog::accept);

    // The button keeps its place above the bottom when a long message makes
    // the box taller.
    auto* layout = new QVBoxLayout(this);
    layout->setMargin(0);
    layout->addStretch(1);
    layout->addWidget(mButton, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addSpacing(kButtonBottom);

    centreOnParent();
    setText(QString());
}

WarnBox::~WarnBox() = default;

void WarnBox::setText(const QString& text)
{
    mText = text;
    // The upper two thirds of the box; the lines stay clear of the button.
    const QRect band(QPoint(0, 5), QPoint(kWidth - 1, 2 * kHeight / 3 + 4));
    const QRect room(QPoint(0, 5), QPoint(kWidth - 1, kHeight - kButtonBottom - 100 - 1));
    const MessageLayout m = layMessage(text, QSize(kWidth, kHeight), band, room, Qt::AlignCenter);
    mTextRect = m.text;
    showMessageScrolled(this, mScroll, m, text);
    if (height() != kHeight + m.extra) {
        setFixedSize(kWidth, kHeight + m.extra);
        centreOnParent();
    }
    update();
}

void WarnBox::paintEvent(QPaintEvent* e)
{
    Dialog::paintEvent(e);
    if (mScroll)
        return;
    QPainter p(this);
    drawMessage(this, p, mTextRect, Qt::AlignCenter, mText);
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
    waitsForTouch(this);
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
    waitsForTouch(this);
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
    keepWaitingWidgetsOnTop();
    setGeometry(gShowW / 2 - width / 2, gShowH / 2 - height / 2, width, height);
    setFixedSize(width, height);

    mYes = new ColorButton(gaLanStr[122][gLan], this, 3);
    connect(mYes, &QPushButton::clicked, this, &QDialog::accept);
    mNo = new ColorButton(gaLanStr[123][gLan], this, 3);
    connect(mNo, &QPushButton::clicked, this, &QDialog::reject);
    placeButtons();
    setText(QString());

    hide();
    raise();
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowFullscreenButtonHint);
}

ChooseBox::~ChooseBox() = default;

void ChooseBox::placeButtons()
{
    const int top = mH / 2 + 50 + mExtra;
    mYes->setGeometry(QRect(QPoint(mW / 2 - 270, top), QPoint(mW / 2 - 51, top + 99)));
    mNo->setGeometry(QRect(QPoint(mW / 2 + 50, top), QPoint(mW / 2 + 269, top + 99)));
}

void ChooseBox::setText(const QString& text)
{
    mText = text;
    // The question ends just above the buttons, below the white frame.
    const QRect band(QPoint(0, 0), QPoint(mW - 1, mH / 2 - 51));
    const QRect room(QPoint(0, kFrame), band.bottomRight());
    const MessageLayout m = layMessage(text, QSize(mW, mH), band, room, kQuestionFlags);
    mTextRect = m.text;
    showMessageScrolled(this, mScroll, m, text);
    if (m.extra != mExtra) {
        mExtra = m.extra;
        setGeometry(gShowW / 2 - mW / 2, gShowH / 2 - (mH + mExtra) / 2, mW, mH + mExtra);
        setFixedSize(mW, mH + mExtra);
        placeButtons();
    }
    update();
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
    if (!mScroll)
        drawMessage(this, p, mTextRect, kQuestionFlags, mText);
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
