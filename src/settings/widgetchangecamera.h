#pragma once
// The camera-order panel: for each screen position the camera shown there.
// Confirming an order without repeats stores it in the camera manager and
// goes on to the settings panel's power-off question; the order is used
// from the next start. An order that could not be stored (told by the
// manager) leaves the panel open on the order in force. It acts only for
// the login the settings panel stands on, which closes it when it ends. A
// hidden child of the main window, built once with the camera count of the
// start.

#include <QVector>
#include <QWidget>

class ColorButton;
class ComboBox;
class MoJuWizard;
class WizardParaWidget;

class WidgetChangeCamera : public QWidget
{
    Q_OBJECT
public:
    WidgetChangeCamera(MoJuWizard* parent, WizardParaWidget* panel);

    // The first camera number (from 0) chosen for two positions, comparing
    // each entry with every later one; -1 when there is none.
    static int firstRepeated(const QVector<int>& order);

    const QVector<int>& order() const { return mOrder; }
    ComboBox* combo(int position) const { return mCombos[position]; }
    void SetCameraNO(int position, int camera);

public slots:
    void SlotOK();
    void SetCameraNO0(int v) { SetCameraNO(0, v); }
    void SetCameraNO1(int v) { SetCameraNO(1, v); }
    void SetCameraNO2(int v) { SetCameraNO(2, v); }
    void SetCameraNO3(int v) { SetCameraNO(3, v); }
    void SetCameraNO4(int v) { SetCameraNO(4, v); }
    void SetCameraNO5(int v) { SetCameraNO(5, v); }
    void SetCameraNO6(int v) { SetCameraNO(6, v); }
    void SetCameraNO7(int v) { SetCameraNO(7, v); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    WizardParaWidget* mPanel;
    bool mWarning = false; // its message about a repeated camera waits
    ComboBox* mCombos[8] = {};
    ColorButton* mOK = nullptr;
    QVector<int> mOrder;
    QFont mFont;
};
