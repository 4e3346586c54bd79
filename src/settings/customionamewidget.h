#pragma once
// The IO name panel: for each of the 8 usable inputs and outputs of the IO
// board, the name the system shows for it (mode 3). A hidden child of the
// main window; Confirm writes the names into the working copy and returns
// to the settings panel. Closed otherwise (an NG alarm), the settings
// panel's edits are dropped.

#include <QPointer>
#include <QWidget>

class ComboBox;
class WizardParaWidget;

class CustomIONameWidget : public QWidget
{
    Q_OBJECT
public:
    CustomIONameWidget(QWidget* window, WizardParaWidget* panel);

    // Sets the combos to the IO page's names.
    void init();

    ComboBox* inputCombo(int j) const { return mIn[j]; }
    ComboBox* outputCombo(int j) const { return mOut[j]; }

public slots:
    void accept();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<WizardParaWidget> mPanel; // a sibling, which may go first
    bool mConfirming = false;
    ComboBox* mIn[8] = {};
    ComboBox* mOut[8] = {};
};

// Captions of the input and output columns, by column and language.
extern const char* const gCustomInputName[8][4];
extern const char* const gCustomOutputName[8][4];
