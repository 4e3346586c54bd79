/*
 * Holds the shared failure-image buffers and copies one of them, with its NG details, into a
 * record that owns its pixels.
 */
#include "core/failimages.h"

#include <QMutexLocker>
#include <cstring>

#include "core/main.h"

unsigned char* gpFailImage[8][8][2] = {};
int gFailIndex[8][8] = {};
qint64 gFailTime[8][8] = {};
int gPicNumNG = 0;
int gPicNumOK = 0;

FailImageRecord takeFailImage(int camera, int detection, int kind, QSize size)
{
    FailImageRecord record;
    record.camera = camera;
    record.detection = detection;
    record.ng = kind == 0;
    if (camera < 0 || camera > 7 || detection < 0 || detection > 7 || kind < 0 || kind > 1 || size.isEmpty())
        return record;
    QImage image(size, QImage::Format_RGB32);
    // RGB32 rows need no padding, so one block covers the picture: 640 x 480 gives 1228800 bytes.
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    if (image.isNull() || size_t(image.sizeInBytes()) < bytes)
        return record;
    // Taken after the allocation and held to the end, so pixels, index and time belong to one
    // rendering.
    QMutexLocker lock(pMutexSaveFail);
    const unsigned char* source = gpFailImage[camera][detection][kind];
    if (!source)
        return record;
    std::memcpy(image.bits(), source, bytes);
    record.image = image;
    if (record.ng) {
        record.failIndex = gFailIndex[camera][detection];
        record.ngTimeMs = gFailTime[camera][detection];
    }
    return record;
}
