/*
 * Paints the mold from back to front in a 1000 x 800 design space scaled to the wanted size, then
 * adds repeatable noise to the finished pixels. One list of cavity rectangles places the runners,
 * the cavities and the parts, so these stay aligned when a layout changes. Later shapes cover the
 * ends of earlier ones, so the drawing order matters.
 */
#include "moldpicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace MoldPicture {

namespace {

// The cavities of a layout, in a 1000 x 800 design space.
QVector<QRectF> cavities(int layout)
{
    // At 1280 x 1024 one unit is 1.28 pixels, so the box cavity below starts at x = 384 and is 512
    // wide. The regions mm_demo_setup teaches lie inside these rectangles and have to move with
    // them.
    if (layout == 1)
        return {QRectF(220, 250, 240, 240), QRectF(540, 250, 240, 240)};
    return {QRectF(300, 220, 400, 300)};
}

void drawSteel(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(150, 155, 160));
    g.setColorAt(0.5, QColor(120, 125, 130));
    g.setColorAt(1, QColor(95, 100, 105));
    p.fillRect(r, g);
}

void drawPillar(QPainter& p, const QPointF& c)
{
    // The gradient's centre sits up and to the left of the pillar's, which puts the highlight
    // there.
    QRadialGradient g(c - QPointF(12, 12), 60);
    g.setColorAt(0, QColor(235, 235, 235));
    g.setColorAt(1, QColor(90, 90, 95));
    p.setPen(QPen(QColor(40, 40, 45), 4));
    p.setBrush(g);
    p.drawEllipse(c, 45, 45);
}

void drawCavity(QPainter& p, const QRectF& r, bool round)
{
    QPainterPath path;
    if (round)
        path.addEllipse(r);
    else
        path.addRoundedRect(r, 24, 24);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(45, 48, 52));
    g.setColorAt(1, QColor(70, 74, 78));
    p.setPen(QPen(QColor(25, 25, 28), 6));
    p.setBrush(g);
    p.drawPath(path);
    // Ejector pins at the bottom of the cavity.
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.setBrush(QColor(175, 175, 180));
    const QPointF c = r.center();
    // A quarter of the size off the centre keeps the pins inside a round cavity too: for 240
    // across they lie about 85 from the centre, within the radius of 120.
    const qreal dx = r.width() / 4, dy = r.height() / 4;
    for (const QPointF& off : {QPointF(-dx, -dy), QPointF(dx, -dy), QPointF(-dx, dy), QPointF(dx, dy)})
        p.drawEllipse(c + off, 9, 9);
}

void drawPart(QPainter& p, const QRectF& r, bool round)
{
    // The inset leaves a dark rim of the cavity visible around the part.
    const QRectF body = r.adjusted(8, 8, -8, -8);
    QLinearGradient g(body.topLeft(), body.bottomRight());
    // Both ends stay above the white level of 195 that mm_demo_setup teaches, even with noise of
    // -3, while the pins (at most 180) stay below it with +3.
    g.setColorAt(0, QColor(250, 250, 245));
    g.setColorAt(1, QColor(205, 210, 215));
    p.setPen(QPen(QColor(150, 150, 150), 3));
    p.setBrush(g);
    if (round) {
        p.drawEllipse(body);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(body.adjusted(30, 30, -30, -30));
    } else {
        p.drawRoundedRect(body, 18, 18);
        // Ribs of the moulded box.
        p.setPen(QPen(QColor(170, 172, 175), 6));
        // Three ribs at the quarters: a body from 308 to 692 gets them at 404, 500 and 596.
        for (int i = 1; i < 4; ++i) {
            const qreal x = body.left() + body.width() * i / 4;
            p.drawLine(QPointF(x, body.top() + 20), QPointF(x, body.bottom() - 20));
        }
    }
}

} // namespace

QImage draw(const QSize& size, bool withPart, int layout)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(30, 30, 30));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Each axis has its own factor, so a size that is not 5:4 stretches the circles into ellipses.
    p.scale(size.width() / 1000.0, size.height() / 800.0);

    // The moving mold half fills most of the view; the tie bars show at the sides.
    p.fillRect(QRectF(0, 0, 60, 800), QColor(60, 62, 66));
    p.fillRect(QRectF(940, 0, 60, 800), QColor(60, 62, 66));
    drawSteel(p, QRectF(80, 60, 840, 680));
    p.setPen(QPen(QColor(50, 50, 55), 5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(80, 60, 840, 680));
    for (const QPointF& c : {QPointF(150, 130), QPointF(850, 130), QPointF(150, 670), QPointF(850, 670)})
        drawPillar(p, c);

    const QVector<QRectF> cav = cavities(layout);
    // Has to agree with the test in cavities(), or the shapes would not suit their rectangles.
    const bool round = layout == 1;
    // Runner from the sprue to each cavity.
    const QPointF sprue(500, 610);
    p.setPen(QPen(QColor(55, 58, 62), 18, Qt::SolidLine, Qt::RoundCap));
    for (const QRectF& r : cav)
        p.drawLine(sprue, QPointF(r.center().x(), r.bottom()));
    p.setBrush(QColor(40, 40, 44));
    p.setPen(Qt::NoPen);
    p.drawEllipse(sprue, 22, 22);
    for (const QRectF& r : cav)
        drawCavity(p, r, round);

    if (withPart) {
        for (const QRectF& r : cav)
            drawPart(p, r, round);
        // The cold runner stays attached to the part.
        p.setPen(QPen(QColor(225, 225, 220), 12, Qt::SolidLine, Qt::RoundCap));
        // Ends 8 units inside the cavity, where the inset body begins, so that runner and part
        // touch.
        for (const QRectF& r : cav)
            p.drawLine(sprue, QPointF(r.center().x(), r.bottom() - 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 235, 230));
        p.drawEllipse(sprue, 16, 16);
    }
    // Painting has to be finished before the pixels are changed directly.
    p.end();

    // A little sensor noise, the same every time.
    QRandomGenerator rng(quint32(1234 + layout));
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // From -3 to 3, the same for all three channels, so the noise changes brightness and
            // not hue.
            const int n = int(rng.bounded(7)) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

} // namespace MoldPicture
