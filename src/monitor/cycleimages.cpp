// The main window's failure images of the cycle: the images each decision
// hands to the saving thread, the held NG images of the alarm standing and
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

namespace {

// Hands the images of view `v` and detection d to the saving thread, each
// taken out of its buffer as a record of its own, as the image state s
// asks: 2 the OK image, 9 the NG image, 10 both, the OK image beside the NG
// image and named as it. Returns the NG image's serial (0: none, or not
// taken). `track`: its outcome is kept for the saving thread's takeOutcome.
quint64 handImages(SaveFialImageThread* saving, const CammerWidget& v, int d, int s, bool track)
{
    const bool ng = s == 9 || s == 10;
    const bool ok = s == 2 || s == 10;
    if (!ng && !ok)
        return 0;
    const int c = v.cameraIndex;
    if (!saving) {
        qWarning("failure images of camera %d, detection %d lost: no saving thread", c + 1, d + 1);
        return 0;
    }
    const QSize size(v.imageW, v.imageH);
    quint64 serial = 0;
    FailImageRecord ngImage;
    if (ng) {
        ngImage = takeFailImage(c, d, 0, size);
        serial = saving->add(ngImage, track);
    }
    if (ok) {
        FailImageRecord okImage = takeFailImage(c, d, 1, size);
        if (ng) {
            okImage.besideNg = true;
            okImage.failIndex = ngImage.failIndex;
            okImage.ngTimeMs = ngImage.ngTimeMs;
        }
        saving->add(okImage);
    }
    return serial;
}

} // namespace

void MoJuWizard::keepHeldImages(quint64 rendered)
{
    for (int c = 0; c < 8; ++c) {
        for (int d = 0; d < 8; ++d) {
            const quint64 bit = quint64(1) << (c * 8 + d);
            const bool held = standingNGDetect >= 0 && imageState[c][d] == 3;
            bool marked = true;
            if (held && (rendered & bit) && c < numCamera && camWidgets[c]) {
                const CammerWidget& v = *camWidgets[c];
                const FailImageRecord taken = takeFailImage(c, d, 0, QSize(v.imageW, v.imageH));
                const HeldImage copy{c, d, taken.failIndex, taken.image, 0, QString(), taken.ngTimeMs};
                QString why = QStringLiteral("no failure-image buffer");
                if (!taken.image.isNull() && writeHeldImage(heldFolder, copy, &why)) {
                    heldCopies |= bit;
                } else {
                    // No copy of an earlier NG may stand for this one.
                    if (taken.image.isNull())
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
                    releasedCopies.append(ReleasedCopy{c, d, name, releaseSerial[c][d]});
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
    int& s = imageState[c][d];
    // Its outcome is asked for (settleReleasedImages) only where a copy waits for it.
    const bool copied = heldCopies & (quint64(1) << (c * 8 + d));
    releaseSerial[c][d] = camWidgets[c] ? handImages(saveFailThread.get(), *camWidgets[c], d, s, copied) : 0;
    if (s == 9 || s == 10)
        s = 0;
}

void MoJuWizard::settleReleasedImages()
{
    if (!saveFailThread)
        return;
    for (int i = releasedCopies.size() - 1; i >= 0; --i) {
        const ReleasedCopy& r = releasedCopies.at(i);
        const SaveFialImageThread::Outcome outcome = saveFailThread->takeOutcome(r.serial);
        if (outcome == SaveFialImageThread::Outcome::Waiting)
            continue;
        QDir dir(heldFolder);
        if (outcome == SaveFialImageThread::Outcome::Lost)
            qWarning().noquote() << "released NG image not saved, its copy is saved at the next start:"
                                 << dir.filePath(r.name);
        else if (!dir.remove(r.name) && dir.exists(r.name))
            qWarning().noquote() << "released NG image not removed after it was saved:" << dir.filePath(r.name);
        releasedCopies.remove(i);
    }
}

void MoJuWizard::restoreHeldImages(const StandingState& kept)
{
    QVector<HeldImage> copies = readHeldImages(heldFolder);
    QVector<int> again; // the restored alarm's copies, held again below
    for (int i = 0; i < copies.size(); ++i) {
        HeldImage& copy = copies[i];
        if (copy.releasedWith)
            continue;
        const int c = copy.camera;
        const int d = copy.detection;
        const CammerWidget* v = c < numCamera ? camWidgets[c] : nullptr;
        bool fits = alarmState == 2 && d == standingNGDetect && d == kept.ngDetect && (kept.ngCameras & (1 << c)) &&
                    v && copy.image.size() == QSize(v->imageW, v->imageH);
        if (fits) {
            QMutexLocker lock(pMutexSaveFail);
            fits = gpFailImage[c][d][0] != nullptr;
        }
        if (fits) {
            again << i;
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
    // Released before the stop, its image not yet written: stamped with its
    // release as it would have been and handed to the saving thread, before
    // the restored alarm's image of the same camera and detection takes the
    // buffer back.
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
        v->UpdateFailImage(d, 0);
        imageState[c][d] = 0;
        FailImageRecord record = takeFailImage(c, d, 0, QSize(v->imageW, v->imageH));
        // Its image may have been written before the stop, the copy not yet
        // removed: the same file then stands for it.
        record.mayBeWritten = true;
        releasedCopies.append(ReleasedCopy{c, d, copy.file, saveFailThread->add(record, true)});
    }
    for (int i : again) {
        const HeldImage& copy = copies.at(i);
        const int c = copy.camera;
        const int d = copy.detection;
        const CammerWidget* v = camWidgets[c];
        {
            QMutexLocker lock(pMutexSaveFail);
            std::memcpy(gpFailImage[c][d][0], copy.image.constBits(), size_t(v->imageW) * size_t(v->imageH) * 4);
            gFailIndex[c][d] = copy.failIndex;
            gFailTime[c][d] = copy.ngTimeMs;
        }
        imageState[c][d] = 3;
        heldCopies |= quint64(1) << (c * 8 + d);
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
}

// Failure-image requests and alarm-clear marks of the evaluation just made.
// An image to save leaves its buffer at once as a record of its own: the
// next NG of the same camera and detection renders into the buffer while
// the saving thread may still be at work on it.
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
            // Marked with the release and handed to the saving thread now,
            // under the NG time and region of the alarm it released.
            const int method = s;
            peer()->addClearMethod(c, s);
            cw->UpdateFailImage(d, 0);
            noteRelease(c, d, method);
        } else if ((s == 0 || s == 2) && !cameraOk[c] && alarmStands && !keepsRunning && gPicNumNG > 0 &&
                   !recheckLeft) {
            // NG in a re-evaluation of the alarm standing (the camera was OK
            // when it was raised): its NG image is held as the others. An OK
            // image of the cycle that waits goes to the saving thread first.
            handImages(saveFailThread.get(), *cw, d, s, false);
            s = 3;
            cw->SaveFailImage(d, 0);
            held |= quint64(1) << (c * 8 + d);
        } else if (s == 7) {
            if (!cameraOk[c]) {
                s = 3;
            } else {
                cw->UpdateFailImage(d, 0);
                cw->SaveFailImage(d, 1);
                cw->UpdateFailImage(d, 1);
                noteRelease(c, d, 7);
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
            if (camWidgets[c])
                handImages(saveFailThread.get(), *camWidgets[c], dd, s, false);
            s = 0;
        }
    }
    return held;
}
