#pragma once
// The two on-screen keypads. There is one of each for the whole program
// (gpNumPad, gpNumCharPad); a touched Edit decides which one opens, where,
// and makes itself the target (pCurEdit) the pad types into.

#include <QList>
#include <QWidget>

class ColorButton;
class QButtonGroup;

// The digits 0 to 9, each once, in random order.
QList<int> genRandomNumber();

// Numeric pad: ten digits, backspace and confirm. Types through the
// target's Edit::addValue / Edit::deleteValue; for password targets the
// digits are shuffled every time the pad is shown.
class NumberInput : public QWidget
{
    Q_OBJECT
public:
    explicit NumberInput(QWidget* parent = nullptr);
    ~NumberInput() override;

    ColorButton* digitKey(int i) const { return mDigits[i]; } // i = 0 to 9, in screen order
    ColorButton* confirmKey() const { return mConfirm; }
    ColorButton* backspaceKey() const { return mBackspace; }

public slots:
    void setContent(int id);
    void eraseContent();
    void eraseAll();
    void HideUpdate();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QButtonGroup* mGroup = nullptr;
    ColorButton* mDigits[10] = {};
    ColorButton* mConfirm = nullptr;
    ColorButton* mBackspace = nullptr;
    bool mReplace = true;
};

// Alphanumeric keyboard: a digit row, three letter rows that switch between
// lower case, upper case and symbols, backspace and confirm. Edits the
// target's text directly.
class NumCharInput : public QWidget
{
    Q_OBJECT
public:
    explicit NumCharInput(QWidget* parent = nullptr);
    ~NumCharInput() override;

    ColorButton* charKey(int id) const { return mKeys[id]; } // id = 0 to 36
    ColorButton* symbolsKey() const { return mKeys[37]; }
    ColorButton* caseKey() const { return mKeys[38]; }
    ColorButton* backspaceKey() const { return mKeys[39]; }
    ColorButton* confirmKey() const { return mKeys[40]; }

public slots:
    void setContent(int id);
    void eraseContent();
    void HideUpdate();
    void SlotChgChar_Punc();
    void SlotCap();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    enum class Set
    {
        Lower,
        Upper,
        Symbols
    };
    void showSet(Set set);

    QButtonGroup* mGroup = nullptr;
    ColorButton* mKeys[41] = {};
};

// The two on-screen keypads; the main window creates them, a pad's
// destructor sets its pointer back to null, and the next event reaching an
// Edit creates a missing pad.
extern NumberInput* gpNumPad;
extern NumCharInput* gpNumCharPad;
