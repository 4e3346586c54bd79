// The main window's failure images of the cycle: the images each decision
// flags for the saving thread, the held NG images of the alarm standing and
// their copies kept for a restart, and the releases of those copies.
#include <QDir>
#include <QImage>
#include <QMutexLocker>
#include <algorithm>
#include <cstring>

#include "core/failimages.h"
#include "monitor/cycleparams.h"
#include "monitor/mojuwizard.h"
#include "monitor/savefailimagethread.h"
#include "vision/cammerwidget.h"

using namespace CycleParams;

void MoJuWizard::keepHeldImages(quint64 rendered)
{
    for (int c = 0; c < 8; ++c) {
        for (int d = 0; d < 8; ++d) {
            const quint64 bit = quint64(1) << (c * 8 + d);
            const bool held = standingNGDetect >= 0 && imageState[c][d] == 3;
            bool marked = true;
            if (held && (rendered & bit) && c < numCamera && camWidgets[c]) {
                const CammerWidget& v = *camWidgets[c];
                HeldImage copy{c, d, 0, QImage(v.imageW, v.imageH, QImage::Format_RGB32), 0, QString()};
                const size_t bytes = size_t(qMax(0, v.imageW)) * size_t(qMax(0, v.imageH)) * 4;
                bool taken = false;
                {
                    QMutexLocker lock(pMutexSaveFail);
                    const unsigned char* source = gpFailImage[c][d][0];
                    if (source && !copy.image.isNull() && size_t(copy.image.sizeInBytes()) >= bytes) {
                        std::memcpy(copy.image.bits(), source, bytes);
                        copy.failIndex = gFailIndex[c][d];
                        copy.ngTimeMs = gFailTime[c][d];
                        taken = true;
                    }
                }
                QString why = QStringLiteral("no failure-image buffer");
                if (taken && writeHeldImage(heldFolder, copy, &why)) {
                    heldCopies |= bit;
                } else {
                    // No copy of an earlier NG may stand for this one.
                    if (!taken)
                        removeHeldImage(heldFolder, c, d);
                    heldCopies &= ~bit;
                    qWarning().noquote() << "held NG image of camera" << c + 1 << "detection" << d + 1
                                         << "not kept for a restart:" << heldFolder << why;
                }
            } else if (!held && (heldCopies & bit)) {
                // Released: the copy stays, marked with the release, until
                // the saving thread has written the image; the alarm gone
                // without a release takes it along.
                const int method = releaseMethod[c][d];
                QString why;
                const QString name = method ? markHeldImageReleased(heldFolder, c, d, method, &why) : QString();
                if (!name.isEmpty()) {
                    releasedCopies.append(ReleasedCopy{c, d, name, releaseWritten[c][d]});
                } else if (method) {
                    // Left as it is, its release kept in the state file:
                    // marked and saved at the next start.
                    qWarning().noquote() << "released NG image of camera" << c + 1 << "detection" << d + 1
                                         << "not marked released:" << heldFolder << why;
                    marked = false;
                } else {
                    removeHeldImage(heldFolder, c, d);
                }
                heldCopies &= ~bit;
            }
            if (releaseMethod[c][d] && d == releasedDetect && marked)
                releasedWith[c] = 0;
            releaseMethod[c][d] = 0;
        }
    }
}

void MoJuWizard::noteRelease(int c, int d, int method)
{
    releaseMethod[c][d] = method;
    releaseWritten[c][d] = saveFailThread ? saveFailThread->writtenNG(c, d) : 0;
}

void MoJuWizard::settleReleasedImages()
{
    if (!saveFailThread)
        return;
    for (int i = releasedCopies.size() - 1; i >= 0; --i) {
        const ReleasedCopy& r = releasedCopies.at(i);
        if (saveFailThread->writtenNG(r.camera, r.detection) <= r.written)
            continue;
        QDir dir(heldFolder);
        if (!dir.remove(r.name) && dir.exists(r.name))
            qWarning().noquote() << "released NG image not removed after it was saved:" << dir.filePath(r.name);
        releasedCopies.remove(i);
    }
}

