/*
 * Builds a handful of independent widgets that share no state and style themselves with inline
 * style sheets. Their children and layouts are made in the constructors and belong to the widget
 * through Qt's parent ownership. Results leave by signals or by a dialog's result code. The combo
 * box and the address editor also filter the events of their own line edits, and of themselves, to
 * change how focus and keys behave.
 */
#include "widgets/publictools_spare.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

// --------------------------------------------------------- CComp_EditComboBox

CComp_EditComboBox::CComp_EditComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    mEdit = new QLineEdit(this);
    setLineEdit(mEdit);
    // With a styled delegate the list's rows follow the item rules of the style sheet set in
    // resizeEvent().
    setItemDelegate(new QStyledItemDelegate(this));
    // The box filters itself as well as its line edit, so eventFilter() has to tell the two apart
    // by watched.
    installEventFilter(this);
    mEdit->installEventFilter(this);
}

bool CComp_EditComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this && watched != mEdit)
        return QComboBox::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        mEdit->selectAll();
        mEdit->setFocus();
        // A mouse press that brings the focus is handled after this event and would drop the
        // selection by placing the cursor. The zero timer selects the text again once the event
        // loop is back, and is dropped if the line edit is destroyed first.
        QTimer::singleShot(0, mEdit, &QLineEdit::selectAll);
    }
    if (watched == this) {
        // A Return that arrives at the box itself ends here, so QComboBox does not act on it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("\r"))
            return true;
        // The press is reported and still passed on, so the list opens as usual.
        if (event->type() == QEvent::MouseButtonPress)
            emit click();
    }
    return QComboBox::eventFilter(watched, event);
}

void CComp_EditComboBox::resizeEvent(QResizeEvent* event)
{
    // Keeps the arrow area square and a little smaller than the box: a height of 34 gives 30 px,
    // put in for every %1. The sheet is set anew on each resize and replaces one set from outside.
    const int s = height() - 4;
    setStyleSheet(QStringLiteral("QComboBox{background:#FFFFFF;border:1px solid #DCE4EC;border-radius:3px;}"
                                 "QComboBox:hover{border:1px solid #3498DB;}"
                                 "QComboBox::drop-down{width:%1px;height:%1px;border:none;}"
                                 "QComboBox::down-arrow{image:url(:/go-down.png);width:%1px;height:%1px;}"
                                 "QComboBox::down-arrow:on{image:url(:/go-up.png);}"
                                 "QComboBox QAbstractItemView{background:#FFFFFF;border:1px solid #DCE4EC;}"
                                 "QComboBox QAbstractItemView::item:selected{background:#3498DB;color:#FFFFFF;}")
                      .arg(s));
    QComboBox::resizeEvent(event);
}

// ------------------------------------------------------------ CComp_LabStatus

CComp_LabStatus::CComp_LabStatus(QWidget* parent) : QLabel(parent)
{
    setFixedSize(35, 35);
    setScaledContents(true);
    mMovie = new QMovie(QStringLiteral(":/wait.gif"), QByteArray(), this);
    mRight = QPixmap(QStringLiteral(":/right.png"));
    mError = QPixmap(QStringLiteral(":/error.png"));
    // Comes last because it starts the movie, which must exist by then.
    setStatus(STATUS_BUSY);
}

// Swaps the picture and also shows the lamp, so setting a status reveals a hidden one.
void CComp_LabStatus::setStatus(int s)
{
    switch (s) {
    case STATUS_BUSY:
        setMovie(mMovie);
        mMovie->start();
        break;
    case STATUS_ERROR:
        // Stopped first, so that the animation does not go on running behind a still picture.
        mMovie->stop();
        setPixmap(mError);
        break;
    case STATUS_OK:
        mMovie->stop();
        setPixmap(mRight);
        break;
    default:
        // An unlisted value leaves the picture as it is but is stored below, so status() returns
        // it.
        break;
    }
    mStatus = s;
    show();
}

// ---------------------------------------------------------------- MulCheckbox

MulCheckbox::MulCheckbox(QWidget* parent) : QComboBox(parent)
{
    mList = new QListWidget(parent);
    // The combo box takes the list's own model before it takes the list as its view, so the two
    // already agree: a QListWidget does not accept another model.
    setModel(mList->model());
    setView(mList);
    setItemDelegate(new QStyledItemDelegate(this));
}

// Each row is an empty list item covered by a real check box. The item must be in the list before
// setItemWidget() is called, which then makes the list the owner of the box. The text lives in the
// check box alone, not in the combo box's model.
void MulCheckbox::addChkItem(const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(mList);
    auto* box = new QCheckBox(text);
    box->setFixedWidth(200);
    box->setChecked(checked);
    mList->setItemWidget(item, box);
}

// ------------------------------------------------------- CComp_ProgressDialog

CComp_ProgressDialog::CComp_ProgressDialog(QWidget* parent)
    : QProgressDialog(tr("please wait..."), tr("cancel"), 0, 100, parent)
{
    // The flags replace the dialog type, so with a parent the widget is placed inside it, and
    // without one it is a frameless window.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    // Drops the wait of several seconds that QProgressDialog otherwise makes before it appears.
    setMinimumDuration(0);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "QProgressDialog{background-color:#606060;border:2px solid orange;}"
        "QProgressBar{background:#FFFFFF;border-radius:5px;text-align:center;}"
        "QProgressBar::chunk{background-color:#3498DB;border-radius:5px;}"
        "QLabel{color:white;font-size:20px;}"
        "QPushButton{background-color:#E91E63;color:white;border:none;border-radius:5px;padding:5px 15px;}"
        "QPushButton:hover{background-color:#FFC107;}"));
}

