#include "widgets/dialog.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/main.h"
#include "widgets/edit.h"
#include "widgets/modalstack.h"
#include "widgets/numberinput.h"

Dialog::Dialog(QWidget* parent) : QDialog(parent)
{
    keepWaitingWidgetsOnTop();
    setStyleSheet(QStringLiteral("QDialog{border: 5px solid white;background-image: url(./images/background.png);"
                                 "background-repeat: no-repeat;background-position: center;}"));
    // Qt::Dialog keeps a box with a parent a window of its own (without a
    // window type it would become a child widget drawn inside the parent).
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void Dialog::setVisible(bool visible)
{
    if (visible && !testAttribute(Qt::WA_WState_Created) && !testAttribute(Qt::WA_Resized))
        adjustSize();
    QDialog::setVisible(visible);
}

void Dialog::centreOnParent()
{
    QRect area;
    if (QWidget* p = parentWidget()) {
        area = QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    }
    if (!isWindow())
        area.moveTopLeft(QPoint(0, 0));
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void Dialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (parentWidget())
        centreOnParent();
}

void Dialog::hideEvent(QHideEvent* e)
{
    // A box can be hidden during the start, before the main window and its
    // keypads exist.
    if (pCurEdit) {
        pCurEdit->clearFocus();
        pCurEdit = nullptr;
    }
    if (gpNumPad)
        gpNumPad->setParent(nullptr);
    QWidget::hideEvent(e);
}
