/*
 * Builds the titled frame that settings dialogs derive from, and a wait box that runs one job off
 * the GUI thread. The frame's constructor lays out bar and content area once; afterwards the OK
 * press runs through the virtual acceptDialog(), while the mouse handlers share the recorded press
 * point. The wait box starts its job while being constructed, gets the end of the job back as a
 * queued finish(), and blocks in its destructor until the worker has let go of the object.
 */
#include "widgets/dialogframe.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/clock.h"
#include "widgets/modalstack.h"

// ---------------------------------------------------------- CComp_DialogFrame

CComp_DialogFrame::CComp_DialogFrame(const QString& title, QWidget* parent) : QDialog(parent)
{
    qInfo() << "open dialog:" << title;
    keepWaitingWidgetsOnTop();

    auto* titleBar = new QWidget(this);
    titleBar->setFixedHeight(60);
    // Without a selector these declarations also reach the children of the bar, so the title and
    // widgets added later inherit them unless they carry a sheet of their own, as mOk does.
    titleBar->setStyleSheet(QStringLiteral("color:white;background-color:rgb(80,80,80);font-size:32px"));

    titleLabel = new QLabel(titleBar);
    titleLabel->setFixedHeight(60);
    titleLabel->setText(title);

    mOk = new QPushButton(QStringLiteral("确定"), this);
    mOk->setFixedSize(100, 50);
    mOk->setStyleSheet(QStringLiteral("outline:0px;border:none;font-size:32px;color:white;background-color:#8BC34A;"));
    // Bound to pressed, so the dialog reacts at touch-down, and through a pointer to a virtual
    // member, so an override in a subclass is what runs.
    connect(mOk, &QPushButton::pressed, this, &CComp_DialogFrame::acceptDialog);

    titleLayout = new QHBoxLayout;
    titleLayout->addWidget(titleLabel);
    titleLayout->addStretch();
    titleLayout->addWidget(mOk);
    titleLayout->setContentsMargins(8, 0, 8, 0);
    // Installing the layout moves mOk, created as a child of the frame, under titleBar.
    titleBar->setLayout(titleLayout);

    contentWidget = new QWidget(this);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(titleBar);
    outer->addWidget(contentWidget);
    outer->setMargin(0);
    outer->setSpacing(5);
    outer->setContentsMargins(0, 0, 0, 5);

    setMinimumSize(1000, 800);
    // Qt::Dialog keeps a frame with a parent a window of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
}

void CComp_DialogFrame::setTitleText(const QString& text)
{
    titleLabel->setText(text);
    update();
}

// The last layout item is OK, so count() - 1 is its index: with label, stretch and OK the first
// widget goes in at 2, the next at 3. Added widgets thus stand right of the stretch, in the order
// of the calls.
void CComp_DialogFrame::addTitleWgt(QWidget* widget)
{
    titleLayout->insertWidget(titleLayout->count() - 1, widget);
}

// An override can check the input first and keep the dialog open by not calling accept().
void CComp_DialogFrame::acceptDialog()
{
    accept();
}

void CComp_DialogFrame::mousePressEvent(QMouseEvent* e)
{
    mPressed = true;
    mPressGlobalX = qRound(e->screenPos().x());
    mPressGlobalY = qRound(e->screenPos().y());
    mPressX = qRound(e->localPos().x());
    mPressY = qRound(e->localPos().y());
    QDialog::mousePressEvent(e);
}

void CComp_DialogFrame::mouseReleaseEvent(QMouseEvent* e)
{
    mPressed = false;
    QDialog::mouseReleaseEvent(e);
}

// Does nothing but pass the event on unless mMovable is set. The new corner is the screen position
// minus the press point inside the dialog: pressed at (200, 30) and dragged to screen (700, 400),
// the dialog moves to (500, 370).
void CComp_DialogFrame::mouseMoveEvent(QMouseEvent* e)
{
    if (mMovable && mPressed) {
        // Keep the touched point of the dialog under the finger.
        move(qRound(e->screenPos().x()) - mPressX, qRound(e->screenPos().y()) - mPressY);
    }
    QDialog::mouseMoveEvent(e);
}

// The two-string arg() fills both places in one pass and extra is joined afterwards, so a percent
// sign in either is not taken for a place marker.
void CComp_DialogFrame::setStylePushButton(QPushButton* button, const QString& color, int size, const QString& extra)
{
    button->setStyleSheet(QStringLiteral("QPushButton{outline:0px;border:none;font-size:%2px;color:white;"
                                         "background-color:%1;}QPushButton:pressed{color:#ffffff;background:#f1c232;}")
                              .arg(color, QString::number(size)) +
                          extra);
}

void CComp_DialogFrame::setStyleLineEdit(QLineEdit* edit, const QString& extra)
{
    edit->setStyleSheet(QStringLiteral("QLineEdit{color:white;font-size:20px;border: 1px solid #959595;height:32px;}"
                                       "QLineEdit:!focus{border: 1px solid #959595;background:transparent;color:white;}"
                                       "QLineEdit:focus{background:white;color:black;}") +
                        extra);
}

