// Draws the screen pictures that the monitor loads from "./images/":
//   mm_images <output dir>
// Plain shapes only (no text), so no font or display is needed.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>

#include <functional>

namespace {

// Shared by main and draw: main must set the folder before the first picture, as draw builds each
// path from it.
QString gOutDir;
// Goes false at the first picture that cannot be written and is never set back; main turns it into
// the exit code.
bool gOk = true;

// Paints one picture on a transparent ground and saves it under the output folder, in the file
// type that the name's extension selects. A failed save is reported and remembered, and the
// remaining pictures are still drawn.
void draw(const QString& name, int w, int h, const std::function<void(QPainter&, const QRectF&)>& paint,
          QImage::Format format = QImage::Format_ARGB32)
{
    QImage img(w, h, format);
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved, so that painting is complete
        // and the image is no longer in use.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, QRectF(0, 0, w, h));
    }
    const QString path = QDir(gOutDir).filePath(name);
    if (!img.save(path)) {
        QTextStream(stderr) << "mm_images: cannot write " << path << "\n";
        gOk = false;
    }
}

// Fills r from top to bottom colour, with square corners at radius 0. It leaves the painter
// without a pen and with the gradient as brush, so a caller that adds lines or a frame must set
// its own pen, and its brush for closed shapes.
void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, qreal radius = 0)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    if (radius > 0)
        p.drawRoundedRect(r, radius, radius);
    else
        p.drawRect(r);
}

void lamp(QPainter& p, const QRectF& r, const QColor& core, const QColor& rim)
{
    // The bright spot sits up and to the left of the middle, as if lit from there: in a 40 pixel
    // picture it is at (14, 14) with a radius of 24, and the plain core colour is reached 14.4
    // pixels out.
    QRadialGradient g(r.center() - QPointF(r.width() * 0.15, r.height() * 0.15), r.width() * 0.6);
    g.setColorAt(0, core.lighter(160));
    g.setColorAt(0.6, core);
    g.setColorAt(1, core.darker(180));
    p.setPen(QPen(rim, 2));
    p.setBrush(g);
    // The inset of 3 leaves room for the rim, half of whose 2 pixel stroke falls outside the
    // ellipse.
    p.drawEllipse(r.adjusted(3, 3, -3, -3));
}

// A round tool button face with a white symbol.
void toolFace(QPainter& p, const QRectF& r)
{
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, QColor(70, 110, 170));
    g.setColorAt(1, QColor(25, 45, 85));
    p.setPen(QPen(QColor(150, 190, 230), 2));
    p.setBrush(g);
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
    // This pen and brush stay set on the painter, and the symbol drawn next relies on them. A
    // caller that wants an outline must switch the brush off first.
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
}

// Draws the up arrow turned clockwise by angle degrees, so 90 points right, 180 down and 270 left.
void arrow(QPainter& p, const QRectF& r, qreal angle)
{
    toolFace(p, r);
    p.save();
    // The origin has to move to the centre before the turn; the other way round the arrow would
    // swing about the picture's corner.
    p.translate(r.center());
    p.rotate(angle); // 0 points up
    // The symbol is laid out for 64 pixels and scaled from there: a face 48 wide gives 0.75 and
    // the tip lies 15 instead of 20 above the centre. The pen width does not follow this factor.
    const qreal s = r.width() / 64.0;
    p.drawLine(QPointF(0, 16 * s), QPointF(0, -6 * s));
    p.drawPolygon(QPolygonF({QPointF(0, -20 * s), QPointF(-11 * s, -6 * s), QPointF(11 * s, -6 * s)}));
    p.restore();
}

// A tick inside `r`, in a stroke of `width`.
void tick(QPainter& p, const QRectF& r, const QColor& colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The points are fractions of r, so the tick follows the box. At 32 pixels it runs from about
    // (5.8, 16.6) down to (13.4, 24.3) and up to (26.9, 8.3).
    p.drawPolyline(QPolygonF({QPointF(r.left() + r.width() * 0.18, r.top() + r.height() * 0.52),
                              QPointF(r.left() + r.width() * 0.42, r.top() + r.height() * 0.76),
                              QPointF(r.left() + r.width() * 0.84, r.top() + r.height() * 0.26)}));
}

