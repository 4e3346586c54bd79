// The JSON form of the statistics counts as a day file stores it: its
// types and ranges checked, read, shift totals worked out, merged into a
// second day, written again. What is written and read back once more must
// give the same document.
#include "fuzzsupport.h"

#include <QJsonDocument>

#include <cstdlib>

#include "stats/countjson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Shift hours as the statistics settings may hold them, any int included.
    const int morningStart = int(int8_t(data[0])) * (data[0] & 0x80 ? 0x1000000 : 1);
    const int morningEnd = int(int8_t(data[1]));
    const QJsonObject json = QJsonDocument::fromJson(fuzz::bytes(data + 2, size - 2)).object();

    // What the exporter checks before it reads a day.
    dayTypeProblem(json);
    dayRangeProblem(json);

    CountGroupList day;
    StuCountFromJson(day, json);
    calcCount(day, morningStart, morningEnd);

    CountGroupList merged;
    merged.date = QStringLiteral("2026-03-10");
    CountGroup group;
    initStuCountGroup(group, QStringLiteral("default"), 2, 2);
    merged.groups.append(group);
    mergeCounts(merged, day);
    mergeCounts(merged, day);
    calcCount(merged, morningStart, morningEnd);

    const QJsonObject written = StuCountToJson(day);
    CountGroupList again;
    StuCountFromJson(again, written);
    if (StuCountToJson(again) != written)
        std::abort();
    StuCountToJson(merged);
    return 0;
}
