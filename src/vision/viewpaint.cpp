// Drawing of the camera view for the six image sources (gSource): -1
// monitoring, 0 template (regions edited), 1 live picture in the editor,
// 2 latest NG pictures, 3 and 4 saved OK and NG pictures.
#include <QPainter>
#include <QResizeEvent>
#include <QTransform>
#include <cmath>
#include <cstring>

#include "core/imageconvert.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/visionhooks.h"

namespace {

// The size is in pixels of the painter's own coordinates, so text drawn under a scale grows and
// shrinks with the view.
QFont fontOf(int pixelSize)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(pixelSize);
    f.setWeight(50);
    return f;
}

// Shared by the legend and the area squares in the regions, which is how the two are matched by
// eye.
const QColor kAreaColour(QStringLiteral("#E9967A"));
const QColor kHintColour(Qt::yellow);

// Parameter part of a region label, by detection type and source.
QString paramText(const CammerSingleton& m, int d, int r, bool editing)
{
    // The unsigned copies are for the parameters that hold several packed values; shifting them
    // brings in no sign bits.
    const int p1 = m.param1[d][r], p2 = m.param2[d][r], p3 = m.param3[d][r];
    const unsigned u1 = unsigned(p1), u2 = unsigned(p2), u3 = unsigned(p3), u4 = unsigned(m.param4[d][r]);
    const bool showAll = gpWPara && gpWPara->isShowAll;
    const int areaMin = gpWPara ? gpWPara->defect_areaMin : 0;
    const int minWH = gpWPara ? gpWPara->defect_minWH : 0;
    switch (m.funcType[d][r]) {
    case 0:
        // Without gpWPara showAll is false and both common limits are 0, so zeros are shown here.
        if (!showAll)
            return editing ? QStringLiteral("%1, %2, %3").arg(p1).arg(areaMin).arg(minWH) : QString::number(areaMin);
        return editing ? QStringLiteral("%1,%2,%3").arg(p1).arg(p2).arg(p3) : QString::number(p2);
    case 1:
        // The editor adds a second range from the two low bytes of param3: 0x1E0A reads as 10--30.
        return editing ? QStringLiteral("%1--%2,%3--%4").arg(p1).arg(p2).arg(u3 & 0xFFu).arg((u3 >> 8) & 0xFFu)
                       : QStringLiteral("%1--%2").arg(p1).arg(p2);
    case 4:
    case 5:
        // Only the low byte of param1 is shown.
        return editing ? QStringLiteral("%1, %2").arg(u1 & 0xFFu).arg(p2) : QString::number(p2);
    case 6:
        return QString::number(p1);
    case 7:
    case 8:
        // param2 holds the range, lower limit in the low 16 bits: 0x00C80064 reads as 100--200.
        return editing ? QStringLiteral("%1,%2--%3,%4").arg(u1 & 0xFFu).arg(u2 & 0xFFFFu).arg(u2 >> 16).arg(p3)
                       : QStringLiteral("%1--%2").arg(u2 & 0xFFFFu).arg(u2 >> 16);
    case 9:
        return QStringLiteral("%1, %2").arg(u4 & 0xFFFFu).arg(u4 >> 16);
    default:
        return QString::number(p2);
    }
}

// Image bounding rectangle of a region (empty for an unknown kind).
QRect imageBox(const CammerSingleton& m, int d, int r)
{
    switch (m.roiType[d][r]) {
    case CammerSingleton::KindRect:
        return m.rects[d][r].imageRect;
    case CammerSingleton::KindCircle:
        return m.circles[d][r].imageRect;
    case CammerSingleton::KindPolygon:
    case CammerSingleton::KindHand:
        return m.polygons[d][r].imageRect;
    default:
        // An empty rectangle makes the pixel marking in paintLive() skip the region.
        return QRect();
    }
}

