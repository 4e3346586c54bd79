#pragma once
// The kit's modal message and choice boxes. A caller sets the text and runs
// the box with exec(); QDialog::Accepted means confirm or yes. The main
// window creates the shared instances declared at the end.

#include <QDialog>
#include <QString>

#include "widgets/dialog.h"

class ColorButton;
class ComboBox;
class EditDateTime;

// A message with one confirm button (text 121), 750 x 370, centred on its
// parent or on the screen. The text is drawn in red in the upper two thirds,
// broken at the line breaks it holds and, where a line is wider than the
// box, at spaces (TextWrap). Showing it while the screen is dark switches
// the backlight on and restarts the screen-off timer. Hiding it leaves the
// keypad target alone.
class WarnBox : public Dialog
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit WarnBox(QWidget* parent = nullptr);

    // Stores the text; the next paint shows it.
    void setText(const QString& text);
    QString text() const { return mText; }
    ColorButton* button() const { return mButton; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    ColorButton* mButton = nullptr;
    QString mText;
};

// Shown when the set production count has been reached; confirming it
// switches outputs 0 (close permit) and 2 (alarm) off and resets the
// product alarm of the main window.
class ProductAlarmWarnBox : public WarnBox
{
    Q_OBJECT
public:
    explicit ProductAlarmWarnBox(QWidget* parent = nullptr);

public slots:
    void accept() override;
};

// Shown when a camera no longer answers; its only button (text 209) writes
// an operation record, releases the databases and powers the computer off.
class LostCameraWarnBox : public WarnBox
{
    Q_OBJECT
public:
    explicit LostCameraWarnBox(QWidget* parent = nullptr);

public slots:
    void accept() override;

protected:
    void hideEvent(QHideEvent* e) override;
};

// A yes (text 122, accepts) or no (text 123, rejects) question of the given
// size, centred on the screen (gShowW x gShowH); the question is broken
// like a message box's text.
class ChooseBox : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    ChooseBox(QWidget* parent, int width, int height);

    void setText(const QString& text);
    QString text() const { return mText; }
    ColorButton* yesButton() const { return mYes; }
    ColorButton* noButton() const { return mNo; }

protected:
    void paintEvent(QPaintEvent* e) override;
    // The white 5 px frame around the box.
    void paintFrame(QPainter& p);

    ColorButton* mYes = nullptr;
    ColorButton* mNo = nullptr;
    QString mText;
    int mW = 0;
    int mH = 0;
};

// A choose box holding a date and time editor, to set the system clock: the
// caller fills the editor (ShowDateTime) and, after a confirmation, sets the
// clock (setSysDateTime).
class ModifyTimeWidget : public ChooseBox
{
    Q_OBJECT
public:
    explicit ModifyTimeWidget(QWidget* parent = nullptr);
    EditDateTime* editor() const { return mEditor; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    EditDateTime* mEditor = nullptr;
};

// A choose box offering 4, 9 or 25 touch-calibration points; the caller
// reads the chosen entry of the combo box.
class ChooseCaliNumWidget : public ChooseBox
{
    Q_OBJECT
public:
    explicit ChooseCaliNumWidget(QWidget* parent = nullptr);
    ComboBox* comboBox() const { return mCombo; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ComboBox* mCombo = nullptr;
};

// Shared boxes, created early by the main window; null before.
extern WarnBox* gpWarnBox;
extern ChooseBox* gpChooseBox; // 750 x 370
extern LostCameraWarnBox* gpLostCameraWarnBox;
extern ProductAlarmWarnBox* gpProductAlarmWarnBox;

// Makes the warning box show the warnings raised below the kit
// (showUserWarning): called once by the program at start.
void useWarnBoxForUserWarnings();
