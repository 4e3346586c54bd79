#pragma once
// Failure images handed from the moulding cycle to the image-saving thread.
// The camera views render each image into a buffer of its camera, detection
// step and kind (0 the NG image, 1 the OK image); every access to the
// buffers and to what goes with them holds pMutexSaveFail (core/main.h).
// An image to save leaves its buffer at once as a record of its own
// (takeFailImage) and waits in the saving thread's queue, so that the next
// rendering into the buffer changes nothing of it.

#include <QImage>
#include <QSize>
#include <QtGlobal>

// 32-bit (RGB32) renderings of a camera's frame, pixel count x 4 bytes each.
// The main window allocates them once the cameras are open; a null entry
// has no buffer yet and is skipped by the views.
extern unsigned char* gpFailImage[8][8][2];
// 1-based number of the first failing region of the rendered NG image, 0
// when none failed; set by the rendering.
extern int gFailIndex[8][8];
// Wall-clock milliseconds (Clock::nowMs) of the NG the NG image shows, set
// with the image; 0 while none is rendered. The saved image is named from
// it, so that the same NG saved again is the same file.
extern qint64 gFailTime[8][8];

// Images kept per NG and per OK folder ("numPicNG", "numPicOK"), copied from
// the parameters when the main window is built; a changed limit applies
// after the next start. Below 1 nothing of that kind is kept.
extern int gPicNumNG;
extern int gPicNumOK;

// One image to save, with everything that names it and places it.
struct FailImageRecord
{
    int camera = 0;    // from 0
    int detection = 0; // from 0
    bool ng = true;    // the NG image; false: the OK image
    // An OK image that goes with the NG image of the same alarm (a
    // re-check's release): into the NG folder, named as that NG image.
    bool besideNg = false;
    int failIndex = 0;   // first failing region, in front of the name when above 0
    qint64 ngTimeMs = 0; // wall-clock ms of its NG; 0: named from its writing
    // It may have been saved before a stop: a file of its name holding the
    // same picture counts as its writing.
    bool mayBeWritten = false;
    QImage image; // RGB32, the camera's frame size
};

// The image in buffer [camera][detection][kind] (camera and detection from
// 0, kind 0 NG, 1 OK), taken under pMutexSaveFail as a record of its own;
// an NG image takes its first failing region and NG time with it. `size`
// is the camera's frame size; the record's image is null when there is no
// buffer.
FailImageRecord takeFailImage(int camera, int detection, int kind, QSize size);
