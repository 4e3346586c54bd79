// Images the camera view writes: the failure (and OK) images for the
// image-saving thread, the release stamp on them, re-trained templates and
// the ignore masks.
#include <QDebug>
#include <QMutexLocker>
#include <QPainter>
#include <QVector>
#include <cstring>

#include "core/failimages.h"
#include "core/imageconvert.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "platform/clock.h"
#include "platform/zeropages.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/imagefiles.h"
#include "vision/visionhooks.h"

namespace {

// Built once, on the first call, and shared after that. Entry i is the grey of brightness i, so a
// byte stored in an Indexed8 picture with this table is its own grey value.
const QVector<QRgb>& greyTable()
{
    static const QVector<QRgb> table = [] {
        QVector<QRgb> t(256);
        for (int i = 0; i < 256; ++i)
            t[i] = qRgb(i, i, i);
        return t;
    }();
    return table;
}

// Both numbers are counted from 0 here and from 1 in the folder name: camera 0, step 2 gives
// "./cammer13". The path is relative, so it depends on the working directory of the process.
QString cameraFolder(int camera, int step)
{
    return QStringLiteral("./cammer%1%2").arg(camera + 1).arg(step + 1);
}

// A size in pixels keeps the text at the same height in the picture whatever the resolution of the
// screen.
QFont fontOf(int pixelSize)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(pixelSize);
    return f;
}

// Limit of a region in the failure-image label.
QString limitText(const CammerSingleton& m, int d, int r)
{
    const int p1 = m.param1[d][r], p2 = m.param2[d][r];
    const unsigned int p4 = unsigned(m.param4[d][r]);
    const unsigned int u2 = unsigned(p2);
    switch (m.funcType[d][r]) {
    case 0:
        // With isShowAll off the common minimum area stands in for the region's own limit. Without
        // gpWPara the region's param2 is shown.
        if (gpWPara && !gpWPara->isShowAll)
            return QString::number(gpWPara->defect_areaMin);
        return QString::number(p2);
    case 6:
        return QString::number(p1);
    case 1:
        return QStringLiteral("%1--%2").arg(p1).arg(p2);
    case 7:
    case 8:
        // Two limits are packed in param2, the lower in the low 16 bits: 0x00C80064 gives
        // "100--200". The shift works on the unsigned copy, so a high half with its top bit set
        // does not turn negative.
        return QStringLiteral("%1--%2").arg(u2 & 0xFFFFu).arg(u2 >> 16);
    case 9:
        return QStringLiteral("%1, %2").arg(p4 & 0xFFFFu).arg(p4 >> 16);
    default:
        return QString::number(p2);
    }
}

} // namespace

