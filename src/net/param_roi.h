#pragma once
// Result of one region in one detection run, handed to the network services.
// A plain record of nine 32-bit integers; a field that the region's
// detection type does not fill is -1.

#include <cstdint>

struct param_roi
{
    int32_t camera = -1;   // camera index
    int32_t detect = -1;   // detection step
    int32_t roi = -1;      // region index
    int32_t funcType = -1; // detection type of the region
    int32_t result = -1;   // summed blob area of the region
    int32_t param1 = -1;
    int32_t param2 = -1;
    int32_t param3 = -1;
    // 0 when the region failed, otherwise the camera's overall verdict after
    // this region (1 only when it and every region before it passed).
    int32_t isOk = 0;
};

// The record of a camera that was judged in a detection without being
// examined (lost, or its frame taken before the loss): failed, with no
// region and no values. It stands for the whole camera and detection.
inline param_roi cameraNotExamined(int camera, int detect)
{
    param_roi r;
    r.camera = camera;
    r.detect = detect;
    return r;
}

// Whether `r` is such a record rather than the result of a region.
inline bool isCameraNotExamined(const param_roi& r)
{
    return r.roi < 0;
}
