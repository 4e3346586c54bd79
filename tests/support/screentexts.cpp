/*
 * Paints each visible widget under a root on its own into a paint engine that draws nothing and
 * records the texts and shapes it is asked for. drawnUnder() runs the painting and moves the
 * records from widget to root coordinates, together with what the ancestors leave visible of them.
 * screenTexts() returns the texts as they are, while textFaults() compares each with its clip and
 * with what other widgets drew. Every call paints afresh and keeps nothing for the next.
 */
#include "screentexts.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QWidget>
#include <climits>

namespace {

// What one widget draws when painted alone: its texts and the boxes of
// everything else it puts on the screen, each with the area it is clipped
// to, in the widget's coordinates.
class RecordingEngine : public QPaintEngine
{
public:
    struct Text
    {
        QString text;
        QFont font;
        QRect rect;
        // Empty stands for no clip; drawnUnder() then puts the widget's whole rectangle in its
        // place.
        QRegion clip;
    };
    struct Ink
    {
        QRect rect;
        QRegion clip;
    };

    // AllFeatures claims every capability, so that QPainter hands shapes, transforms and clips
    // over as they are instead of emulating them through other calls.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Nothing is copied here: the pen, brush, transform and clip are read from painter() at the
    // moment of each drawing call.
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    // Pictures skip the pen and brush test in ink(), as neither decides whether a pixmap or an
    // image shows.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { ink(r, true); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ink(r, true); }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { ink(r, true); }
    void drawRects(const QRectF* rects, int n) override
    {
        for (int i = 0; i < n; ++i)
            ink(rects[i]);
    }
    void drawRects(const QRect* rects, int n) override
    {
        for (int i = 0; i < n; ++i)
            ink(QRectF(rects[i]));
    }
    void drawEllipse(const QRectF& r) override { ink(r); }
    void drawEllipse(const QRect& r) override { ink(QRectF(r)); }
    // The bounding rectangle stands for the shape, so a curve counts with its whole box.
    void drawPath(const QPainterPath& path) override { ink(path.boundingRect()); }
    void drawLines(const QLineF* lines, int n) override
    {
        // A level or upright line has a box without height or width, which ink() would drop as
        // empty. Half a pixel on every side prevents that: the line from (0,5) to (10,5) becomes
        // the box from (-0.5,4.5) to (10.5,5.5).
        for (int i = 0; i < n; ++i)
            ink(QRectF(lines[i].p1(), lines[i].p2()).normalized().adjusted(-0.5, -0.5, 0.5, 0.5), false, true);
    }
    void drawLines(const QLine* lines, int n) override
    {
        for (int i = 0; i < n; ++i)
            ink(QRectF(QPointF(lines[i].p1()), QPointF(lines[i].p2())).normalized().adjusted(-0.5, -0.5, 0.5, 0.5),
                false, true);
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < n; ++i)
            polygon << points[i];
        ink(polygon.boundingRect());
    }
    void drawPolygon(const QPoint* points, int n, PolygonDrawMode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < n; ++i)
            polygon << QPointF(points[i]);
        ink(polygon.boundingRect());
    }
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        if (item.text().trimmed().isEmpty() || !painter())
            return;
        // Across, the advance the text is laid out with; up and down, its
        // ink (a line with no descender may stand in a box lower than the
        // font's height).
        const QRectF ink = QFontMetricsF(item.font()).tightBoundingRect(item.text());
        // p lies on the baseline and ink.top() is negative above it: with p.y() 20, a top of -9
        // and a height of 11, the box runs from y 11 to 22.
        const QRectF box(p.x(), p.y() + ink.top(), item.width(), ink.height());
        texts.push_back({item.text(), item.font(), painter()->deviceTransform().mapRect(box).toAlignedRect(), clip()});
    }

    std::vector<Text> texts;
    std::vector<Ink> inks;