// Renders the inspected frame with its regions, values and stored rectangles, then copies the
// result to the shared buffer of this camera and step. All the drawing happens before the lock is
// taken, so the mutex is held just for the copy and the index and time that belong to it.
void CammerWidget::SaveFailImage(int detect, int isOk)
{
    if (detect < 0 || detect > 7 || !detectFrame || !liveModel)
        return;
    // dispRGBA is also the buffer that refreshRGBA() fills for the screen, so this rendering lasts
    // there only until the next refresh.
    if (gisColor)
        std::memcpy(dispRGBA, detectFrame, size_t(frameLen));
    else
        Gray2RGBA(detectFrame, reinterpret_cast<int*>(dispRGBA), imageW, imageH);
    // The image wraps dispRGBA without copying it, so the painter below writes straight into that
    // buffer.
    QImage img(reinterpret_cast<uchar*>(dispRGBA), imageW, imageH, imageW * 4, QImage::Format_RGB32);

    const QString header = (gpVisionHooks && gpVisionHooks->safeDoorTrigger()) ? gaLanStr[265][gLan] : QString();
    QPainter p(&img);
    p.setFont(fontOf(26));
    p.setPen(isOk ? Qt::green : Qt::red);
    p.drawText(5, 80, isOk ? QStringLiteral("OK") : QStringLiteral("NG"));
    p.drawText(5, 110, header);

    p.setFont(fontOf(16));
    const CammerSingleton& m = *liveModel;
    const int count = qBound(0, m.roiCount[detect], 100);
    // Kept from one region to the next: a region that sets no anchor, such as a polygon without
    // nodes, puts its label at the position used before.
    QPoint anchor(5, 80);
    int firstFailing = 0; // of this rendering: every NG image names its own
    for (int r = 0; r < count; ++r) {
        const int n = r + 1;
        const bool pass = roiOK[detect][r];
        if (!pass) {
            if (firstFailing == 0)
                firstFailing = n;
            p.setPen(Qt::red);
            // Entry 0 is not a rectangle: its left() holds how many follow. The clamp keeps k
            // between 1 and 99.
            const int stored = qBound(0, roiRects[detect][r][0].left(), 99);
            for (int k = 1; k <= stored; ++k) {
                const QRect& c = roiRects[detect][r][k];
                // right() and bottom() are the last pixels inside a QRect, while drawRect() puts
                // its far line at left + width. With left 10 and right 19 the width passed is 9,
                // and the line falls on pixel 19, the edge itself.
                p.drawRect(QRect(c.left(), c.top(), c.right() - c.left(), c.bottom() - c.top()));
            }
        } else {
            p.setPen(Qt::green);
        }
        switch (m.roiType[detect][r]) {
        case CammerSingleton::KindPolygon:
        case CammerSingleton::KindHand: {
            const RePolygon& poly = m.polygons[detect][r];
            // The polygon is drawn from its image nodes, cut to the nodes in use, so it needs no
            // scaling.
            const QVector<QPoint> outline(poly.imageNodes, poly.imageNodes + poly.usedCount());
            p.drawPolygon(outline.constData(), outline.size());
            if (!outline.isEmpty())
                anchor = outline.first();
            break;
        }
        case CammerSingleton::KindCircle: {
            const Circle& c = m.circles[detect][r];
            p.save();
            // The circle is drawn through the inverse of the screen scale, which takes screen
            // positions back to image pixels: at a scale of 0.5, screen x 100 lands on image x
            // 200. The restore() ends this before the label is drawn.
            p.scale(1.0 / double(screenScaleX), 1.0 / double(screenScaleY));
            c.Draw(p);
            p.restore();
            anchor = c.imageRect.topLeft();
            break;
        }
        case CammerSingleton::KindRect:
            p.drawRect(m.rects[detect][r].imageRect);
            anchor = m.rects[detect][r].imageRect.topLeft();
            break;
        default:
            break;
        }
        p.setPen(pass ? Qt::green : Qt::red);
        const QString value = QString::number(roiValue[detect][r]);
        // Up to ten regions get value and limit; beyond that the label is cut to number and value.
        const QString label = count <= 10 ? QStringLiteral("%1: %2 / %3 ").arg(n).arg(limitText(m, detect, r), value)
                                          : QStringLiteral("%1: %2").arg(n).arg(value);
        // The corners are inclusive, which makes a box of 400 by 25 pixels ending 2 pixels above
        // the anchor.
        p.drawText(QRect(QPoint(anchor.x(), anchor.y() - 26), QPoint(anchor.x() + 399, anchor.y() - 2)),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    // The painter has to be finished before the pixels are copied out.
    p.end();

    QMutexLocker lock(pMutexSaveFail);
    // Slot 1 holds the OK picture, slot 0 the NG one.
    unsigned char* target = gpFailImage[cameraIndex][detect][isOk ? 1 : 0];
    if (!target) {
        qWarning() << "camera" << cameraIndex + 1 << "detection" << detect + 1 << "has no failure-image buffer";
        return;
    }
    std::memcpy(target, img.constBits(), size_t(pixelCount) * 4);
    // Index and time change under the same lock as the picture, so a reader that holds the mutex
    // finds the three in agreement. An OK picture leaves both as they were.
    if (!isOk) {
        gFailIndex[cameraIndex][detect] = firstFailing;
        gFailTime[cameraIndex][detect] = Clock::nowMs();
    }
}

// Stamps a text on a stored picture: copy out under the lock, draw without it, copy back under the
// lock. The NG state chooses the text and is moved on, so the same text is not stamped again by
// the next call.
void CammerWidget::UpdateFailImage(int detect, int index)
{
    if (detect < 0 || detect > 7 || index < 0 || index > 1 || pixelCount <= 0)
        return;
    // Rows of this format are imageW * 4 bytes with no padding, so the whole picture can be copied
    // as one block.
    QImage img(imageW, imageH, QImage::Format_RGB32);
    {
        QMutexLocker lock(pMutexSaveFail);
        const unsigned char* source = gpFailImage[cameraIndex][detect][index];
        if (!source) {
            qWarning() << "camera" << cameraIndex + 1 << "detection" << detect + 1 << "has no failure-image buffer";
            return;
        }
        std::memcpy(img.bits(), source, size_t(pixelCount) * 4);
    }
    const int state = gpVisionHooks ? gpVisionHooks->ngState(cameraIndex, detect) : 0;
    QString prefix, method;
    int next = state;
    // States 4, 5 and 6 go to 9. State 7 goes to 8 and, on the next call, to 10 with another text.
    // In any other state the text is empty and the state stays.
    switch (state) {
    case 4:
        prefix = gaLanStr[120][gLan];
        method = gaLanStr[47][gLan];
        next = 9;
        break;
    case 5:
        prefix = gaLanStr[120][gLan];
        method = gaLanStr[48][gLan];
        next = 9;
        break;
    case 6:
        prefix = gaLanStr[120][gLan];
        method = gaLanStr[338][gLan];
        next = 9;
        break;
    case 7:
        prefix = gaLanStr[120][gLan];
        method = gaLanStr[61][gLan];
        next = 8;
        break;
    case 8:
        prefix = gaLanStr[143][gLan];
        next = 10;
        break;
    default:
        break;
    }
    if (gpVisionHooks && next != state)
        gpVisionHooks->setNgState(cameraIndex, detect, next);
    {
        QPainter p(&img);
        p.setFont(fontOf(26));
        p.setPen(Qt::red);
        p.drawText(55, 80, prefix + method);
    }
    QMutexLocker lock(pMutexSaveFail);
    // The pointer is looked up again because the lock was released in between.
    if (unsigned char* target = gpFailImage[cameraIndex][detect][index])
        std::memcpy(target, img.constBits(), size_t(pixelCount) * 4);
}

// Makes the raw picture template 0 of the step. The file is written first, and the template in
// memory changes only after the write succeeded, so memory and disk keep the same template.
bool CammerWidget::SaveReTrainImage(int detect)
{
    if (detect < 0 || detect > 7 || !templates[detect] || !tempValid[detect] || gTempNum < 1)
        return false;
    // File, display and template are all taken from this one copy.
    std::memcpy(detectFrame, rawFrame, size_t(frameLen));
    QImage img;
    if (gisColor) {
        img = QImage(detectFrame, imageW, imageH, imageW * 4, QImage::Format_RGB32);
    } else {
        // The row length is passed because QImage would otherwise assume rows padded to 4 bytes: a
        // width of 1001 would be read as 1004 bytes per row.
        img = QImage(detectFrame, imageW, imageH, imageW, QImage::Format_Indexed8);
        img.setColorTable(greyTable());
    }
    const QString file = cameraFolder(cameraIndex, detect) + QStringLiteral("/template0.bmp");
    QString why;
    const bool stored = ImageFiles::saveWhole(img, file, &why);
    // Reported on success too, since that removes the entry of an earlier failure.
    noteStored(file, stored, why);
    if (!stored) {
        qWarning().noquote() << "template not saved:" << file << why << "(the file before is kept, and in force)";
        // Shown: the template in force, not the picture the disk did not take.
        std::memcpy(dispFrame, templates[detect][0], size_t(frameLen));
        return false;
    }
    // The template in force is the one the disk holds.
    std::memcpy(dispFrame, detectFrame, size_t(frameLen));
    std::memcpy(templates[detect][0], detectFrame, size_t(frameLen));
    tempValid[detect][0] = 1;
    standIn[detect] = false;
    // Called last, when slot 0 holds the new picture and is marked valid.
    settleTemplates(detect);
    return true;
}

// Keeps at most one entry per file, "path (reason)": older entries of the file go first, then a
// failure adds its own. The " (" in the search text ends the path, so a longer file name with the
// same beginning does not match.
void CammerWidget::noteStored(const QString& file, bool stored, const QString& why)
{
    const QString head = file + QStringLiteral(" (");
    // Runs backwards so that removing an entry does not shift those still to be checked.
    for (int i = notStoredFiles.size() - 1; i >= 0; --i)
        if (notStoredFiles.at(i).startsWith(head))
            notStoredFiles.removeAt(i);
    if (!stored)
        notStoredFiles << head + why + QLatin1Char(')');
}

// Builds the same beginning as noteStored(), so the path here has to be spelled exactly as the
// save methods spell it. A null string means that no failure is on record.
QString CammerWidget::notStored(int detect, const QString& name) const
{
    const QString head = cameraFolder(cameraIndex, detect) + QLatin1Char('/') + name + QStringLiteral(" (");
    for (const QString& entry : notStoredFiles)
        if (entry.startsWith(head))
            return entry;
    return QString();
}

// An incomplete file is logged and listed in notWholeFiles. The caller gets just the image and has
// to check it for null and for its size.
QImage CammerWidget::readTaughtFile(const QString& file)
{
    const ImageFiles::Read read = ImageFiles::readWhole(file);
    if (read.state == ImageFiles::Read::NotWhole) {
        qWarning("%s is not whole (%lld of %lld bytes): taken as missing; camera %d must be taught again",
                 qPrintable(file), read.size, read.needed, cameraIndex + 1);
        notWholeFiles << file;
    }
    return read.image;
}

void CammerWidget::LoadIgnorePoint()
{
    for (int d = 0; d < preparedSteps(); ++d)
        loadIgnoreMask(d);
}

// Leaves the mask either fully read from the file or fully zero, with nothing of the earlier mask
// left.
void CammerWidget::loadIgnoreMask(int d)
{
    unsigned char* mask = d >= 0 && d < 8 ? ignoreMask[d] : nullptr;
    if (!mask)
        return;
    const QImage img = readTaughtFile(cameraFolder(cameraIndex, d) + QStringLiteral("/ignorepoint.bmp"));
    // A mask of another size cannot be matched pixel by pixel, so it counts as no mask.
    if (img.isNull() || img.width() != imageW || img.height() != imageH) {
        // No mask: cleared without writing the pages that were never used.
        clearZeroPages(mask, size_t(pixelCount));
        return;
    }
    // A mask of the camera's size overwrites every byte below.
    // Pixel values of an 8-bit picture; any other depth is read as grey.
    const QImage grey = img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Grayscale8
                            ? img
                            : img.convertToFormat(QImage::Format_Grayscale8);
    // Copied row by row because QImage pads its rows to 4 bytes while the mask has none.
    for (int y = 0; y < imageH; ++y) {
        const uchar* row = grey.constScanLine(y);
        unsigned char* out = mask + size_t(y) * size_t(imageW);
        // Indexed pixels go through the file's own colour table, so a table in another order still
        // gives the right grey.
        if (grey.format() == QImage::Format_Indexed8) {
            for (int x = 0; x < imageW; ++x)
                out[x] = uchar(qGray(grey.color(row[x])));
        } else {
            std::memcpy(out, row, size_t(imageW));
        }
    }
}

// When the write fails, the mask in memory is replaced by the one on disk and the edit is dropped;
// the caller learns this from the result.
bool CammerWidget::SaveIgnorePoint(int detect)
{
    if (detect < 0 || detect > 7 || !ignoreMask[detect])
        return false;
    if (storeIgnoreMask(detect, ignoreMask[detect]))
        return true;
    // The mask in force is the one the disk holds.
    loadIgnoreMask(detect);
    return false;
}

// Takes the mask as a pointer, so it need not be the one in force. A value survives the round
// trip: 200 is stored as index 200, the table gives grey 200, and loadIgnoreMask() reads 200
// again. The step is not checked here.
bool CammerWidget::storeIgnoreMask(int step, const unsigned char* mask)
{
    QImage img(mask, imageW, imageH, imageW, QImage::Format_Indexed8);
    img.setColorTable(greyTable());
    const QString file = cameraFolder(cameraIndex, step) + QStringLiteral("/ignorepoint.bmp");
    QString why;
    const bool stored = ImageFiles::saveWhole(img, file, &why);
    noteStored(file, stored, why);
    if (!stored)
        qWarning().noquote() << "ignore mask not saved:" << file << why << "(the file before is kept, and in force)";
    return stored;
}
