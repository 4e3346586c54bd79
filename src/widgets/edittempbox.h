#pragma once
// Two composite input boxes of the kit that no screen uses yet: a minimum
// and maximum pair around a shown value (EditTempBox with its field class
// EditTempParam), and a value field between a smaller and a larger button
// that reports every step (EditAutoFocusBox).

#include <QString>
#include <QWidget>

#include "widgets/edit.h"

class EditTempBox;
class QHBoxLayout;
class QLabel;

// A field of an EditTempBox: digits build the box's chosen minimum or
// maximum (whichever this field shows), without a range check until the
// field is left.
class EditTempParam : public Edit
{
    Q_OBJECT
public:
    EditTempParam(int flags, const QString& unit, EditTempBox* box);

    void addValue(const QString& key, bool replace) override;

signals:
    // Emitted on leaving the field, before Edit::focusOut.
    void focusOut();

public slots:
    void ChangeLabelP(const QString& text);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    EditTempBox* mBox = nullptr;
    QLabel* mUnit = nullptr;
    int mUnitFontSize = 27;
    int mUnitX = 0;
};

class EditTempBox : public QWidget
{
    Q_OBJECT
public:
    // min and max: the allowed range of the chosen bounds. type 0 shows
    // integers, type 2 the integer divided by scale. The two unnamed ints
    // are not used.
    EditTempBox(int min, int max, int, int, QWidget* parent, const QString& title, QString unit, int type, int scale);

    void setValue(int v);
    // True when the shown value lies within the chosen bounds.
    bool judgeValue() const;
    void setValueRange(int lo, int hi);
    void setValueRange();
    void setMinValue(int v);
    void setMaxValue(int v);
    int getMinValue() const { return mChosenMin; }
    int getMaxValue() const { return mChosenMax; }
    void valueRange(int& lo, int& hi) const;
    bool checkFocus(QLineEdit* field) const { return field == mMaxField; }

    EditTempParam* minField() const { return mMinField; }
    EditTempParam* maxField() const { return mMaxField; }
    QLabel* valueLabel() const { return mValueLabel; }

signals:
    void valueChanged(int value);

public slots:
    // Clamps each chosen bound into the allowed range and shows both.
    void CheckRange();

private:
    QString format(int v) const;
    void showBound(EditTempParam* field, int v);

    QLabel* mTitle = nullptr;
    QHBoxLayout* mLayout = nullptr;
    int mMin = 0;
    int mMax = 0;
    int mSizeStyle = 4;
    int mValue = 0;
    bool mFlag = false;
    int mScale = 1;
    int mType = 0;
    QString mTitleText;
    EditTempParam* mMaxField = nullptr;
    EditTempParam* mMinField = nullptr;
    int mChosenMin = 0;
    int mChosenMax = 0;
    QLabel* mValueLabel = nullptr;
};

// A value field (1 to 300) between a smaller and a larger button, both
// repeating while held. ValueChange(-1, value) on the smaller button,
// (1, value) on the larger one, (0, value) when the field is left.
class EditAutoFocusBox : public QWidget
{
    Q_OBJECT
public:
    explicit EditAutoFocusBox(const QString& title, QWidget* parent = nullptr);

    // Bit 0x01 of which sets the smaller button's text, bit 0x02 the larger one's.
    void setBtnText(int which, const QString& subText, const QString& addText);
    Edit* field() const { return mEdit; }

signals:
    void ValueChange(int type, int value);

private:
    Edit* mEdit = nullptr;
};
