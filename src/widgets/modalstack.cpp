#include "widgets/modalstack.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

void closeModalStack(QWidget* base)
{
    // Bounded: a widget that refuses to close ends the walk.
    for (int i = 0; i < 64; ++i) {
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
        if (top == base || QApplication::activeModalWidget() == top)
            return;
    }
}