// Screen anchor of a region's label.
QPoint labelAnchor(const CammerSingleton& m, int d, int r)
{
    // Unlike imageBox(), this uses the screen shapes, which paintRegion() draws under the window
    // scale. A polygon without nodes gives (0, 0), and the default branch serves rectangles.
    switch (m.roiType[d][r]) {
    case CammerSingleton::KindCircle:
        return m.circles[d][r].rect.topLeft();
    case CammerSingleton::KindPolygon:
    case CammerSingleton::KindHand:
        return m.polygons[d][r].usedCount() > 0 ? QPoint(m.polygons[d][r].nodes[0]) : QPoint();
    default:
        return m.rects[d][r].rect.topLeft();
    }
}

} // namespace

// The paint methods read the scales and do not work them out, so the setters have to run when the
// widget changes size.
void CammerWidget::resizeEvent(QResizeEvent* event)
{
    setWinSW();
    setWinSH();
    setShowSW();
    setShowSH();
    QWidget::resizeEvent(event);
}

// Rebuilds the drawing buffer from the untouched dispFrame. paintLive() writes its coloured marks
// into dispRGBA itself, so without this the marks of the paint before would stay in the picture.
void CammerWidget::refreshRGBA()
{
    if (!dispFrame || !dispRGBA)
        return;
    if (gisColor)
        std::memcpy(dispRGBA, dispFrame, size_t(frameLen));
    else
        Gray2RGBA(dispFrame, reinterpret_cast<int*>(dispRGBA), imageW, imageH);
}

// Picks one painter by gSource, then lays the warning over its result. Saved and recent pictures
// are shown even at a position without a camera; the live view needs both a camera and a frame.
void CammerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (gSource == 3 || gSource == 4)
        paintRecord(p, gSource);
    else if (gSource == 2)
        paintRecent(p);
    else if (cameraIndex < numCamera && dispFrame)
        paintLive(p);
    if (hold == Hold::None && !otherSize)
        return;
    // A view judged lost whatever its camera does says so over its picture
    // (a position without camera has none).
    if (!dispFrame)
        p.fillRect(rect(), Qt::black);
    p.save();
    // The warning is laid out in coordinates gShowW wide and scaled to the tile, so it fits a
    // small view as well as a large one.
    p.scale(double(winScaleX), double(winScaleY));
    p.setFont(fontOf(35));
    p.setPen(Qt::red);
    // Drawn only without a frame, when no live view has written this title. The two empty
    // arguments remove the places for step and status, and trimmed() drops the spaces they leave.
    if (!dispFrame)
        p.drawText(5, 40, gaLanStr[313][gLan].arg(cameraIndex + 1).arg(QString(), QString()).trimmed());
    p.drawText(QRect(5, 120, gShowW - 10, 200), Qt::AlignLeft | Qt::AlignTop, gaLanStr[39][gLan]);
    p.restore();
}

// The zoom of the camera shown alone: shift, then scale.
static void applyZoom(QPainter& p, int cameraIndex)
{
    // Tiles of other cameras stay unzoomed. As the shift comes before the scale, the offset is in
    // widget pixels and is not enlarged: with offset 100 and zoom 2, x 50 is drawn at 100 + 2 * 50
    // = 200.
    if (gpVisionHooks && gpVisionHooks->shownCamera() == cameraIndex) {
        p.translate(double(gpVisionHooks->zoomOffsetX()), double(gpVisionHooks->zoomOffsetY()));
        p.scale(double(gpVisionHooks->zoomScale()), double(gpVisionHooks->zoomScale()));
    }
}

static void applyZoomAlways(QPainter& p)
{
    // The same transform without the camera test, for the saved and recent pictures.
    if (gpVisionHooks) {
        p.translate(double(gpVisionHooks->zoomOffsetX()), double(gpVisionHooks->zoomOffsetY()));
        p.scale(double(gpVisionHooks->zoomScale()), double(gpVisionHooks->zoomScale()));
    }
}

