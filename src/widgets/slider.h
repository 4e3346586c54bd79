#pragma once
// The kit's two sliders.
//
// Slider: an integer slider drawn from the screen pictures: its name, the
// value in a box, "- 1", a track with fill and handle, "+ 1". The handle is
// dragged, the buttons step by one and repeat while held, and touching the
// value box opens the numeric keypad to type a value.
//
// FloatSlider: a real value shown as an integer slider divided by a scale,
// with the value as green text, a button that hides or shows the slider and
// a 30 s timer that puts the slider back to its minimum when it has not
// been moved (the main window's zoom control).

#include <QAbstractSlider>
#include <QFont>
#include <QRect>
#include <QWidget>

#include "widgets/textfit.h"

class ColorButton;
class Edit;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class Slider : public QAbstractSlider
{
    Q_OBJECT
public:
    Slider(int min, int max, int pageStep, int value, QWidget* parent, const QString& name);

    // New name and range when another region or detection type is shown;
    // any drag ends.
    void Reset(int min, int max, int pageStep, int value, const QString& name);

    // Width of the fill for value in [min, max] over a span of S pixels;
    // 0 for an empty range.
    static int fillWidth(int value, int min, int max, int span);
    // Value change for a finger moved by dx pixels over a span of S pixels
    // (truncated toward zero); 0 for an empty span.
    static int dragStep(int min, int max, int dx, int span);

    int trackLength() const { return mL; }
    int fillOffset() const { return mF; }
    int fillSpan() const { return mS; }
    QRect handleRect() const { return QRect(mHandleX, mHandleY, mHandleW, mHandleH); }
    bool isDragging() const { return mDragX >= 0; }
    ColorButton* addButton() const { return mAdd; }
    ColorButton* subButton() const { return mSub; }
    Edit* field() const { return mEdit; }
    // The name as it is drawn: "wqy-microhei" at 30 px, fitted into its
    // 120 x height place (textfit.h).
    FittedText shownName() const;

public slots:
    void Add();
    void Sub();
    // The typed text drives the value (unsigned decimal, 0 when it is not one).
    void SetText(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ColorButton* mAdd = nullptr;
    ColorButton* mSub = nullptr;
    Edit* mEdit = nullptr; // invisible (width 0): only the keypad's target
    int mL = 0;            // track length
    int mF = 0;            // fill offset
    int mS = 0;            // fill span
    int mHandleX = 0;
    int mHandleY = 0;
    int mHandleW = 0;
    int mHandleH = 0;
    int mDragX = -1;
    int mDragY = -1;
};

class FloatSlider : public QWidget
{
    Q_OBJECT
public:
    explicit FloatSlider(QWidget* parent = nullptr);

    // Position v x scale; the label shows v with two decimals.
    void setValue(float v);
    void setToMinValue();
    // (Re)starts the 30 s return timer.
    void startTimer();

    // Set directly by the main window: the inner slider's range and the scale.
    QSlider* slider = nullptr;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QTimer* timer = nullptr; // single shot, 30 s
    float value = 1.0f;
    float scale = 1.0f;

signals:
    void updateValue(float value);

public slots:
    void updateLabel(int intValue);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setButtonIcon(const QString& file);
};