// ----------------------------------------------------------- CComp_MoreDialog

CComp_MoreDialog::CComp_MoreDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    // The same width as the buttons made in addBtn(), which fill the dialog from edge to edge.
    setFixedWidth(500);
    setStyleSheet(QStringLiteral("background-color:gray;"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    mTitle = new QLabel(title, this);
    mTitle->setFixedHeight(60);
    mTitle->setStyleSheet(
        QStringLiteral("color:white;background-color:rgb(80,80,80);font-size:32px;padding: 5px, 0px, 0px, 0px;"));
    column->addWidget(mTitle);
    mMessage = new QLabel(this);
    mMessage->setFixedHeight(150);
    mMessage->setAlignment(Qt::AlignCenter);
    mMessage->setStyleSheet(QStringLiteral("color:white;font-size:25px;"));
    column->addWidget(mMessage);
    // A layout of its own keeps buttons added later below the message, in the order of the
    // addBtn() calls.
    mButtons = new QVBoxLayout;
    mButtons->setSpacing(2);
    column->addLayout(mButtons);
}

void CComp_MoreDialog::addBtn(const QString& text)
{
    auto* b = new QPushButton(text, this);
    b->setFixedSize(500, 40);
    b->setStyleSheet(QStringLiteral("QPushButton{color:white;background-color:#3498DB;text-align:left;padding-left:"
                                    "15px;border:none;}QPushButton:hover{background-color:#FFC107;color:#3498DB;}"));
    // Each new button asks for the focus, so the one added last has it when the dialog opens.
    b->setFocus();
    // The text goes out before accept(), so directly connected receivers run while the dialog is
    // still open. Every button ends with the same result code, and the signal alone tells which
    // one was pressed.
    connect(b, &QPushButton::clicked, this, [this, b]() {
        emit sigClick(b->text());
        accept();
    });
    mButtons->addWidget(b);
}

// ----------------------------------------------------------- CComp_SimpMsgBox

CComp_SimpMsgBox::CComp_SimpMsgBox(const QString& text, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(110,110,110);}"
                                 "QLabel{color:black;background-color:white;}"
                                 "QPushButton{background-color:white;color:black;border:none;min-height:40px;}"
                                 "QPushButton:hover{background-color:#FFC107;}"));

    // Made without a parent; setWidget() below hands it to the scroll area.
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("simsun"));
    f.setPointSize(15);
    label->setFont(f);
    label->setMinimumSize(400, 200);
    label->setMaximumWidth(800);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(label);
    // The label follows the width of the scroll area and wraps there, so long text grows downwards
    // and needs only the vertical bar.
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(400, 200);
    scroll->setMaximumSize(800, 800);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* column = new QVBoxLayout(this);
    // The 40 px left free at the top hold the close button, which is placed by hand outside the
    // layout.
    column->setContentsMargins(0, 40, 0, 0);
    column->addWidget(scroll);
    column->addLayout(buttons);

    auto* close = new QPushButton(this);
    close->setIcon(QIcon(QStringLiteral(":/fork.png")));
    close->setGeometry(360, 0, 40, 40);
    // The code -1 keeps closing apart from Cancel, which gives 0, and OK, which gives 1.
    connect(close, &QPushButton::clicked, this, [this]() { done(-1); });
}

// ------------------------------------------------------------- IPAddressEdite

IPAddressEdite::IPAddressEdite(QWidget* parent) : QWidget(parent)
{
    // One validator serves all four fields and belongs to the widget.
    auto* validator = new QIntValidator(0, 255, this);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        mFields[i] = new QLineEdit(this);
        mFields[i]->setAlignment(Qt::AlignCenter);
        mFields[i]->setMaxLength(3);
        mFields[i]->setValidator(validator);
        mFields[i]->installEventFilter(this);
        connect(mFields[i], &QLineEdit::textChanged, this, [this]() { emit sigChangeStr(getAddress()); });
        row->addWidget(mFields[i]);
        if (i < 3) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setFixedWidth(20);
            dot->setStyleSheet(QStringLiteral("color:white;font-size:38px;"));
            row->addWidget(dot);
        }
    }
    installEventFilter(this);
}

QString IPAddressEdite::getAddress() const
{
    QStringList parts;
    for (const QLineEdit* f : mFields)
        parts << f->text();
    QString address = parts.join(QLatin1Char('.'));
    address.replace(QStringLiteral("..."), QStringLiteral("0.0.0.0"));
    return address;
}

void IPAddressEdite::setAddress(const QString& address)
{
    // Empty parts are dropped before counting, so "10.0.0.1." still has four parts and is taken,
    // while "10..0.1" has three and sets every field to "0".
    const QStringList parts = address.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (int i = 0; i < 4; ++i)
        mFields[i]->setText(parts.size() == 4 ? parts.at(i) : QStringLiteral("0"));
}

void IPAddressEdite::setReadOnly(bool readOnly)
{
    for (QLineEdit* f : mFields)
        f->setReadOnly(readOnly);
}

bool IPAddressEdite::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Period) {
        // A Tab sent to the editor makes Qt move the focus on to the next widget in the tab order.
        // The period itself is not held back: it goes on to the field, where the validator decides
        // about it.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(this, &tab);
    }
    return QWidget::eventFilter(watched, event);
}
