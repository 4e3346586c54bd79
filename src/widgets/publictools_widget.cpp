/*
 * Writes Qt style sheets for common controls and provides two composite widgets. Each styling
 * helper has a version that takes colours as strings and one that takes a C_Color; for buttons,
 * line edits and sliders the latter looks up a preset row and calls the former. CheckBoxGroup is
 * built from a JSON description and keeps a master box and its children in step through two slots
 * that block the master's signals while they work. TextShowWidget is a fixed-size text panel that
 * hides itself when closed.
 */
#include "widgets/publictools_widget.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBrowser>

#include "widgets/indexbutton.h"

namespace {

// One colour scheme, as style sheet colour strings. The rows below are filled by position, so the
// order of these fields must match theirs.
struct Preset
{
    const char* btnBg;
    const char* btnText;
    const char* hoverBg;
    const char* hoverText;
    const char* pressedBg;
    const char* pressedText;
    const char* focusBorder;
    const char* slider;
};

// The row number is the numeric value of C_Color, so rows and enum values must keep the same
// order. Only the first row has different colours for the focus border and the slider.
const Preset kPresets[4] = {
    {"#323232", "#FFFFFF", "#323232", "#FFFFFF", "#C8934A", "#FFFFFF", "#34495E", "#191532"},
    {"#1ABC9C", "#E6F8F5", "#2EE1C1", "#FFFFFF", "#16A086", "#A7EEE6", "#1ABC9C", "#1ABC9C"},
    {"#3498DB", "#FFFFFF", "#5DACE4", "#E5FEFF", "#2483C7", "#A0DAFB", "#3498DB", "#3498DB"},
    {"#E74C3C", "#FFFFFF", "#EC7064", "#FFF5E7", "#DC2D1A", "#F5A996", "#E74C3C", "#E74C3C"},
};

// Gives null for a value outside 0 to 3; the callers then leave the widget untouched.
const Preset* presetOf(C_Color color)
{
    const int i = int(color);
    return (i >= 0 && i < 4) ? &kPresets[i] : nullptr;
}

} // namespace

// ----------------------------------------------------------------- C_Type_COM

C_Type_COM::C_Type_COM(QWidget* parent) : QWidget(parent)
{
}

void C_Type_COM::setBtnQss(QPushButton* button, const QString& normalBg, const QString& normalText,
                           const QString& hoverBg, const QString& hoverText, const QString& pressedBg,
                           const QString& pressedText)
{
    // Styling a button also stops it from taking the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    QStringList qss;
    qss << QStringLiteral("QPushButton{border-style:none;padding:3px;border-radius:5px;color:%1;background:%2;}")
               .arg(normalText)
               .arg(normalBg);
    qss << QStringLiteral("QPushButton:hover{color:%1;background:%2;}").arg(hoverText).arg(hoverBg);
    // A pressed button is usually hovered too, and of two equally specific rules the later one
    // wins, so this one must follow the hover rule.
    qss << QStringLiteral("QPushButton:pressed{color:%1;background:%2;}").arg(pressedText).arg(pressedBg);
    button->setStyleSheet(qss.join(QString()));
}

void C_Type_COM::setBtnQss(QPushButton* button, C_Color color)
{
    if (const Preset* p = presetOf(color))
        setBtnQss(button, QLatin1String(p->btnBg), QLatin1String(p->btnText), QLatin1String(p->hoverBg),
                  QLatin1String(p->hoverText), QLatin1String(p->pressedBg), QLatin1String(p->pressedText));
}

void C_Type_COM::setTxtQss(QLineEdit* edit, const QString& border, const QString& focusBorder)
{
    // Both borders are 2 px wide, so the text does not shift when the field gains the focus.
    edit->setStyleSheet(
        QStringLiteral("QLineEdit{border-style:none;padding:1px;border-radius:5px;border:2px solid %1;}").arg(border) +
        QStringLiteral("QLineEdit:focus{border:2px solid %1;}").arg(focusBorder));
}

void C_Type_COM::setTxtQss(QLineEdit* edit, C_Color color)
{
    // A preset chooses the focus colour only; the border at rest is the same for all of them.
    if (const Preset* p = presetOf(color))
        setTxtQss(edit, QStringLiteral("#DCE4EC"), QLatin1String(p->focusBorder));
}

