/*
 * Lets the operator assign a camera to each screen position and hands the result to the camera
 * manager. Each combo box writes its choice into mOrder, where the index is the position and the
 * value the camera, both counted from 0. SlotOK() refuses repeats, stores the order and passes on
 * to the settings panel. The warning box runs its own event loop, so the panel can be hidden while
 * it waits; mWarning lets hideEvent() take the message down too.
 */
#include "settings/widgetchangecamera.h"

#include <QPainter>
#include <algorithm>

#include "core/main.h"
#include "core/maininit.h"
#include "monitor/mojuwizard.h"
#include "settings/wizardparawidget.h"
#include "vision/cameramanager.h"
#include "widgets/captionfit.h"
#include "widgets/indexbutton.h"
#include "widgets/modalstack.h"
#include "widgets/warnbox.h"

WidgetChangeCamera::WidgetChangeCamera(MoJuWizard* parent, WizardParaWidget* panel) : QWidget(parent), mPanel(panel)
{
    const bool japanese = gLan == 3;
    const int width = japanese ? 750 : 550;
    const int comboX = japanese ? 375 : 360;
    setGeometry(gShowW / 2 - (japanese ? 375 : 275), gShowH / 2 - 280, width, 560);
    mFont.setFamily(QStringLiteral("times"));
    mFont.setWeight(2);
    mFont.setPixelSize(32);

    // The signal carries only the new index, not which box sent it, so each position needs a slot
    // of its own.
    void (WidgetChangeCamera::*setters[8])(int) = {
        &WidgetChangeCamera::SetCameraNO0, &WidgetChangeCamera::SetCameraNO1, &WidgetChangeCamera::SetCameraNO2,
        &WidgetChangeCamera::SetCameraNO3, &WidgetChangeCamera::SetCameraNO4, &WidgetChangeCamera::SetCameraNO5,
        &WidgetChangeCamera::SetCameraNO6, &WidgetChangeCamera::SetCameraNO7};
    // The slot table and mCombos hold 8 entries. Eight rows also just fit: the last ends at 10 +
    // 420 + 50 = 480, above the button at 490.
    const int cameras = std::clamp(numCamera, 0, 8);
    for (int k = 0; k < cameras; ++k) {
        auto* box = new ComboBox(this);
        box->setGeometry(comboX, 10 + 60 * k, 160, 50);
        box->setFont(mFont);
        box->setItemHeight(50);
        for (int i = 1; i <= cameras; ++i)
            box->addItem(gaLanStr[394][gLan].arg(i), i - 1);
        // Selected before the connect, so no slot runs yet; the matching entry of mOrder is
        // appended directly.
        box->setCurrentIndex(k);
        mOrder.push_back(k);
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, setters[k]);
        mCombos[k] = box;
    }
    mOK = new ColorButton(gaLanStr[121][gLan], this, 3);
    mOK->setGeometry(30, 490, width - 60, 50);
    connect(mOK, &QPushButton::clicked, this, &WidgetChangeCamera::SlotOK);
}

// The earliest position decides: for 0, 2, 2, 0 the result is 0, not 2.
int WidgetChangeCamera::firstRepeated(const QVector<int>& order)
{
    for (int i = 0; i < order.size(); ++i)
        for (int j = i + 1; j < order.size(); ++j)
            if (order[i] == order[j])
                return order[i];
    return -1;
}

void WidgetChangeCamera::SetCameraNO(int position, int camera)
{
    if (position >= 0 && position < mOrder.size())
        mOrder[position] = camera;
}

void WidgetChangeCamera::SlotOK()
{
    // The order is changed only for the login the settings panel stands on.
    if (mPanel && !mPanel->loginHeld()) {
        hide();
        return;
    }
    const int repeated = firstRepeated(mOrder);
    if (repeated >= 0) {
        mWarning = true;
        // Cameras count from 0 in mOrder but from 1 in the boxes, hence the + 1.
        gpWarnBox->setText(gaLanStr[361][gLan].arg(repeated + 1));
        gpWarnBox->exec();
        mWarning = false;
        return;
    }
    // An order the disk did not take has been told; the page stays open on
    // the order in force, and nothing is restarted.
    if (!CameraManager::getInstance()->resortCameraSN(mOrder)) {
        // Camera k at position k is the order in force. Each box that changes sends its signal,
        // which also puts mOrder back: 1, 0 becomes 0, 1 again.
        for (int k = 0; k < mOrder.size(); ++k)
            if (mCombos[k])
                mCombos[k]->setCurrentIndex(k);
        return;
    }
    hide();
    if (mPanel)
        mPanel->SlotShutDown();
}

void WidgetChangeCamera::hideEvent(QHideEvent* event)
{
    // Closed while its message waits (an NG alarm, the end of the login):
    // the message goes with the panel.
    if (mWarning && gpWarnBox->isVisible())
        closeModalStack(gpWarnBox);
    QWidget::hideEvent(event);
}

void WidgetChangeCamera::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (gpPixmapBG)
        p.drawPixmap(rect(), *gpPixmapBG);
    p.setFont(mFont);
    p.setPen(Qt::yellow);
    for (int i = 1; i <= mOrder.size(); ++i) {
        // The row's caption ends where its camera choice begins.
        const ComboBox* box = mCombos[i - 1];
        // With the box at 360 the caption runs from 20 to 354, leaving a gap of 6 pixels.
        const int right = box ? box->x() - 6 : width();
        drawFittedText(p, QRect(20, 10 + 60 * (i - 1), right - 20, 50), Qt::AlignLeft | Qt::AlignVCenter,
                       gaLanStr[395][gLan].arg(i));
    }
}