void CammerWidget::paintRecord(QPainter& p, int source)
{
    const int d = gpVisionHooks ? gpVisionHooks->editingStep() : 0;
    // Without hooks a default record is used, so the method needs no further check for them.
    const RecordPicture rec = gpVisionHooks ? gpVisionHooks->recordPicture() : RecordPicture();
    p.setFont(fontOf(35));
    p.setPen(Qt::green);
    // With no record the picture is left out, but the texts are still drawn.
    if (rec.count > 0 && !rec.picture.isNull()) {
        p.save();
        applyZoomAlways(p);
        p.drawImage(rect(), rec.picture);
        p.restore();
    }
    const QString head = gaLanStr[218][gLan].arg(rec.camera + 1).arg(stepName(d));
    p.drawText(5, 40, head);
    // Language 3 has a layout of its own: the record text goes on a second line and the picture
    // count is left out.
    if (gLan == 3) {
        p.drawText(655, 85, rec.text);
        return;
    }
    // The index counts from 0 and is shown from 1.
    p.drawText(705, 40,
               tr("%1图片数 %2 / %3")
                   .arg(source == 3 ? QStringLiteral("OK") : QStringLiteral("NG"))
                   .arg(rec.index + 1)
                   .arg(rec.count));
    p.drawText(1205, 40, rec.text);
}

void CammerWidget::paintRecent(QPainter& p)
{
    // Clamped because d indexes arrays of eight steps below.
    const int d = qBound(0, gpVisionHooks ? gpVisionHooks->editingStep() : 0, 7);
    if (dispFrame) {
        refreshRGBA();
        p.save();
        applyZoomAlways(p);
        p.drawImage(rect(), dispImage);
        p.restore();
    }
    QString status;
    QColor colour;
    // Retraining takes precedence over run state 3, which takes precedence over the normal status.
    if (isReTrain[d]) {
        status = gaLanStr[310][gLan];
        colour = Qt::cyan;
    } else if (gpVisionHooks && gpVisionHooks->runState() == 3) {
        status = gaLanStr[311][gLan];
        colour = Qt::red;
    } else {
        status = gaLanStr[312][gLan];
        colour = Qt::green;
    }
    p.setFont(fontOf(35));
    p.setPen(colour);
    p.drawText(5, 40, gaLanStr[313][gLan].arg(cameraIndex + 1).arg(stepName(d), status));
    p.setPen(Qt::green);
    // recentCount may run past ten, but the total shown stops there: 37 is shown as 10.
    p.drawText(700, 40, gaLanStr[314][gLan].arg(stepName(d)).arg(curRecent + 1).arg(qMin(recentCount[d], 10)));
    // In C++ the remainder of a negative number is negative, hence the second step: for curRecent
    // -3 it is -3 + 10 = 7, a valid index.
    p.drawText(5, 80, recentTimes[d][((curRecent % 10) + 10) % 10]);
}

