/*
 * Shows start-up progress while the GUI thread is busy, by repainting and processing events inside
 * each step. startupStep logs a step and passes it to the splash in g_splashframe, if there is
 * one. The larger splash holds its bar and text in a panel that it deletes at the end, while the
 * smaller one keeps its bar and pauses after each step. Both remember the value shown in mValue,
 * from which the next step starts.
 */
#include "widgets/splashframe.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/clock.h"

SplashFrame* g_splashframe = nullptr;

void startupStep(int percent, const QString& text)
{
    // Logged before the null test, so steps without a splash are recorded too.
    qInfo().noquote() << "start-up step" << percent << text;
    if (g_splashframe)
        g_splashframe->flushstep(percent, text);
}

// ---------------------------------------------------------------- SplashFrame

SplashFrame::SplashFrame() : QSplashScreen(QPixmap())
{
    setObjectName(QStringLiteral("splashframe"));

    auto* panel = new QDialog(nullptr);
    panel->setObjectName(QStringLiteral("progressdialog"));
    panel->setFixedSize(1920, 1080);
    panel->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    mPanel = panel;

    // The null pixmap gives the splash no size of its own.
    setGeometry(0, 0, 1920, 1080);

    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("loadlabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(600);
    label->setText(QStringLiteral("程序加载中.."));

    mBar = new QProgressBar;
    mBar->setObjectName(QStringLiteral("progressbar"));
    mBar->setFixedSize(500, 50);
    mBar->setValue(0);

    auto* panelLayout = new QVBoxLayout;
    panelLayout->addStretch(1);
    panelLayout->setSpacing(10);
    panelLayout->setMargin(0);
    panelLayout->addWidget(mBar, 0, Qt::AlignCenter);
    panelLayout->addWidget(label, 1, Qt::AlignTop | Qt::AlignHCenter);
    panelLayout->addStretch(0);
    panel->setLayout(panelLayout);

    auto* layout = new QVBoxLayout;
    layout->setMargin(2);
    layout->addWidget(panel, 0, Qt::AlignCenter);
    // Setting a layout reparents its widgets: the bar and label already belong to the panel, and
    // the panel now becomes a child of the splash, which owns it.
    setLayout(layout);

    setStyleSheet(getStyle());
    // Changing window flags hides a widget, so show() has to follow.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    show();
    QApplication::processEvents();
}

// The # selectors match the object names given in the constructor; renaming an object there drops
// its style.
QString SplashFrame::getStyle()
{
    return QStringLiteral(
               "QProgressBar#progressbar{font-size:30px;text-align: center;background-color: gray;"
               "border-radius: 15px; color: white;}"
               "QProgressBar::chunk:enabled#progressbar{border-radius: 4px; background: #3498DB;margin: 6px;}") +
           QStringLiteral("QDialog#progressdialog{border-image: url(./images/background.png);border-width: 1px;}") +
           QStringLiteral("QLabel{color: #FFFFFF;font-size: 26px;}");
}

void SplashFrame::flushstep(int percent, QString text)
{
    if (!text.isEmpty()) {
        // The search descends through the panel and finds nothing once the panel is deleted.
        if (auto* label = findChild<QLabel*>(QStringLiteral("loadlabel"))) {
            label->setText(text);
            label->repaint();
        }
    }
    // Steps of 40, 30 and 250 show 40, 40 and 100.
    mValue = qMax(mValue, qBound(0, percent, 100));
    if (mBar) {
        mBar->setValue(mValue);
        mBar->repaint();
    }
    // A click hides a QSplashScreen, so each step shows it again.
    show();
    QApplication::processEvents();
    // Runs after the events are processed, so the full bar is painted before it goes. The null
    // test lets further steps of 100 pass without a second delete.
    if (percent >= 100 && mPanel) {
        // The bar and the label are the panel's children and go with it.
        mPanel->close();
        delete mPanel;
        mPanel = nullptr;
        mBar = nullptr;
    }
}

// ------------------------------------------------------------ SplashFrameInit

SplashFrameInit::SplashFrameInit() : QSplashScreen(QPixmap())
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    mBar = new QProgressBar(this);
    mBar->setFixedSize(300, 30);
    mBar->setRange(0, 100);
    mBar->setValue(0);
    mBar->setStyleSheet(
        QStringLiteral("QProgressBar{font-size:15px;text-align: center;background-color: white;}"
                       "QProgressBar::chunk:enabled {border-radius: 2px; background: #3498DB;}"
                       "QLabel{font-size:20px;color:white;}"
                       "QPushButton{outline:0px;border:none;font-size:15px;height:40px;width:80px;color:white;"
                       "background-color:#E91E63;}QPushButton:hover{background-color:#FFC107;}"
                       "QPushButton:!hover{background-color:#E91E63;}"));
    layout->addWidget(mBar);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    // Set before show(), which creates the native window.
    setAttribute(Qt::WA_TranslucentBackground);
    show();
    QApplication::processEvents();
}

void SplashFrameInit::flush()
{
    show();
    QApplication::processEvents();
    // Blocks the calling thread, so ten steps take at least about a second.
    Clock::sleepMs(100);
}

void SplashFrameInit::flushstep(int percent)
{
    mValue = qMax(mValue, qBound(0, percent, 100));
    mBar->setValue(mValue);
    mBar->repaint();
    flush();
}

void SplashFrameInit::flushstep_plus(int delta)
{
    // Counts from the value last shown, whichever method set it: flushstep(60) and then 10 gives
    // 70, and 95 plus 10 stops at 100.
    mValue = qMin(mValue + delta, 100);
    mBar->setValue(mValue);
    mBar->repaint();
    flush();
}
