#pragma once
// The multi-detection IO assignment page: covers the settings panel; one
// row per detection with its trigger input, the outputs it owns and its
// cut mode. The rules live in IOAssignment; the page shows them.

#include <QWidget>

#include "settings/ioassignment.h"

class CheckBox;
class ColorButton;
class ComboBox;
class WizardParaWidget;

class IOWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IOWidget(WizardParaWidget* panel);

    // Loads the page from gpWPara (once, at construction).
    void initIOWidget();
    // Re-applies the assignment and the names to all rows.
    void ResetOutput();
    void ResetIOName();

    const IOAssignment& assignment() const { return mIO; }
    int inputName[8] = {};
    int outputName[8] = {};

    ComboBox* countCombo() const { return mCount; }
    ComboBox* triggerCombo(int d) const { return mTrigger[d]; }
    ComboBox* cutCombo(int d) const { return mCut[d]; }
    CheckBox* outputBox(int d, int k) const { return mBox[d][k]; }

public slots:
    void reset();
    void SlotChangeDetectNum(int index);
    void SlotClickCheckBox(int detect, int no, int state);
    void SlotChangeTrigin(int detect, int index);
    void accept();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    WizardParaWidget* mPanel;
    IOAssignment mIO;
    ComboBox* mCount = nullptr;
    CheckBox* mOrder = nullptr;
    QWidget* mRow[8] = {};
    ComboBox* mTrigger[8] = {};
    ComboBox* mCut[8] = {};
    CheckBox* mBox[8][8] = {};
};
