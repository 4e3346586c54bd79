#pragma once
// Touch text fields. Touching an Edit shows one of the two on-screen keypads
// beside it; the field becomes the keypad target (pCurEdit) and
// the numeric pad types through the virtual addValue / deleteValue, so a
// field can give the digits a meaning of its own (EditParam drives the
// integer of its EditBox).

#include <QFont>
#include <QLineEdit>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class QLineEdit;

// The kit's font: "wqy-microhei" at a pixel size.
QFont kitFont(int pixelSize);
// A unit caption at the right end of a number field (nothing for an empty
// unit); placeUnitLabel keeps it just behind the typed text.
QLabel* addUnitLabel(QLineEdit* field, const QString& unit, int fontSize);
void placeUnitLabel(QLineEdit* field, QLabel* unit, const QString& text, int* unitX);

class ColorButton;
class EditBox;
class QHBoxLayout;
class QIntValidator;
class QLabel;

// Where a keypad of padSize opens below a field (fieldPos and fieldSize in
// the reference widget's coordinates, refSize the reference widget's size,
// screenH the screen height). Shifted left to end at the reference's right
// edge, moved above the field near the bottom of the screen, and kept inside
// the reference's height.
QPoint keypadPlace(QPoint fieldPos, QSize fieldSize, QSize padSize, QSize refSize, int screenH);
// The same for fields placed in the network settings dialog: not clamped,
// only moved above the field near the bottom of the screen.
QPoint keypadPlaceInNetDialog(QPoint fieldPos, QSize fieldSize, QSize padSize, int screenH);

class Edit : public QLineEdit
{
    Q_OBJECT
public:
    // Bits of flags.
    enum : int
    {
        CharPad = 0x02, // the alphanumeric keyboard serves the field
        PadInGrandparent = 0x08,
        PadInGreatGrandparent = 0x10,
        PadInNetDialog = 0x20,
    };

    // style 1 applies the kit's blue line-edit look.
    Edit(int flags = 0, QWidget* parent = nullptr, int style = 1);
    ~Edit() override;

    int flags() const { return mFlags; }

    // The text as an integer / double, 0 when it is not a number.
    int value() const;
    double valueToDouble() const;
    void setValue(int v);
    void setValue(double v);
    // Optional range applied on every text change; -1 in either bound means none.
    void setRange(int min, int max);
    int minimum() const { return mMin; }
    int maximum() const { return mMax; }
    void init() { setText(QString()); }

    // Typed by the numeric pad: the first character of key, replacing the
    // text or appended to it.
    virtual void addValue(const QString& key, bool replace);
    // Backspace of the numeric pad; sets empty (never clears it) when the
    // text has become empty.
    virtual void deleteValue(bool& empty);

signals:
    void focusOut();
    void sig_Dot();

public slots:
    void SlotRange(const QString& text);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void openPad();

    int mFlags = 0;
    QIntValidator* mValidator = nullptr;
    int mMin = -1;
    int mMax = -1;
};

// The value field of an EditBox: digits build the box's integer.
class EditParam : public Edit
{
    Q_OBJECT
public:
    EditParam(int flags, const QString& unit, EditBox* box);

    void addValue(const QString& key, bool replace) override;
    void deleteValue(bool& empty) override;
    QLabel* unitLabel() const { return mUnit; }

public slots:
    void ChangeLabelP(const QString& text);

private:
    EditBox* mBox = nullptr;
    QLabel* mUnit = nullptr;
    int mUnitFontSize = 27;
    int mUnitX = 0;
};

// A titled integer box: - 5, - 1, value field, + 1, + 5. Every change is
// clamped to the range and announced by valueChanged.
class EditBox : public QWidget
{
    Q_OBJECT
public:
    // type 0 shows the integer, type 2 the integer divided by scale.
    EditBox(int min, int max, QWidget* parent, const QString& title, const QString& unit = QString(), int type = 0,
            int scale = 1);

    void setRange(int min, int max)
    {
        mMin = min;
        mMax = max;
    }
    void setUse0(bool use0) { mUse0 = use0; }
    void setSampleMode();
    EditParam* field() const { return mEdit; }
    QLabel* titleLabel() const { return mTitle; }
    ColorButton* stepButton(int step) const; // -5, -1, 1 or 5

signals:
    void valueChanged(int value);

public slots:
    void AddOne();
    void SubOne();
    void AddFive();
    void SubFive();
    int value() const { return mValue; }
    void setInputValue(int v) { mValue = v; }
    void setValue(int v);
    void setValue();
    void CheckRange();
    void setText(const QString& text);
    int getType() const { return mType; }
    void setSampleShow();
    void setLabelColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    EditParam* mEdit = nullptr;
    ColorButton* mAdd1 = nullptr;
    ColorButton* mSub1 = nullptr;
    ColorButton* mAdd5 = nullptr;
    ColorButton* mSub5 = nullptr;
    QLabel* mTitle = nullptr;
    QHBoxLayout* mLayout = nullptr;
    int mMin = 0;
    int mMax = 0;
    int mSizeStyle = 4;
    int mValue = 0;
    QString mTitleText;
    int mScale = 1;
    int mType = 0;
    bool mUse0 = false;
};

// The field the on-screen keypads type into; null when there is none. Set
// by Edit on focus-in, cleared on any field's focus-out, when the field goes
// and when a kit dialog hides.
extern Edit* pCurEdit;
// The network settings dialog while it is open (fields with PadInNetDialog
// place their pad in it); null otherwise.
extern QWidget* gpNetDialog;