void MoJuWizard::restoreHeldImages(const StandingState& kept)
{
    QVector<HeldImage> copies = readHeldImages(heldFolder);
    for (HeldImage& copy : copies) {
        if (copy.releasedWith)
            continue;
        const int c = copy.camera;
        const int d = copy.detection;
        const CammerWidget* v = c < numCamera ? camWidgets[c] : nullptr;
        const bool fits = alarmState == 2 && d == standingNGDetect && d == kept.ngDetect &&
                          (kept.ngCameras & (1 << c)) && v && copy.image.size() == QSize(v->imageW, v->imageH);
        bool restored = false;
        if (fits) {
            QMutexLocker lock(pMutexSaveFail);
            if (unsigned char* target = gpFailImage[c][d][0]) {
                std::memcpy(target, copy.image.constBits(), size_t(v->imageW) * size_t(v->imageH) * 4);
                gFailIndex[c][d] = copy.failIndex;
                gFailTime[c][d] = copy.ngTimeMs;
                restored = true;
            }
        }
        if (restored) {
            imageState[c][d] = 3;
            heldCopies |= quint64(1) << (c * 8 + d);
            continue;
        }
        const int method = d == releasedDetect ? releasedWith[c] : 0;
        if (method) {
            // Released before the stop, which came before its mark: marked
            // now, and saved below as every released copy.
            QString why;
            const QString name = markHeldImageReleased(heldFolder, c, d, method, &why);
            if (name.isEmpty()) {
                qWarning("released NG image not marked released, left for the next start: %s (%s)",
                         qPrintable(QDir(heldFolder).filePath(copy.file)), qPrintable(why));
                continue;
            }
            copy.releasedWith = method;
            copy.file = name;
            releasedWith[c] = 0;
            continue;
        }
        qWarning("held NG image removed, its alarm is not restored: %s",
                 qPrintable(QDir(heldFolder).filePath(copy.file)));
        removeHeldImage(heldFolder, c, d);
    }
    // The restored alarm's cameras whose NG image did not come back (the
    // stop came before it was copied, or it could not be written or read):
    // their release saves none.
    if (alarmState == 2 && standingNGDetect >= 0 && gPicNumNG > 0) {
        const int d = qBound(0, standingNGDetect, 7);
        for (int c = 0; c < numCamera && c < 8; ++c) {
            if (!(standingNGCameras & (1 << c)) || (heldCopies & (quint64(1) << (c * 8 + d))))
                continue;
            qWarning("restored NG alarm has no NG image of camera %d detection %d: its release saves none", c + 1,
                     d + 1);
            InsertRecord(tr("重新启动后恢复的报警没有%1号相机的NG图片，解除时不保存该图片").arg(c + 1),
                         QStringLiteral("info"));
        }
    }
    // Released before the stop, its image not yet written: handed to the
    // saving thread now, stamped with its release as it would have been.
    for (const HeldImage& copy : copies) {
        if (!copy.releasedWith)
            continue;
        const int c = copy.camera;
        const int d = copy.detection;
        CammerWidget* v = c < numCamera ? camWidgets[c] : nullptr;
        const bool fits =
            saveFailThread && d < gDNum && v && copy.image.size() == QSize(v->imageW, v->imageH) && gPicNumNG > 0;
        if (!fits) {
            qWarning("released NG image removed, its camera or detection no longer fits: %s",
                     qPrintable(QDir(heldFolder).filePath(copy.file)));
            QDir(heldFolder).remove(copy.file);
            continue;
        }
        if (imageState[c][d] != 0)
            continue; // the pair's buffer holds the restored alarm's image: at a later start
        bool filled = false;
        {
            QMutexLocker lock(pMutexSaveFail);
            if (unsigned char* target = gpFailImage[c][d][0]) {
                std::memcpy(target, copy.image.constBits(), size_t(v->imageW) * size_t(v->imageH) * 4);
                gFailIndex[c][d] = copy.failIndex;
                gFailTime[c][d] = copy.ngTimeMs;
                filled = true;
            }
        }
        if (!filled)
            continue;
        imageState[c][d] = copy.releasedWith;
        const int written = saveFailThread->writtenNG(c, d);
        v->UpdateFailImage(d, 0);
        imageState[c][d] = 0;
        // Its image may have been written before the stop, the copy not yet
        // removed: the same file then stands for it.
        saveFailThread->mayBeWritten(c, d);
        {
            QMutexLocker lock(pMutexSaveFail);
            gisSaveFail[c][d][0] = true;
        }
        releasedCopies.append(ReleasedCopy{c, d, copy.file, written});
    }
}

