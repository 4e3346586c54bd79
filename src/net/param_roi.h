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