private:
    QRegion clip() const
    {
        // The system clip is in device coordinates already, while the painter's own clip region is
        // logical and has to pass through deviceTransform() before the two can be intersected.
        QRegion r = systemClip();
        if (painter() && painter()->hasClipping()) {
            const QRegion c = painter()->deviceTransform().map(painter()->clipRegion());
            r = r.isEmpty() ? c : r & c;
        }
        return r;
    }

    // Something that shows: a picture, or a shape with a visible fill or
    // outline.
    void ink(const QRectF& r, bool picture = false, bool line = false)
    {
        if (!painter())
            return;
        if (!picture) {
            const QPen pen = painter()->pen();
            const QBrush brush = painter()->brush();
            const bool outline = pen.style() != Qt::NoPen && pen.color().alpha() > 0;
            // A line has no inside, so its pen alone can make it show. A brush with a pattern or
            // gradient counts as a fill whatever the alpha of its color.
            const bool fill = !line && brush.style() != Qt::NoBrush &&
                              (brush.style() != Qt::SolidPattern || brush.color().alpha() > 0);
            if (!outline && !fill)
                return;
        }
        const QRect box = painter()->deviceTransform().mapRect(r).toAlignedRect();
        if (!box.isEmpty())
            inks.push_back({box, clip()});
    }
};

// The device that QWidget::render() paints on. It answers with the widget's own size and
// resolution, so that fonts are measured as for the widget itself, and sends all painting to its
// engine.
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(const QWidget* widget) : mWidget(widget) {}
    QPaintEngine* paintEngine() const override { return &engine; }

    // Mutable because paintEngine() is const and still has to hand out an engine that can record.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return mWidget->width();
        case PdmHeight:
            return mWidget->height();
        case PdmWidthMM:
            return mWidget->widthMM();
        case PdmHeightMM:
            return mWidget->heightMM();
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return mWidget->logicalDpiX();
        case PdmDpiY:
            return mWidget->logicalDpiY();
        case PdmPhysicalDpiX:
            return mWidget->physicalDpiX();
        case PdmPhysicalDpiY:
            return mWidget->physicalDpiY();
        // One device pixel for each logical one keeps the recorded boxes in the widget's own
        // coordinates.
        case PdmDevicePixelRatio:
            return 1;
        // The same ratio of 1 in fixed point: Qt divides this value by devicePixelRatioFScale().
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget* mWidget;
};

// Where widget can be seen at all: its rectangle inside every ancestor's,
// in root coordinates.
QRect seenArea(const QWidget* widget, const QWidget* root)
{
    QRect area(widget->mapTo(root, QPoint(0, 0)), widget->size());
    // The walk takes in root itself and stops at root's parent; for root it does not run at all,
    // and the area is root's own rectangle.
    for (const QWidget* a = widget->parentWidget(); a && a != root->parentWidget(); a = a->parentWidget())
        area &= QRect(a->mapTo(root, QPoint(0, 0)), a->size());
    return area;
}

// A scroll area's view shows what fits and scrolls the rest: a row cut at
// its top or bottom edge is not a text cut.
bool inScrolledView(const QWidget* widget)
{
    // The area must hold w as its viewport: other children of a scroll area, such as its scroll
    // bars, do not scroll with the content.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            return true;
    return false;
}

// A widget is not its own ancestor here, so a caller that wants to include it tests for equality
// as well.
bool isAncestor(const QWidget* a, const QWidget* of)
{
    for (const QWidget* w = of->parentWidget(); w; w = w->parentWidget())
        if (w == a)
            return true;
    return false;
}

