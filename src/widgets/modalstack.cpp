#include "widgets/modalstack.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace {

const char* const kWaits = "mmWaitsForTouch";

// A window that floats over the one it came from: a combo box's list, a
// menu, a tool tip.
bool floats(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

bool belongsTo(const QWidget* w, const QWidget* owner)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p == owner)
            return true;
    return false;
}

bool waits(const QWidget* w)
{
    return w->isModal() || w->property(kWaits).toBool();
}

// Watches every window that is shown and stacks the waiting ones back on
// top, in the order they came. Shown is after the window system was asked
// to show the window (ShowToParent follows the platform's show), so the
// raises come after it.
class WaitingOnTop : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ShowToParent || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow())
            return false;
        if (waits(w)) {
            mOrder.removeAll(w);
            mOrder.append(w);
        }
        restack();
        return false;
    }

private:
    void restack()
    {
        QList<QWidget*> waiting;
        QList<QWidget*> modal;
        for (auto it = mOrder.begin(); it != mOrder.end();) {
            QWidget* w = *it;
            if (!w || !w->isVisible() || !waits(w)) {
                it = mOrder.erase(it);
                continue;
            }
            (w->isModal() ? modal : waiting) << w;
            ++it;
        }
        waiting << modal;
        if (waiting.isEmpty())
            return;
        for (QWidget* w : qAsConst(waiting))
            w->raise();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || waiting.contains(w))
                continue;
            if (floats(w) ||
                std::any_of(waiting.cbegin(), waiting.cend(), [w](const QWidget* m) { return belongsTo(w, m); }))
                w->raise();
        }
    }

    QList<QPointer<QWidget>> mOrder; // the waiting windows, the last shown last
};

} // namespace

void keepWaitingWidgetsOnTop()
{
    static QPointer<WaitingOnTop> rule;
    if (rule || !qApp)
        return;
    rule = new WaitingOnTop(qApp);
    qApp->installEventFilter(rule);
}

void waitsForTouch(QWidget* box)
{
    box->setProperty(kWaits, true);
}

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