// A step button of the date and time editors: a triangle pointing left or right.
void stepButton(QPainter& p, const QRectF& r, bool right)
{
    verticalGradient(p, r.adjusted(2, 2, -2, -2), QColor(80, 130, 200), QColor(30, 60, 120), 8);
    // x0 is the upright base and x1 the tip. In a 60 pixel button the right triangle spans 21 to
    // 41 and the left one 39 to 19, so each is its mirror image.
    const qreal x0 = r.center().x() + (right ? -9 : 9);
    const qreal x1 = r.center().x() + (right ? 11 : -11);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(
        QPolygonF({QPointF(x0, r.center().y() - 14), QPointF(x1, r.center().y()), QPointF(x0, r.center().y() + 14)}));
}

void magnifier(QPainter& p, const QRectF& r, bool plus)
{
    toolFace(p, r);
    const qreal s = r.width() / 64.0;
    // The lens is moved up and left to make room for the handle: at 64 pixels its centre is (28,
    // 28), and the handle runs from (38, 38) to (48, 48).
    const QPointF c = r.center() - QPointF(4 * s, 4 * s);
    // toolFace left a white brush, which would fill the lens and hide the white strokes inside it.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 13 * s, 13 * s);
    p.drawLine(c + QPointF(10 * s, 10 * s), c + QPointF(20 * s, 20 * s));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // The horizontal stroke alone makes the minus; the plus adds the upright one.
    p.drawLine(c - QPointF(6 * s, 0), c + QPointF(6 * s, 0));
    if (plus)
        p.drawLine(c - QPointF(0, 6 * s), c + QPointF(0, 6 * s));
}

} // namespace