void C_Type_COM::setBarQss(QProgressBar* bar, const QString& background, const QString& chunk)
{
    // Each arg() fills every place of the lowest number left: the background goes in for both %1,
    // then 8 for the height and 8 for the radius.
    bar->setStyleSheet(QStringLiteral("QProgressBar{font:9pt;height:%2px;background:%1;border-radius:%3px;text-align:"
                                      "center;border:1px solid %1;}")
                           .arg(background)
                           .arg(8)
                           .arg(8) +
                       QStringLiteral("QProgressBar:chunk{border-radius:%2px;background-color:%1;}").arg(chunk).arg(8));
}

void C_Type_COM::setBarQss(QProgressBar*, C_Color)
{
}

// Builds the sheet from rules for the groove, the filled part and the handle, and replaces any
// sheet the slider had.
void C_Type_COM::setSliderQss(QSlider* slider, const QString& groove, const QString& subPage, const QString& handle)
{
    QStringList qss;
    qss << QStringLiteral("QSlider::groove:horizontal,QSlider::add-page:horizontal{height:%2px;border-radius:%3px;"
                          "background:%1;}")
               .arg(groove)
               .arg(14)
               .arg(4);
    qss << QStringLiteral("QSlider::sub-page:horizontal{height:%2px;border-radius:%3px;background:%1;}")
               .arg(subPage)
               .arg(14)
               .arg(4);
    // The negative margins let the handle stand out 3 px above and below the 14 px groove, which
    // makes it 20 px high.
    qss << QStringLiteral("QSlider::handle:horizontal{width:%2px;margin-top:-%3px;margin-bottom:-%3px;border-radius:%"
                          "4px;background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 "
                          "#FFFFFF,stop:0.8 %1);}")
               .arg(handle)
               .arg(16)
               .arg(3)
               .arg(6);
    qss << QStringLiteral("QSlider {background:rgb(170,170,170);margin:5px;padding:2px;height:10px;border-radius:4px}");
    // Rules with the same selector add up and the later one wins, so the filled part gets its
    // background from this gradient and its height and radius from the rule above.
    qss << QStringLiteral("QSlider::sub-page:horizontal{background:qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
                          "stop:1 rgba(50,50,50, 255), stop:0 blue)}");
    slider->setStyleSheet(qss.join(QString()));
}

void C_Type_COM::setSliderQss(QSlider* slider, C_Color color)
{
    // The filled part and the handle get the same preset colour, over a fixed groove colour.
    if (const Preset* p = presetOf(color))
        setSliderQss(slider, QStringLiteral("#FFFBF0"), QLatin1String(p->slider), QLatin1String(p->slider));
}

// Returns the sheet for the caller to apply. The arrow buttons of the vertical scroll bar get no
// height, and the handle stays at least 80 px long however much there is to scroll.
QString C_Type_COM::getSlider()
{
    return QStringLiteral(
        "QWidget{background-color:rgb(110,110,110);border:0px;}QScrollBar:vertical{background:#FFFFFF;padding-top:0px;"
        "padding-bottom:0px;padding-left:0px;padding-right:0px;solid #d7d7d7;border-radius:7px;}QScrollBar::handle:"
        "vertical{background:#B7B7B7;border-radius:7px;min-height:80px}QScrollBar::handle:vertical:hover{background:#"
        "949494;}QScrollBar::add-line:vertical {height:0px;subcontrol-position:bottom;subcontrol-origin:margin;}"
        "QScrollBar::sub-line:vertical {height:0px;subcontrol-position:top;subcontrol-origin:margin;}QScrollBar::sub-"
        "line:vertical:pressed {background-color:#FFC107;}");
}

// -------------------------------------------------------------- CheckBoxGroup

