/*
 * Tests in two ways whether a touch arrives. coveredControls() asks Qt's widget tree what lies at
 * each control's centre and sends no event. touchScreen() has the X server make a real click
 * through xdotool and watches the native events for its release, so it needs the xcb platform and
 * that tool. windowOnTop() and screenCentre() work in the same screen coordinates that
 * touchScreen() takes.
 */
#include "screentouch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace {

// The casts go by base class, so push buttons and check boxes both count as QAbstractButton, while
// labels and plain containers do not count.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// A line edit inside a combo box or a spin box belongs to it.
bool belongsToAnotherControl(const QWidget* w)
{
    // The walk ends at the first window, so what stands in a popup is not taken as part of the
    // control that opened it.
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// The part of w that its ancestors leave visible, in window coordinates.
QRect visiblePart(const QWidget* w)
{
    const QWidget* window = w->window();
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

QString describe(const QWidget* w)
{
    // Null comes from coveredControls() when childAt() finds no child at the point.
    if (!w)
        return QStringLiteral("nothing");
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* c = qobject_cast<const QComboBox*>(w))
        text = c->currentText();
    else if (const auto* e = qobject_cast<const QLineEdit*>(w))
        text = e->text();
    // Line breaks in a caption become single spaces, which keeps each finding on one line.
    text = text.simplified();
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    const QRect g(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return QStringLiteral("%1%2 \"%3\" at (%4,%5 %6x%7)")
        .arg(QLatin1String(w->metaObject()->className()))
        .arg(w->objectName().isEmpty() ? QString() : QStringLiteral(" ") + w->objectName())
        .arg(text)
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// Counts the button releases the X server delivers to the program, to
// whichever of its windows, blocked or not: core events, or the input
// extension's (XI_ButtonRelease), which Qt asks for where the server has it.
class ReleaseWatch : public QAbstractNativeEventFilter
{
public:
    // Returns false in every case, so Qt goes on to handle the event it has just looked at.
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks an event that a client sent with SendEvent; without it the plain
        // event type is left.
        const int kind = event->response_type & 0x7f;
        constexpr int kXiButtonRelease = 5;
        if (kind == XCB_BUTTON_RELEASE ||
            (kind == XCB_GE_GENERIC &&
             reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type == kXiButtonRelease))
            ++releases;
        return false;
    }
    int releases = 0;
};

} // namespace

bool touchScreen(const QPoint& at)
{
    // Installed before the click is made, so that its release cannot slip by uncounted. execute()
    // blocks until xdotool has ended, and the events are then taken in by qWaitFor().
    ReleaseWatch watch;
    qApp->installNativeEventFilter(&watch);
    const int code = QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
    // Any exit code but 0, including the negative ones execute() gives when the tool cannot start
    // or crashes, ends this without the wait of up to 5 seconds.
    const bool delivered = code == 0 && QTest::qWaitFor([&watch] { return watch.releases > 0; }, 5000);
    qApp->removeNativeEventFilter(&watch);
    // What the release does runs once the window system's events are
    // delivered.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return delivered;
}

QWidget* windowOnTop(const QPoint& at)
{
    const QWindow* window = QGuiApplication::topLevelAt(at);
    if (!window)
        return nullptr;
    // topLevelAt() gives a QWindow, so the widget is found by its handle. A widget without a
    // native window has a null handle and cannot match, as window is not null here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

QPoint screenCentre(const QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

QStringList coveredControls(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren() does not return root itself, which may be a control too.
    widgets.prepend(root);
    QStringList faults;
    for (QWidget* w : qAsConst(widgets)) {
        if (!isControl(w) || !w->isVisible() || !w->isEnabled() || belongsToAnotherControl(w))
            continue;
        if (w->window() != root->window() && w->window() != w)
            continue; // a window of its own (a combo box's list): looked at on its own
        // The centre is that of the visible part: a button 80 pixels wide at x 0, of which an
        // ancestor shows the left 30, is tried at x 14 and not at 39.
        const QRect part = visiblePart(w);
        if (part.isEmpty())
            continue;
        QWidget* window = w->window();
        QWidget* hit = window->childAt(part.center());
        // childAt() does not return the window itself, so when the control is the window and no
        // child lies at the point, the control takes the touch.
        if (!hit && w == window)
            continue;
        bool reached = false;
        // childAt() returns the innermost widget, for a table its viewport, so the control is
        // looked for from there upwards.
        for (QWidget* h = hit; h; h = h->parentWidget())
            if (h == w) {
                reached = true;
                break;
            }
        if (!reached)
            faults << QStringLiteral("covered: %1; a touch at (%2,%3) reaches %4")
                          .arg(describe(w))
                          .arg(part.center().x())
                          .arg(part.center().y())
                          .arg(describe(hit));
    }
    return faults;
}