// Returns 2 for wrong usage, 1 when the folder or at least one picture could not be written, and 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: mm_images <output dir>\n";
        return 2;
    }
    gOutDir = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates missing parent folders and succeeds where the folder is already there,
    // so the tool can be run again over its own output.
    if (!QDir().mkpath(gOutDir)) {
        QTextStream(stderr) << "mm_images: cannot create " << gOutDir << "\n";
        return 1;
    }

    draw(
        QStringLiteral("logo.bmp"), 240, 80,
        [](QPainter& p, const QRectF& r) {
            // Covers the whole picture, which has no alpha channel to keep the transparent start
            // of draw.
            p.fillRect(r, QColor(12, 30, 60));
            p.setPen(QPen(QColor(0, 200, 255), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // a stylised mould: two halves and an eye between them
            p.drawRect(QRectF(20, 15, 50, 50));
            p.drawRect(QRectF(170, 15, 50, 50));
            p.drawEllipse(QPointF(120, 40), 26, 16);
            // Set only now, so that the frames and the outer ellipse stay outlines and just the
            // small circle is filled.
            p.setBrush(QColor(0, 200, 255));
            p.drawEllipse(QPointF(120, 40), 7, 7);
        },
        QImage::Format_RGB32);

    // The panel's size: a box centres the picture without scaling it, so
    // the picture must cover the largest box (the account administration is
    // 1600 x 800), or its white texts stand on the bare window colour.
    draw(QStringLiteral("background.png"), 1920, 1080, [](QPainter& p, const QRectF& r) {
        verticalGradient(p, r, QColor(34, 52, 82), QColor(10, 18, 34));
        p.setPen(QPen(QColor(80, 120, 170), 3));
        p.setBrush(Qt::NoBrush);
        // The inset is half the pen width, which keeps the whole 3 pixel frame inside the picture.
        p.drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
    });

    draw(QStringLiteral("title.png"), 1024, 60, [](QPainter& p, const QRectF& r) {
        verticalGradient(p, r, QColor(40, 90, 160), QColor(16, 40, 80));
        p.setPen(QPen(QColor(0, 200, 255), 2));
        // One pixel up from the edge, the 2 pixel line fills the rows from 58 to 60; on the edge
        // itself half of it would be cut off.
        p.drawLine(r.bottomLeft() - QPointF(0, 1), r.bottomRight() - QPointF(0, 1));
    });

    draw(QStringLiteral("line.png"), 1024, 4, [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.topRight());
        // Both ends have the middle's colour with alpha 0, so the line fades out without changing
        // its tint.
        g.setColorAt(0, QColor(0, 200, 255, 0));
        g.setColorAt(0.5, QColor(0, 200, 255));
        g.setColorAt(1, QColor(0, 200, 255, 0));
        p.fillRect(r, g);
    });

    draw(QStringLiteral("edit.png"), 120, 50, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(90, 130, 180), 2));
        p.setBrush(QColor(245, 248, 252));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    });

    // Slider pictures: the empty track, its filled part and the handle.
    draw(QStringLiteral("sliderd.png"), 400, 14, [](QPainter& p, const QRectF& r) {
        verticalGradient(p, r.adjusted(1, 2, -1, -2), QColor(20, 30, 45), QColor(70, 90, 120), 5);
    });
    // Same size and inset as the track above, so the two pictures line up when one is laid over
    // the other. The track is dark at the top and looks sunken; this one is light at the top.
    draw(QStringLiteral("slideru.png"), 400, 14, [](QPainter& p, const QRectF& r) {
        verticalGradient(p, r.adjusted(1, 2, -1, -2), QColor(120, 190, 255), QColor(30, 100, 190), 5);
    });
    draw(QStringLiteral("slidert.png"), 40, 60, [](QPainter& p, const QRectF& r) {
        verticalGradient(p, r.adjusted(2, 2, -2, -2), QColor(235, 240, 245), QColor(160, 170, 185), 8);
        p.setPen(QPen(QColor(40, 40, 40, 160), 2));
        // Three grip lines, 7 pixels apart about the centre: x is 13, 20 and 27, and y runs from
        // 18 to 42.
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(r.center().x() + i * 7, r.top() + 18), QPointF(r.center().x() + i * 7, r.bottom() - 18));
    });

    draw(QStringLiteral("buttonu.png"), 150, 70, [](QPainter& p, const QRectF& r) {
        verticalGradient(p, r.adjusted(1, 1, -1, -1), QColor(80, 130, 200), QColor(30, 60, 120), 10);
    });
    // Same shape as the button before it with the shading turned over, dark at the top, so that
    // swapping the two pictures looks like pressing without moving the outline.
    draw(QStringLiteral("buttond.png"), 150, 70, [](QPainter& p, const QRectF& r) {
        verticalGradient(p, r.adjusted(1, 1, -1, -1), QColor(25, 50, 100), QColor(60, 110, 180), 10);
    });

    // Signal lamps: OUT1 is drawn for an inactive signal, OUT0 for an active one.
    draw(QStringLiteral("OUT1.png"), 40, 40,
         [](QPainter& p, const QRectF& r) { lamp(p, r, QColor(90, 95, 100), QColor(40, 40, 40)); });
    draw(QStringLiteral("OUT0.png"), 40, 40,
         [](QPainter& p, const QRectF& r) { lamp(p, r, QColor(40, 220, 60), QColor(20, 90, 30)); });

    draw(QStringLiteral("Origin.png"), 64, 64, [](QPainter& p, const QRectF& r) {
        toolFace(p, r);
        // Without this the ring would be filled white and swallow the cross lines within it.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.center(), 12, 12);
        p.drawLine(r.center() - QPointF(20, 0), r.center() + QPointF(20, 0));
        p.drawLine(r.center() - QPointF(0, 20), r.center() + QPointF(0, 20));
    });
    draw(QStringLiteral("MoveUp.png"), 64, 64, [](QPainter& p, const QRectF& r) { arrow(p, r, 0); });
    draw(QStringLiteral("MoveDown.png"), 64, 64, [](QPainter& p, const QRectF& r) { arrow(p, r, 180); });
    draw(QStringLiteral("MoveLeft.png"), 64, 64, [](QPainter& p, const QRectF& r) { arrow(p, r, 270); });
    draw(QStringLiteral("MoveRight.png"), 64, 64, [](QPainter& p, const QRectF& r) { arrow(p, r, 90); });
    draw(QStringLiteral("EnlargeScale.png"), 64, 64, [](QPainter& p, const QRectF& r) { magnifier(p, r, true); });
    draw(QStringLiteral("ReductionScale.png"), 64, 64, [](QPainter& p, const QRectF& r) { magnifier(p, r, false); });

    // Wait box: a ring of dots fading round.
    draw(QStringLiteral("wait.png"), 64, 64, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            // Each dot starts from a saved state; otherwise the shifts and turns would add up from
            // dot to dot.
            p.save();
            p.translate(r.center());
            p.rotate(i * 45.0);
            // Alpha grows from 60 at the top dot to 228 at the eighth, clockwise in steps of 45
            // degrees, which gives the fading tail.
            p.setBrush(QColor(0, 200, 255, 60 + i * 24));
            p.drawEllipse(QPointF(0, -22), 6, 6);
            p.restore();
        }
    });
    // Zoom slider button: hide (an open eye) and show (a crossed-out eye).
    auto eye = [](bool crossed) {
        // crossed is captured by value because this painter function outlives the call of eye that
        // made it.
        return [crossed](QPainter& p, const QRectF& r) {
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            QPainterPath lid;
            lid.moveTo(r.left() + 4, r.center().y());
            // The curve only goes halfway to its control point: in a picture 70 high the control
            // point is at 8, the corners are at 35, and the upper lid peaks at 21.5.
            lid.quadTo(r.center().x(), r.top() + 8, r.right() - 4, r.center().y());
            lid.quadTo(r.center().x(), r.bottom() - 8, r.left() + 4, r.center().y());
            p.drawPath(lid);
            p.setBrush(Qt::white);
            p.drawEllipse(r.center(), 6, 6);
            // Drawn last, so the red stroke lies over both lid and pupil.
            if (crossed) {
                p.setPen(QPen(QColor(255, 80, 80), 4, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(r.topLeft() + QPointF(8, 8), r.bottomRight() - QPointF(8, 8));
            }
        };
    };
    draw(QStringLiteral("hide.png"), 50, 70, eye(false));
    draw(QStringLiteral("show.png"), 50, 70, eye(true));

    // Check boxes: the ticked mark of the kit's check box (drawn over its
    // white rounded square), and the unticked and ticked boxes of the
    // settings dialogs (on their grey background).
    draw(QStringLiteral("check.png"), 32, 32,
         [](QPainter& p, const QRectF& r) { tick(p, r, QColor(0, 150, 170), 4.5); });
    draw(QStringLiteral("CheckBox1.png"), 32, 32, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(Qt::white, 2.5));
        // A nearly clear white, so the background behind the box shows through.
        p.setBrush(QColor(255, 255, 255, 30));
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);
    });
    draw(QStringLiteral("CheckBox2.png"), 32, 32, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(Qt::white, 2.5));
        p.setBrush(QColor(0, 188, 212));
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);
        // The smaller rectangle keeps the tick clear of the frame, and it has to come after the
        // box, whose fill would cover it.
        tick(p, r.adjusted(3, 3, -3, -3), Qt::white, 4);
    });
    // Step buttons of the date and time editors: right steps up, left down.
    draw(QStringLiteral("left.png"), 60, 60, [](QPainter& p, const QRectF& r) { stepButton(p, r, false); });
    draw(QStringLiteral("right.png"), 60, 60, [](QPainter& p, const QRectF& r) { stepButton(p, r, true); });
    // Close button of the text viewer: a white cross on a red disc.
    draw(QStringLiteral("error.png"), 40, 40, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(120, 20, 20), 1.5));
        p.setBrush(QColor(215, 50, 50));
        p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        // The square that holds the cross, from 12 to 28 both ways; its diagonals are the two
        // strokes.
        const QRectF x = r.adjusted(12, 12, -12, -12);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    });
    // Help button of the main window: a white question mark on a blue disc,
    // drawn as strokes (the tool has no fonts).
    draw(QStringLiteral("help.png"), 70, 70, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(20, 60, 120), 2));
        p.setBrush(QColor(40, 110, 200));
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF c = r.center();
        QPainterPath mark;
        mark.arcMoveTo(QRectF(c.x() - 12, c.y() - 24, 24, 24), 160);
        // Angles count anticlockwise from three o'clock, so -250 runs clockwise from 160 over the
        // top and ends at -90, the bottom of the circle. That point is the picture's centre, and
        // the stem goes straight down from it.
        mark.arcTo(QRectF(c.x() - 12, c.y() - 24, 24, 24), 160, -250);
        mark.lineTo(c.x(), c.y() + 6);
        p.drawPath(mark);
        // The 7 pixel pen would make the dot swell by 3.5 all round and close most of the gap
        // below the stem.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(c.x(), c.y() + 18), 4.5, 4.5);
    });

    // Logo of the right button bar (a smaller mould mark); the bar falls back
    // to the BMP when the PNG is missing.
    for (const QString& name : {QStringLiteral("logo2.png"), QStringLiteral("logo2.bmp")}) {
        draw(
            name, 150, 60,
            [](QPainter& p, const QRectF& r) {
                p.fillRect(r, QColor(12, 30, 60));
                p.setPen(QPen(QColor(0, 200, 255), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawRect(QRectF(12, 12, 30, 36));
                p.drawRect(QRectF(108, 12, 30, 36));
                p.drawEllipse(QPointF(75, 30), 16, 10);
            },
            QImage::Format_RGB32);
    }
    // Region editor's show/hide toggle: an eye, open and crossed out.
    auto toggleEye = [](QPainter& p, const QRectF& r, bool crossed) {
        p.setPen(QPen(QColor(230, 230, 230), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath lids;
        lids.moveTo(r.left() + 8, r.center().y());
        lids.quadTo(r.center().x(), r.top() + 8, r.right() - 8, r.center().y());
        lids.quadTo(r.center().x(), r.bottom() - 8, r.left() + 8, r.center().y());
        p.drawPath(lids);
        p.drawEllipse(r.center(), 7, 7);
        if (crossed)
            p.drawLine(r.topLeft() + QPointF(12, 12), r.bottomRight() - QPointF(12, 12));
    };
    // Capturing toggleEye by reference is enough here, as draw calls the painter function before
    // it returns.
    draw(QStringLiteral("ShowHide.png"), 64, 64, [&](QPainter& p, const QRectF& r) { toggleEye(p, r, false); });
    draw(QStringLiteral("ShowHideChecked.png"), 64, 64, [&](QPainter& p, const QRectF& r) { toggleEye(p, r, true); });
    // IO status bar icons: a logged-in person and a USB disk.
    draw(QStringLiteral("login.png"), 40, 40, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 200, 90));
        // The head ends at y 21 and the shoulders begin at 23, which leaves a thin gap between
        // them. These are fixed positions for a 40 pixel picture and do not scale with r.
        p.drawEllipse(QPointF(r.center().x(), 13), 8, 8);
        p.drawRoundedRect(QRectF(8, 23, 24, 15), 7, 7);
    });
    draw(QStringLiteral("disk.png"), 40, 40, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(20, 20, 20), 1.5));
        p.setBrush(QColor(200, 200, 210));
        p.drawRoundedRect(QRectF(10, 14, 20, 24), 3, 3);
        p.setBrush(QColor(150, 150, 160));
        // The plug's lower edge at y 14 meets the top of the body, so both sizes must change
        // together.
        p.drawRect(QRectF(14, 4, 12, 10));
        Q_UNUSED(r)
    });

    // Network settings: a Wi-Fi card's mark, a card row's edit button and
    // the refresh button of the services' settings.
    draw(QStringLiteral("wifi.png"), 40, 40, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(120, 200, 255), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Common centre of the three arcs and the dot, (20, 32); the widest arc then reaches up to
        // y 10.
        const QPointF base(r.center().x(), r.bottom() - 8);
        // drawArc counts in sixteenths of a degree: starting at 45 and spanning 90 gives a quarter
        // circle that opens straight up.
        for (qreal radius : {8.0, 15.0, 22.0})
            p.drawArc(QRectF(base.x() - radius, base.y() - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 200, 255));
        p.drawEllipse(base, 3, 3);
    });
    draw(QStringLiteral("modify.png"), 40, 40, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        // The slanted stroke runs from (32, 8) to (12, 28) and stops above the yellow line at y
        // 34.
        p.drawLine(QPointF(r.right() - 8, r.top() + 8), QPointF(r.left() + 12, r.bottom() - 12));
        p.setPen(QPen(QColor(241, 194, 50), 2));
        p.drawLine(QPointF(r.left() + 8, r.bottom() - 6), QPointF(r.right() - 6, r.bottom() - 6));
    });
    draw(QStringLiteral("Rotate.png"), 60, 40, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(r.center().x() - 13, r.center().y() - 13, 26, 26);
        // Runs anticlockwise from 60 to 340 degrees, which leaves a gap of 80 degrees at the upper
        // right for the arrow head.
        p.drawArc(ring, 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The arc's starting point, near enough: 13 times the cosine of 60 degrees is 6.5, and 1.5
        // is close to the true drop of 1.7 from the ring's top. A change of radius or start angle
        // has to be worked in here as well.
        const QPointF tip(ring.center().x() + 6.5, ring.top() + 1.5);
        p.drawPolygon(QPolygonF({tip + QPointF(-6, -7), tip + QPointF(6, 0), tip + QPointF(-6, 7)}));
    });

    // One failed picture is enough for 1, even though all the others were written.
    return gOk ? 0 : 1;
}