// The box takes ownership of the delegate and deletes its previous one, so each box needs its own
// instance. The ::item rules depend on a styled delegate to be drawn.
void CComp_DialogFrame::setStyleCombobox(QComboBox* box, QStyledItemDelegate* delegate, const QString& extra)
{
    box->setItemDelegate(delegate);
    box->setStyleSheet(
        QStringLiteral("QComboBox {color:white;font-size:22px;height:40px;border:1px solid #BDBDBD;"
                       "background-color:#607D8B;combobox-popup:0;}"
                       "QComboBox::drop-down{width:40px;height:40px;border-style:none;}"
                       "QComboBox::down-arrow{width:30px;height:30px;image:url(:/img/Resources/RightTriangle.png);}"
                       "QComboBox::down-arrow:open{image: url(:/img/Resources/DownTriangle.png);}"
                       "QComboBox QAbstractItemView::item {outline:0px;color:black;min-height:45px;height:40px;"
                       "background-color:white;}"
                       "QComboBox QAbstractItemView::item:focus {color:white;min-height:50px;height:40px;"
                       "background-color:#607D8B;}") +
        extra);
}

// Replaces any sheet the widget had and reaches all its descendants, so it belongs on the
// outermost container. Paths starting with ":/" come from compiled-in resources, those with "./"
// from the working directory.
void CComp_DialogFrame::setDefaultWgt(QWidget* widget, const QString& extra)
{
    widget->setStyleSheet(
        QStringLiteral(
            "QDialog{background-color:rgb(110,110,110);outline:0px;border:none;}"
            "QTabWidget::pane{border: 1px solid #BDBDBD;background-color:#616161;}"
            "QTabWidget::tab-bar{alignment:left;top:1px;}"
            "QTabBar::tab{color:white;border: 1px solid #BDBDBD;padding-left: 10px;padding-right: 10px;}"
            "QTabBar::tab:selected{height:50px;width:110px;color:white;font-size:26px;background-color:#616161;"
            "border: 1px solid #BDBDBD;border-bottom: 1px solid #616161;}"
            "QTabBar::tab:!selected{height:40px;width:110px;font-size:22px;top:10px;"
            "background-color: rgb(110, 110, 110);}"
            "QPushButton{outline:0px;border:none;font-size:32px;color:white;background-color:#00BCD4;}"
            "QLabel{color:white;font-size:26px;}"
            "QRadioButton,QCheckBox{color:white;font-size:26px;}"
            "QRadioButton::indicator{width:32px;height:32px;}"
            "QCheckBox::indicator{width:32px;height:32px;}"
            "QRadioButton::indicator::unchecked {image: url(:/img/Resources/RadioBox1.png);}"
            "QRadioButton::indicator::checked {image: url(:/img/Resources/RadioBox2.png);}"
            "QCheckBox::indicator::unchecked {image: url(./images/CheckBox1.png);}"
            "QCheckBox::indicator::checked {image: url(./images/CheckBox2.png);}"
            "QListWidget{font-size:22px;color:white;background-color:#616161;alternate-background-color:#757575;"
            "border:1px solid #BDBDBD;}"
            "QScrollArea{background-color:rgb(80,80,80);}"
            "QLineEdit{color:white;font-size:20px;padding:0px 5px 0px 5px;border: 1px solid #959595;height:32px;}"
            "QLineEdit:!focus{border: 1px solid #959595;background:transparent;color:white;}"
            "QLineEdit:focus{background:white;color:black;}") +
        extra);
}

// -------------------------------------------------------------- CComp_DiaWait

CComp_DiaWait::CComp_DiaWait(std::function<void()> job, QWidget* parent) : QDialog(parent), mJob(std::move(job))
{
    // A moved-from std::function has an unspecified state; from here on mJob is the one to use.
    job = nullptr;
    setFixedSize(64, 64);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral("./images/wait.png")));
    auto* layout = new QHBoxLayout(this);
    layout->setMargin(0);
    layout->addWidget(picture);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    if (!mJob) {
        // Nothing to wait for: close as soon as the modal loop runs.
        qWarning() << "wait box started without a job";
        // Queued because accept() called here would run before exec() starts its loop and so could
        // not end it.
        QMetaObject::invokeMethod(this, "finish", Qt::QueuedConnection);
        return;
    }
    // The job runs on a pool thread and must not touch widgets. The lambda uses this, so the box
    // has to outlive it.
    mFuture = QtConcurrent::run(QThreadPool::globalInstance(), [this]() {
        Clock::sleepMs(100);
        mJob();
        QMetaObject::invokeMethod(this, "finish", Qt::QueuedConnection);
    });
}

CComp_DiaWait::~CComp_DiaWait()
{
    // Runs before mJob is destroyed, which the worker may still be calling. Without a job the
    // future is a default one, which counts as finished, and this returns at once.
    mFuture.waitForFinished();
}

// Called by its name as a string, so it must stay a slot or invokable; a rename would fail at run
// time, not when building.
void CComp_DiaWait::finish()
{
    accept();
}
