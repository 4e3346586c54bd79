#pragma once
// The kit's small input widgets: the push button used for every key and box
// button, a drop-down that reports touches, a large check box, a picture
// label that reports clicks and a slider that jumps to the touched place.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStringList>

class QListView;

// Push button with the kit's dark look. Size style 3 and 4 pick larger
// fonts (smaller outside Simplified Chinese); every other style uses 25 px.
class ColorButton : public QPushButton
{
public:
    ColorButton(const QString& text, QWidget* parent = nullptr, int style = 0);

    // Repeats while held: first repeat after 300 ms, then every 50 ms.
    void SetRepeat();
    // Kept for callers; the button does not draw it.
    void setPixmap(const QPixmap& pixmap) { mPixmap = pixmap; }
    int sizeStyle() const { return mStyle; }

    // Font size in pixels of a size style in language lan.
    static int fontSizeFor(int style, int lan);

    // Fitting the caption into captionRect(), for a button whose size the
    // screen fixes (off unless turned on): a caption that fits is drawn as
    // it is, one that does not smaller, on two lines or elided (textfit.h).
    void setFitCaption(bool on);
    // The caption as it is drawn (lines joined by "\n") and its font.
    QString shownText() const;
    QFont shownFont() const;
    // Where a fitted caption must stay: the contents less a small margin.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Caption
    {
        QString text;
        QFont font;
    };
    Caption fittedCaption() const;

    QPixmap mPixmap;
    int mStyle = 0;
    bool mFitCaption = false;
};

// Drop-down that emits clicked() on every press; the popup still opens.
// The text shown is fitted into the box (textfit.h).
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    void setItemHeight(int h);
    void setItemWidth(int w);

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QListView* mView = nullptr;
};

// Large yellow-captioned check box; its caption is fitted into the room
// right of the box (captionfit.h).
class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr, const QString& text = QString());

    int value() const { return checkState() == Qt::Checked ? 1 : 0; }
    void setValue(int v) { setCheckState(v ? Qt::Checked : Qt::Unchecked); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mPressed = false;
};

// Picture label that emits clicked() on a left press.
class Label : public QLabel
{
    Q_OBJECT
public:
    Label(QWidget* parent, const QPixmap& pixmap);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Horizontal slider that jumps to the released position.
class C_Slider : public QSlider
{
    Q_OBJECT
public:
    explicit C_Slider(QWidget* parent = nullptr);

    // The value a release at x gives on a slider of width w and range
    // [minimum, maximum]; the outer fiftieth of each end snaps to the end.
    static int valueAt(double x, int w, int minimum, int maximum);

signals:
    void cChgValue(int value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
