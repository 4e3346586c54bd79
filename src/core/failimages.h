#pragma once
// Failure images handed from the moulding cycle to the image-saving thread.
// Every access holds pMutexSaveFail (core/main.h). Index order: camera,
// detection step, kind (0 the NG image, 1 the OK image).

#include <QtGlobal>

// 32-bit (RGB32) renderings of a camera's frame, pixel count x 4 bytes each.
// The main window allocates them once the cameras are open; a null entry
// has no buffer yet and is skipped by the views.
extern unsigned char* gpFailImage[8][8][2];
// 1-based number of the first failing region of the rendered NG image;
// 0 while none is recorded. The saving thread resets it.
extern int gFailIndex[8][8];
// Wall-clock milliseconds (Clock::nowMs) of the NG the NG image shows,
// set with the image; 0 while none is recorded. The saved image is named
// from it, so that the same NG saved again is the same file. The saving
// thread resets it.
extern qint64 gFailTime[8][8];
// Save requests, raised by the cycle and cleared by the saving thread.
extern bool gisSaveFail[8][8][2];

// Images kept per NG and per OK folder ("numPicNG", "numPicOK"), copied from
// the parameters when the main window is built; a changed limit applies
// after the next start. Below 1 nothing of that kind is kept.
extern int gPicNumNG;
extern int gPicNumOK;
