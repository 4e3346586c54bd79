#pragma once
// The faults of a real installation the explorer makes at any moment:
//
// - the program is killed (a power loss, a crash) and started again, with
//   the machine's inputs standing as they are and the cycle's state file as
//   it was last stored;
// - camera 1 stops answering, and later answers again;
// - the IO board falls silent (its inputs are not read, the close is cut by
//   the IO thread), and later answers again.

#include <cstdint>

namespace Explore {

enum class FaultAct : std::uint8_t
{
    Restart,
    CameraLost,
    CameraBack,
    BoardSilent,
    BoardBack,
};

inline const char* faultActName(FaultAct a)
{
    switch (a) {
    case FaultAct::Restart:
        return "killed and started again";
    case FaultAct::CameraLost:
        return "camera 1 lost";
    case FaultAct::CameraBack:
        return "camera 1 back";
    case FaultAct::BoardSilent:
        return "IO board silent";
    case FaultAct::BoardBack:
        return "IO board back";
    }
    return "?";
}

} // namespace Explore
