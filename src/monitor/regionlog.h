#pragma once
// The operation-log texts of a region save: one record text per region of
// a camera that was added, deleted or changed between its live model (old)
// and its edited model (new), in step and region order, in the UI language
// in force. Pure: reads the two models and the text table only.

#include <QStringList>

class CammerSingleton;

struct RegionChanges
{
    QStringList records; // head and message of each record, type "set"
    // A position region (function 3) was added, deleted, left or became
    // one: the shape models of the enabled steps must be rebuilt.
    bool positionTouched = false;
};

// `steps` detection steps from 0 (gDNum), named by machine mode `sysFun`.
RegionChanges regionChanges(const CammerSingleton& oldModel, const CammerSingleton& newModel, int camera, int steps,
                            int sysFun);

// Name of region function `func` in the log ("" where it has none).
QString regionFunctionName(int func);
