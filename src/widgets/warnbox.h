#pragma once
// The kit's modal message and choice boxes. A caller sets the text and runs
// the box with exec(); QDialog::Accepted means confirm or yes. The main
// window creates the shared instances declared at the end.

#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "widgets/dialog.h"

class ColorButton;
class ComboBox;
class EditDateTime;
class QScrollArea;

// A message with one confirm button (text 121), 750 x 370, centred on its
// parent or on the screen. The text is drawn in red in the upper two thirds,
// broken at the line breaks it holds and, where a line is wider than the
// box, where it may be (TextWrap). A message whose lines do not fit above
// the button makes the box as much taller as they need, centred again, up
// to the screen's height; beyond that the message scrolls, with a scroll
// bar wide enough for a finger. Showing it while the screen is dark
// switches the backlight on and restarts the screen-off timer. Hiding it
// leaves the keypad target alone.
class WarnBox : public Dialog
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit WarnBox(QWidget* parent = nullptr);
    ~WarnBox() override;

    // Stores the text and sizes the box for it; the next paint shows it.
    void setText(const QString& text);
    QString text() const { return mText; }
    ColorButton* button() const { return mButton; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    ColorButton* mButton = nullptr;
    QString mText;

private:
    static constexpr int kWidth = 750;
    static constexpr int kHeight = 370;
    static constexpr int kButtonBottom = 35; // below the button

    QRect mTextRect;
    std::unique_ptr<QScrollArea> mScroll;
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
// like a message box's text and ends just above the buttons. A question
// whose lines do not fit there makes the box taller, as a message box's
// text does.
class ChooseBox : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    ChooseBox(QWidget* parent, int width, int height);
    ~ChooseBox() override;

    // Stores the text and sizes the box for it.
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
    int mH = 0; // the height asked for; a long question adds mExtra

private:
    void placeButtons();

    int mExtra = 0;
    QRect mTextRect;
    std::unique_ptr<QScrollArea> mScroll;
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

// Makes the warning box show the warnings and waits raised below the kit
// (showUserWarning, waitForUser): called once by the program at start.
// `beforeEachBox`, when set, runs before each box is shown. A wait's box
// has the wait's button in place of the confirm button (none without one)
// and closes itself once the wait is over.
void useWarnBoxForUserWarnings(std::function<void()> beforeEachBox = {});
