#include "cycle/cyclesettings.h"

#include <cstring>

namespace Cycle {

bool Settings::operator==(const Settings& o) const
{
    // Plain ints only, no padding between them.
    static_assert(sizeof(Settings) % sizeof(int) == 0, "Settings holds ints only");
    return std::memcmp(this, &o, sizeof(Settings)) == 0;
}

} // namespace Cycle