QString describe(const QWidget* w)
{
    QString s = QLatin1String(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += QLatin1Char(' ') + w->objectName();
    return s;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

struct Drawn
{
    std::vector<ScreenText> texts;
    std::vector<std::pair<const QWidget*, QRect>> inks; // seen part, root coordinates
};

Drawn drawnUnder(QWidget* root)
{
    QList<QWidget*> widgets{root};
    // Windows of their own, such as dialogs, do not lie within root and are left out.
    // isVisibleTo() asks whether a widget would show if root did, so root itself need not be on
    // the screen.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!w->isWindow() && w->isVisibleTo(root) && !w->size().isEmpty())
            widgets << w;
    Drawn out;
    for (QWidget* w : widgets) {
        RecordingDevice device(w);
        // The empty flags leave out DrawChildren, so each record holds what w itself paints and
        // its children come in their own rounds. With DrawChildren a child's text would be
        // recorded again under its parent's name.
        w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        const QPoint at = w->mapTo(root, QPoint(0, 0));
        const QRect seen = seenArea(w, root);
        for (const auto& t : device.engine.texts) {
            QRegion clip = t.clip.isEmpty() ? QRegion(w->rect()) : t.clip;
            // The clip is in the coordinates of w and seen in those of root, so the shift comes
            // first: for a widget at (30,10), a clip of 50x20 at (0,0) moves to (30,10) and is
            // then cut to seen.
            clip = clip.translated(at) & seen;
            // The text's box is passed on uncut beside its visible area, since textFaults() finds
            // a cut by comparing the two.
            out.texts.push_back({w, t.text, t.font, t.rect.translated(at), clip.boundingRect()});
        }
        for (const auto& i : device.engine.inks) {
            QRegion clip = i.clip.isEmpty() ? QRegion(w->rect()) : i.clip;
            const QRect shown = (QRegion(i.rect) & clip).translated(at).boundingRect() & seen;
            if (!shown.isEmpty())
                out.inks.push_back({w, shown});
        }
    }
    return out;
}

} // namespace

QVector<ScreenText> screenTexts(QWidget* root)
{
    const Drawn d = drawnUnder(root);
    return QVector<ScreenText>(d.texts.begin(), d.texts.end());
}

QStringList textFaults(QWidget* root, TextCheck check)
{
    // The values are bits: Both is 3 and so holds Cut (1) and Overlap (2).
    const bool cuts = int(check) & int(TextCheck::Cut);
    const bool overlaps = int(check) & int(TextCheck::Overlap);
    const Drawn d = drawnUnder(root);
    QStringList faults;
    for (const ScreenText& t : d.texts) {
        // One pixel of slack on every side: anti-aliasing, rounding.
        QRect need = t.rect.adjusted(1, 1, -1, -1);
        if (inScrolledView(t.widget)) {
            // Top and bottom are taken from the clip itself, which leaves the left and right edges
            // to be checked.
            need.setTop(t.clip.top());
            need.setBottom(t.clip.bottom());
        }
        // A text box over x 10 to 59 has to be seen from 11 to 58: a clip that ends at 58 passes,
        // one that ends at 55 is reported.
        if (cuts && !t.clip.contains(need))
            faults << QStringLiteral("cut: \"%1\" (%2, %3 px) %4 seen %5")
                          .arg(t.text, describe(t.widget))
                          .arg(t.font.pixelSize() > 0 ? t.font.pixelSize() : t.font.pointSize())
                          .arg(rectText(t.rect), rectText(t.clip));
        if (!overlaps)
            continue;
        // Text that is clipped away runs into nothing, so the visible part alone is compared.
        const QRect body = t.rect.adjusted(1, 1, -1, -1) & t.clip;
        // True for the text's own widget and for those it stands in, whose fill and frame lie
        // around it. Its children are not excepted: a child that draws over its parent's text is
        // an overlap.
        auto apart = [&t](const QWidget* other) { return other == t.widget || isAncestor(other, t.widget); };
        // What another widget draws under the whole of this one (a picture
        // or panel behind it) is its ground, not something it runs into.
        const QRect ground = seenArea(t.widget, root);
        // For a widget seen at (10,10) with 80x20, a picture of 200x100 at (0,0) holds it whole
        // and passes as ground; the same picture at (50,0) does not, and is reported if it touches
        // the text.
        for (const auto& [other, box] : d.inks)
            if (!apart(other) && box.intersects(body) && !box.contains(ground))
                faults << QStringLiteral("overlap: \"%1\" (%2) with %3 %4")
                              .arg(t.text, describe(t.widget), describe(other), rectText(box));
        // Text has no exception as ground: another widget's text counts however large its box is.
        for (const ScreenText& o : d.texts)
            if (!apart(o.widget) && (o.rect & o.clip).intersects(body))
                faults << QStringLiteral("overlap: \"%1\" (%2) with \"%3\" (%4)")
                              .arg(t.text, describe(t.widget), o.text, describe(o.widget));
    }
    // A widget that draws several shapes with the same box gives the same line for each of them.
    faults.removeDuplicates();
    return faults;
}

void saveScreenShot(QWidget* widget, const QString& name)
{
    const QString prefix = qEnvironmentVariable("MM_SCREEN_SHOTS");
    // The prefix is joined to the name as it stands, so a directory needs its closing slash:
    // "/tmp/shots/" and "main" give /tmp/shots/main.png.
    if (!prefix.isEmpty())
        widget->grab().save(prefix + name + QStringLiteral(".png"));
}