// Paints in layers. Defects and ignored pixels are coloured in the buffer first, and the picture
// is drawn from it. Banner and regions follow under the zoom, then the status texts without it,
// and last the shape being drawn, zoomed again. Each layer sits in its own save() and restore(),
// so its transform does not reach the next.
void CammerWidget::paintLive(QPainter& p)
{
    VisionHooks* h = gpVisionHooks;
    const bool editing = gSource == 0;
    // The editor shows editModel with the step being edited, any other source liveModel with the
    // step being inspected.
    const CammerSingleton* model = editing ? editModel : liveModel;
    const int d = qBound(0, editing ? (h ? h->editingStep() : 0) : (h ? h->detectingStep() : 0), 7);
    const int alarm = h ? h->alarmState() : 0;
    const bool shownAlone = h && h->shownCamera() == cameraIndex;
    // Without a model the count is 0, otherwise it is limited to 100 regions.
    const int count = model ? qBound(0, model->roiCount[d], 100) : 0;

    // The picture with its marks.
    refreshRGBA();
    if (model) {
        // Defects show for a failed result, or in blink phase 1 of alarm state 2 on the live
        // picture. Phase 2 shows the ignore mask instead, so the two alternate.
        const bool showDefects = (!isOK && h && h->resultShowing()) || (alarm == 2 && gSource == 1 && alarmBlink == 1);
        const bool showIgnore = editing || (alarm == 2 && gSource == 1 && alarmBlink == 2);
        const QRect frame(0, 0, imageW, imageH);
        // Colours the pixels inside a box whose map byte is not 0. Map and buffer are both stored
        // row by row without gaps: at width 640, pixel (3, 2) is element 2 * 640 + 3 = 1283.
        auto mark = [this, &frame](const QRect& box, const unsigned char* map, QRgb colour) {
            // Clipping to the frame keeps the index inside both arrays when a region reaches over
            // the edge.
            const QRect area = box.intersected(frame);
            if (!map || area.isEmpty())
                return;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (map[size_t(y) * size_t(imageW) + size_t(x)])
                        dispRGBA[size_t(y) * size_t(imageW) + size_t(x)] = colour;
        };
        for (int r = 0; r < count; ++r) {
            const QRect box = imageBox(*model, d, r);
            if (showDefects && !roiOK[d][r])
                mark(box, defectMap, qRgb(255, 0, 0));
            // Comes after the defects, so where both maps are set within a region, the ignore
            // colour wins.
            if (showIgnore)
                mark(box, editing ? shownIgnore(d) : ignoreMask[d], qRgb(0, 255, 255));
        }
        // The preview marks the selected region alone. curRoi is -1 when nothing is selected, and
        // it may be past the end when the model has fewer regions, hence both bounds.
        if (isPreview && curRoi >= 0 && curRoi < count)
            mark(imageBox(*model, d, curRoi), defectMap, qRgb(0, 255, 255));
    }
    p.save();
    if (shownAlone)
        applyZoom(p, cameraIndex);
    // The marks are pixels of the picture by now, so they are stretched and zoomed exactly with
    // it.
    p.drawImage(rect(), dispImage);

    // The result banner.
    if (alarm == 1 || (alarm == 0 && gSource == 1) || (alarm == 2 && gSource == 1)) {
        // Nested inside the zoom, so the banner moves and grows with the picture, unlike the
        // status texts further down.
        p.save();
        p.scale(double(winScaleX), double(winScaleY));
        p.setFont(fontOf(100));
        p.setPen(isOK ? Qt::green : Qt::red);
        p.drawText(5, 200, isOK ? QStringLiteral("OK") : QStringLiteral("NG"));
        p.restore();
    }

    // The regions.
    QString keptLabel;
    // Alarm states 0 and 1 show the regions for every source that comes here. State 2 shows them
    // in the editor and on the live picture, state 3 in the editor alone.
    const bool drawRegions =
        alarm == 0 || alarm == 1 || ((alarm == 2 || alarm == 3) && (editing || (gSource == 1 && alarm == 2)));
    if (model && drawRegions) {
        p.setFont(fontOf(30));
        if (alarm == 0)
            p.setPen(Qt::darkBlue);
        const bool showAll = gpWPara && gpWPara->isShowAll;
        // Legend of the two common limits, placed from the lower edge in unscaled widget pixels.
        // At height 600, bottom is 599 and the rows cover 510 to 539 and 555 to 584. The numbers
        // appear only with isShowAll off, when the common limits apply in place of the regions'
        // own.
        if (editing) {
            const int bottom = height() - 1;
            p.save();
            p.setPen(Qt::blue);
            p.drawText(QRect(QPoint(10, bottom - 89), QPoint(159, bottom - 60)), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 :").arg(gaLanStr[22][gLan]));
            p.fillRect(QRect(QPoint(160, bottom - 89), QPoint(189, bottom - 60)), Qt::blue);
            if (!showAll && gpWPara)
                p.drawText(QRect(QPoint(205, bottom - 89), QPoint(354, bottom - 60)), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::number(gpWPara->defect_minWH));
            p.setPen(kAreaColour);
            p.drawText(QRect(QPoint(10, bottom - 44), QPoint(159, bottom - 15)), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 :").arg(gaLanStr[24][gLan]));
            p.fillRect(QRect(QPoint(160, bottom - 44), QPoint(189, bottom - 15)), kAreaColour);
            if (!showAll && gpWPara)
                p.drawText(QRect(QPoint(205, bottom - 44), QPoint(354, bottom - 15)), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::number(gpWPara->defect_areaMin));
            p.restore();
        }
        for (int r = 0; r < count; ++r) {
            if (editing) {
                // A selected region is shown alone, except in move mode 2, where the others stay
                // visible.
                if (curRoi >= 0 && r != curRoi && moveMode != 2)
                    continue;
            } else if (model->funcType[d][r] == 3) {
                // Regions of type 3 are drawn in the editor only.
                continue;
            }
            paintRegion(p, *model, d, r, editing, keptLabel);
        }
    }
    p.restore();

    // Status texts, scaled with the tile but not zoomed.
    p.save();
    p.scale(double(winScaleX), double(winScaleY));
    QString status;
    QColor colour = Qt::green;
    // Same precedence as in paintRecent(), but the normal status is split by cycle phase. Without
    // hooks phase 3 is assumed.
    if (isReTrain[d]) {
        status = gaLanStr[310][gLan];
        colour = Qt::cyan;
    } else if (h && h->runState() == 3) {
        status = gaLanStr[311][gLan];
        colour = Qt::red;
    } else {
        switch (h ? h->cyclePhase() : 3) {
        case 1:
            status = gaLanStr[312][gLan];
            break;
        case 2:
            status = gaLanStr[528][gLan];
            break;
        case 3:
            status = gaLanStr[529][gLan];
            break;
        default:
            break;
        }
    }
    p.setFont(fontOf(35));
    p.setPen(colour);
    p.drawText(5, 40, gaLanStr[313][gLan].arg(cameraIndex + 1).arg(stepName(d), status));

    if (h) {
        // The first step with a running delay ends the search, even if its rest is too short to be
        // shown. Three significant digits are printed: 1.2345 gives 1.23.
        for (int s = 0; s < 8; ++s) {
            float remain = 0.0f;
            if (!h->delayCounting(s, &remain))
                continue;
            if (remain > 0.02f) {
                p.setFont(fontOf(45));
                p.drawText(5, 90, QString::number(double(remain), 'g', 3));
            }
            break;
        }
    }

    p.setFont(fontOf(35));
    p.setPen(Qt::green);
    if (editing)
        p.drawText(850, 40, gaLanStr[315][gLan].arg(curTemp + 1).arg(tempCount[d]).arg(keptLabel));
    else
        p.drawText(750, 40,
                   gaLanStr[316][gLan]
                       .arg(h ? h->failCycleCount(cameraIndex) : 0)
                       .arg(h ? h->allCycleCount(cameraIndex) : 0)
                       .arg(fps));
    if (editing) {
        // shownAlone is true only when h is set, so h needs no check of its own here.
        if (shownAlone && alarm != 1 && gisColor) {
            // Red, green and blue are taken from the low three bytes: 0xFF102030 reads as 16, 32,
            // 48.
            const unsigned v = h->touchedPixel();
            p.drawText(800, 80,
                       tr("颜色：") +
                           QStringLiteral("%1, %2, %3").arg((v >> 16) & 0xFFu).arg((v >> 8) & 0xFFu).arg(v & 0xFFu));
        }
        p.drawText(5, 80, gTempTime);
    }
    p.restore();

    // The shape being drawn.
    p.save();
    // Zoomed like the picture but without the window scale, so the points are taken in the
    // unscaled coordinates of the widget.
    if (shownAlone)
        applyZoom(p, cameraIndex);
    p.setPen(Qt::green);
    const int mode = h ? h->drawMode() : 0;
    if (touchAction == 1) {
        if (mode == 2 && drawPointCount > 0) {
            // Limits how many points are read from drawPoints, whatever the counter says.
            const int n = qMin(drawPointCount, 8096);
            QPen pen = p.pen();
            pen.setWidth(2);
            p.setPen(pen);
            // For a polygon set point by point, the hint on how to finish appears from the third
            // point on. It is centred in the bounding box of the points: x from 100 to 300 gives
            // centre 200.
            if (gpWPara && gpWPara->isContinueDraw && n > 2 && !(h && h->drawHand())) {
                int x1 = drawPoints[0].x(), x2 = x1, y1 = drawPoints[0].y(), y2 = y1;
                for (int i = 1; i < n; ++i) {
                    x1 = qMin(x1, drawPoints[i].x());
                    x2 = qMax(x2, drawPoints[i].x());
                    y1 = qMin(y1, drawPoints[i].y());
                    y2 = qMax(y2, drawPoints[i].y());
                }
                const QPoint centre((x1 + x2) / 2, (y1 + y2) / 2);
                p.setFont(fontOf(35));
                p.drawText(QRect(centre.x() - 200, centre.y() - 25, 400, 50), Qt::AlignCenter, tr("双击结束"));
                // The outline below is drawn with this pen too, so its colour changes together
                // with the hint.
                pen.setColor(Qt::magenta);
                p.setPen(pen);
            }
            // An open outline leaves out the line from the last point back to the first.
            if (gpWPara && gpWPara->isDrawPolygonOpen)
                p.drawPolyline(drawPoints, n);
            else
                p.drawPolygon(drawPoints, n, Qt::OddEvenFill);
            pen.setColor(Qt::cyan);
            p.setPen(pen);
            // A ring of 10 pixels marks the starting point, from 5 before it to 4 after it.
            p.drawEllipse(QRect(QPoint(drawPoints[0].x() - 5, drawPoints[0].y() - 5),
                                QPoint(drawPoints[0].x() + 4, drawPoints[0].y() + 4)));
        } else if (mode == 4) {
            drawCircle.Draw(p);
        } else if (mode == 1) {
            drawRect.Draw(p);
        }
    }
    p.restore();
}

// Draws one region in two coordinate systems. The size squares and the hint are placed by image
// position times screen scale, before the window scale is set; outline and label are screen shapes
// drawn under the window scale. A zoom set by the caller applies to both.
void CammerWidget::paintRegion(QPainter& p, const CammerSingleton& m, int d, int r, bool editing, QString& keptLabel)
{
    VisionHooks* h = gpVisionHooks;
    const int alarm = h ? h->alarmState() : 0;
    const bool showAll = gpWPara && gpWPara->isShowAll;
    const QRect box = imageBox(m, d, r);
    // The centre and a quarter of the width place the two squares side by side: a box from 100 to
    // 300 has cx 200 and quarter 50, so they sit at image x 150 and 250.
    const int cx = box.left() + (box.right() - box.left()) / 2;
    const int cy = box.top() + (box.bottom() - box.top()) / 2;
    const int quarter = (box.right() - box.left()) / 4;

    if (editing && (curRoi == -1 || curRoi == r)) {
        // Sides of the two squares that show the limits at the region; 0 means that none is drawn.
        // With isShowAll off, the common limits are used for every type.
        int s1 = 0, s2 = 0;
        if (!showAll) {
            s1 = gpWPara ? gpWPara->defect_minWH : 0;
            // An area is shown as the square that has it: a minimum of 400 gives a side of 20.
            s2 = int(std::sqrt(double(gpWPara ? gpWPara->defect_areaMin : 0)));
        } else if (m.funcType[d][r] == 0) {
            s1 = m.param3[d][r];
            // A negative param2 counts as 0, since the root of a negative number is not a number
            // and could not be converted to int.
            s2 = int(std::sqrt(double(qMax(0, m.param2[d][r]))));
        } else if (m.funcType[d][r] == 7 || m.funcType[d][r] == 8) {
            // param3 is taken as a reach to both sides of a centre pixel: 3 gives a side of 7.
            s1 = 2 * m.param3[d][r] + 1;
        }
        // Centred on the point by integer halves. A side of 0 or less draws nothing.
        auto square = [&p](int x, int y, int side, const QColor& c) {
            if (side > 0)
                p.fillRect(QRect(x - side / 2, y - side / 2, side, side), c);
        };
        square(int(std::floor(double(cx - quarter) * double(screenScaleX))),
               int(std::floor(double(cy) * double(screenScaleY))), s1, Qt::blue);
        square(int(std::floor(double(cx + quarter) * double(screenScaleX))),
               int(std::floor(double(cy) * double(screenScaleY))), s2, kAreaColour);
        // The size just set on a slider, for a few seconds after the change.
        if (r == curRoi && gDrawHint > 0)
            square(int(std::floor(double(cx) * double(screenScaleX))),
                   int(std::floor(double(cy) * double(screenScaleY))), gDrawHint, kHintColour);
        // Covers rectangles, circles and shapes drawn by hand. For a polygon set point by point,
        // paintLive() places this hint from the points themselves.
        const int mode = h ? h->drawMode() : 0;
        if (gpWPara && gpWPara->isContinueDraw && curRoi >= 0 &&
            (mode == 1 || mode == 4 || (mode == 2 && h && h->drawHand()))) {
            p.save();
            p.setPen(Qt::green);
            const QPoint c(int(std::floor(double(cx) * double(screenScaleX))),
                           int(std::floor(double(cy) * double(screenScaleY))));
            p.drawText(QRect(c.x() - 200, c.y() - 25, 400, 50), Qt::AlignCenter, tr("双击结束"));
            p.restore();
        }
    }

    p.save();
    p.scale(double(winScaleX), double(winScaleY));
    // Alarm state 0 has no verdict to show, so the neutral colour stays. In the other states a
    // good overall result turns the region green even if its own flag is not set.
    QColor colour = Qt::darkBlue;
    if (alarm != 0)
        colour = (isOK || roiOK[d][r]) ? Qt::green : Qt::red;
    // Comes last, so type 2 is yellow whatever the result.
    if (m.funcType[d][r] == 2)
        colour = Qt::yellow;
    p.setPen(colour);
    switch (m.roiType[d][r]) {
    case CammerSingleton::KindRect:
        m.rects[d][r].Draw(p);
        break;
    case CammerSingleton::KindCircle:
        m.circles[d][r].Draw(p);
        break;
    case CammerSingleton::KindPolygon:
    case CammerSingleton::KindHand: {
        const RePolygon& poly = m.polygons[d][r];
        poly.Draw(p);
        // sizeMode is the index of the node being moved. It is checked against the nodes in use
        // because it can be negative or belong to a longer polygon.
        if (editing && r == curRoi && sizeMode >= 0 && sizeMode < poly.usedCount()) {
            const QPoint n = poly.nodes[sizeMode];
            p.save();
            QPen pen(Qt::cyan);
            pen.setWidth(2);
            p.setPen(pen);
            p.drawEllipse(QRect(QPoint(n.x() - 5, n.y() - 5), QPoint(n.x() + 4, n.y() + 4)));
            p.restore();
        }
        break;
    }
    default:
        break;
    }
    const int count = qBound(0, m.roiCount[d], 100);
    const QString value = QString::number(roiValue[d][r]);
    // The same rule as in the failure images: with more than ten regions the parameters are left
    // out to keep the labels short.
    const QString label = count <= 10
                              ? QStringLiteral("%1: %2 / %3 ").arg(r + 1).arg(paramText(m, d, r, editing), value)
                              : QStringLiteral("%1: %2").arg(r + 1).arg(value);
    const QPoint a = labelAnchor(m, d, r);
    // With a region selected, the label is handed back to the caller, which writes it in the
    // status line, so it does not cover the region being edited.
    if (editing && curRoi >= 0) {
        keptLabel = label;
    } else {
        // In the editor the label sits 3 pixels higher. Both boxes are 25 pixels high: -29 to -5
        // and -26 to -2.
        const int top = editing ? a.y() - 29 : a.y() - 26;
        const int bottom = editing ? a.y() - 5 : a.y() - 2;
        p.drawText(QRect(QPoint(a.x(), top), QPoint(a.x() + 399, bottom)), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    p.restore();
}