CheckBoxGroup::CheckBoxGroup(const QJsonObject& desc, QWidget* parent) : QWidget(parent)
{
    // The description holds textName and objectName for the master, and an array childs whose
    // entries have these two and a value. A missing name reads as an empty string and a missing
    // value as unchecked.
    auto* outer = new QHBoxLayout;

    mMaster = new CheckBox(this, desc.value(QStringLiteral("textName")).toString());
    mMaster->setObjectName(desc.value(QStringLiteral("objectName")).toString());
    outer->addWidget(mMaster, 0, Qt::AlignTop);

    auto* rows = new QVBoxLayout;
    QHBoxLayout* row = nullptr;
    const QJsonArray childs = desc.value(QStringLiteral("childs")).toArray();
    for (const QJsonValue& entry : childs) {
        const QJsonObject c = entry.toObject();
        // Starts a new row at every fourth child, so five children make rows of four and one. The
        // first child always opens a row, so row is set before it is used below.
        if (mChildren.size() % 4 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(5);
            rows->addLayout(row);
        }
        auto* child = new CheckBox(this, c.value(QStringLiteral("textName")).toString());
        child->setObjectName(c.value(QStringLiteral("objectName")).toString());
        child->setFixedWidth(250);
        // Set before the connection is made, so the starting values do not run the slot once per
        // child.
        child->setChecked(c.value(QStringLiteral("value")).toBool(false));
        mChildren.append(child);
        connect(child, &QCheckBox::stateChanged, this, &CheckBoxGroup::updateMasterCheckBox);
        row->addWidget(child);
    }
    // Keeps the boxes of a last, shorter row to the left; without children there is no row at all.
    if (row)
        row->addStretch();

    rows->addStretch();
    rows->setSpacing(20);
    outer->addLayout(rows);
    outer->addStretch();
    outer->setSpacing(200);
    outer->setContentsMargins(70, 5, 5, 5);

    // The master's state is worked out from the children; a value given for it in the description
    // is not read.
    updateMasterCheckBox();
    connect(mMaster, &QCheckBox::stateChanged, this, &CheckBoxGroup::toggleAllCheckBoxes);

    setLayout(outer);
    // Ties the widget's size to what the layout needs, so it cannot be stretched from outside.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

// Writes the form the constructor reads, so the result can serve as a description again. Other
// keys already in out stay.
void CheckBoxGroup::save(QJsonObject& out) const
{
    QJsonArray childs;
    for (const CheckBox* c : mChildren) {
        QJsonObject o;
        o.insert(QStringLiteral("textName"), c->text());
        o.insert(QStringLiteral("objectName"), c->objectName());
        o.insert(QStringLiteral("value"), c->isChecked());
        childs.append(o);
    }
    out.insert(QStringLiteral("childs"), childs);
    out.insert(QStringLiteral("textName"), mMaster->text());
    out.insert(QStringLiteral("objectName"), mMaster->objectName());
    out.insert(QStringLiteral("value"), mMaster->isChecked());
}

// Expects values keyed by object names, unlike the array that save() writes: {"m": {"a": true}}
// checks child a of master m. Children not named keep their state, and the master follows through
// the children's signals.
void CheckBoxGroup::init(const QJsonObject& values)
{
    if (!values.contains(mMaster->objectName()))
        return;
    const QJsonObject mine = values.value(mMaster->objectName()).toObject();
    for (CheckBox* c : qAsConst(mChildren)) {
        if (mine.contains(c->objectName()))
            c->setChecked(mine.value(c->objectName()).toBool(false));
    }
}

// Gives all children the master's new state. With two checked, clearing the first turns the master
// on again for a moment, because the second still counts, and clearing the second turns it off.
// Blocked signals keep this from starting the slot anew.
void CheckBoxGroup::toggleAllCheckBoxes(int state)
{
    const QSignalBlocker block(mMaster);
    for (CheckBox* c : qAsConst(mChildren))
        c->setChecked(state == Qt::Checked);
}

void CheckBoxGroup::updateMasterCheckBox()
{
    // Without the block, ticking one child of three would check the master, and
    // toggleAllCheckBoxes() would then check the other two.
    const QSignalBlocker block(mMaster);
    bool any = false;
    for (const CheckBox* c : qAsConst(mChildren))
        any = any || c->isChecked();
    // One checked child is enough; with none checked, or no children, the master is cleared.
    mMaster->setChecked(any);
}

// ------------------------------------------------------------- TextShowWidget

TextShowWidget::TextShowWidget(QWidget* parent) : QWidget(parent)
{
    // Fills the whole panel. The close button is created after it and therefore lies on top, at
    // the right edge (500 + 60 = 560).
    textBrowser = new QTextBrowser(this);
    textBrowser->setStyleSheet(QStringLiteral("font-size:15px;"));
    textBrowser->setFixedSize(560, 300);

    auto* close = new QPushButton(this);
    // A relative file path, looked up from the working directory of the program.
    close->setIcon(QIcon(QStringLiteral("./images/error.png")));
    close->setText(QString());
    close->setStyleSheet(QStringLiteral("outline:0px;border:none;background-color:rgba(110,110,110,0)"));
    close->move(500, 0);
    close->setFixedSize(60, 60);
    close->setIconSize(QSize(40, 40));
    connect(close, &QPushButton::clicked, this, [this]() {
        // Sent before hide(), so directly connected receivers still find the panel visible. The
        // panel is only hidden and can be shown again.
        emit sigHideWidget();
        hide();
    });

    setFixedSize(560, 300);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    // Reaches the children too: the browser gets this border, while the close button's own sheet
    // keeps it without one.
    setStyleSheet(QStringLiteral("outline:0px; border:2px solid #00BCD4"));
}