// Failure-image requests and alarm-clear marks of the evaluation just made.
quint64 MoJuWizard::markImages(int detect, int ngCameras, int flags)
{
    quint64 held = 0;
    const WizardPara& p = para();
    const int d = qBound(0, detect, 7);
    const int det = pairMode(p) ? (d & 1) : d;
    const bool ng = ngCameras != 0;
    const bool alarmStands = (flags & Cycle::JudgedAlarmAfter) != 0;
    bool cameraOk[8];
    for (int c = 0; c < 8; ++c)
        cameraOk[c] = (ngCameras & (1 << c)) == 0;
    const bool recheckLeft = (flags & Cycle::JudgedRecheckLeft) != 0;
    const bool keepsRunning = p.isNG1OK2 || (det == 0 && p.isNG0Pulse) || (det == 1 && p.isNG1Pulse);
    for (int c = 0; c < numCamera && c < 8; ++c) {
        CammerWidget* cw = camWidgets[c];
        if (!cw)
            continue;
        int& s = imageState[c][d];
        // The image limits in force are those copied at start, as the
        // saving thread uses them; a changed limit applies after a restart.
        if (s == 1 && cameraOk[c]) {
            if (gPicNumOK > 0 && !p.isNotSaveOK) {
                s = 2;
                cw->SaveFailImage(d, 1);
            } else if (det == 0 || gPicNumOK == 0) {
                s = 0;
            }
        } else if (s == 1) {
            if (gPicNumNG == 0) {
                s = 0;
            } else if (gPicNumNG > 0 && !recheckLeft) {
                s = keepsRunning ? 9 : 3;
                cw->SaveFailImage(d, 0);
                if (s == 3)
                    held |= quint64(1) << (c * 8 + d);
            }
        } else if (s >= 4 && s <= 6) {
            peer()->addClearMethod(c, s);
            noteRelease(c, d, s);
            cw->UpdateFailImage(d, 0);
        } else if ((s == 0 || s == 2) && !cameraOk[c] && alarmStands && !keepsRunning && gPicNumNG > 0 &&
                   !recheckLeft) {
            // NG in a re-evaluation of the alarm standing (the camera was OK
            // when it was raised): its NG image is held as the others. An OK
            // image of the cycle that waits goes to the saving thread first.
            if (s == 2) {
                QMutexLocker lock(pMutexSaveFail);
                gisSaveFail[c][d][1] = true;
            }
            s = 3;
            cw->SaveFailImage(d, 0);
            held |= quint64(1) << (c * 8 + d);
        } else if (s == 7) {
            if (!cameraOk[c]) {
                s = 3;
            } else {
                noteRelease(c, d, s);
                cw->UpdateFailImage(d, 0);
                cw->SaveFailImage(d, 1);
                cw->UpdateFailImage(d, 1);
            }
        }
    }
    if (ng && !p.isNG1OK2 && !p.isNG0Pulse && !p.isNG1Pulse)
        return held;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        for (int dd = 0; dd < gDNum && dd < 8; ++dd) {
            int& s = imageState[c][dd];
            if (s != 2 && s != 9 && s != 10)
                continue;
            QMutexLocker lock(pMutexSaveFail);
            if (s == 2 || s == 10)
                gisSaveFail[c][dd][1] = true;
            if (s == 9 || s == 10)
                gisSaveFail[c][dd][0] = true;
            s = 0;
        }
    }
    return held;
}
