/*
 * Counts through an event filter on the whole application, which lets each event pass on, so the
 * dialogs behave as usual.
 */
#include "dialogwatch.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

DialogWatch::DialogWatch()
{
    qApp->installEventFilter(this);
}

DialogWatch::~DialogWatch()
{
    qApp->removeEventFilter(this);
}

bool DialogWatch::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Show && qobject_cast<QDialog*>(o) && static_cast<QWidget*>(o)->isModal())
        ++shown;
    return false;
}
