/*
 * Keeps the tables of set-up texts per machine mode and turns such a text into cycle settings. A
 * row is plain text of blank-separated words, so the multi-detection rows can be assembled from a
 * few numbers while the others are written out. The parser gathers plain options straight into the
 * settings, but holds the step count, the output rows and the trigger choices aside. Only when
 * every word has been read are the steps derived from these, so the order of the words in a text
 * does not matter, except that a repeated name takes its last value.
 */
#include "setups.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "operatorman.h"

namespace Explore {

namespace {

// Multi-detection: `steps` steps, step i on IO row i, row i triggered by
// the trigger choice `triggers[i]` (an index of the trigger inputs: 0 is
// input 0, 1 input 2, 2 input 3, 3 input 4), every row's cut mode `cut`.
std::string multi(int steps, int order, const std::vector<int>& triggers, int cut, const std::string& more)
{
    // `triggers` must hold at least `steps` entries, as they are read unchecked. With two steps,
    // order 1, triggers {0, 1} and cut 0, step 1 adds "CurOutDetectNo[1]=1 CurDetectTrigin[1]=1
    // CutOutputMode[1]=0".
    std::ostringstream t;
    t << "sysFun=3 detectNum=" << steps << " isOrderdetect=" << order;
    for (int i = 0; i < steps; ++i)
        t << " CurOutDetectNo[" << i << "]=" << i << " CurDetectTrigin[" << i << "]=" << triggers[size_t(i)]
          << " CutOutputMode[" << i << "]=" << cut;
    // Coming last, `more` may also override a word written above.
    if (!more.empty())
        t << ' ' << more;
    return t.str();
}

} // namespace

// The tables are static, so a reference or pointer to a row stays valid; World keeps such a
// pointer to its set-up.
const std::vector<SetUp>& setUpsOf(int mode)
{
    // Options here also decide which promises bite: isNG1Pulse exempts the clamp from the check
    // before closing, and a non-zero reCheckTimes[1] leaves the failed count uncompared.
    static const std::vector<SetUp> standard = {
        {"mold check", "sysFun=0 isUse0=0 trigInDelay[1]=2"},
        {"product and mold check", "sysFun=0 isUse0=1 trigInDelay[0]=2 trigInDelay[1]=1"},
        {"half-auto, both checks", "sysFun=0 isUse0=1 isHalfAuto=1 trigInDelay[0]=2 trigInDelay[1]=1"},
        {"mold NG pulse", "sysFun=0 isUse0=0 trigInDelay[1]=1 isNG1Pulse=1 pulse1=2"},
        {"self-clearing alarm, quota",
         "sysFun=0 isUse0=0 trigInDelay[1]=1 isNGAlarmPulse1=1 pulse3=2 productAlarmCount=2"},
        {"product NG pulse", "sysFun=0 isUse0=1 trigInDelay[0]=1 trigInDelay[1]=1 isNG0Pulse=1 pulse0=2"},
        {"clamp pulse after OK", "sysFun=0 isUse0=0 trigInDelay[1]=1 isClosePulse=1 pulse1=2"},
        {"re-check", "sysFun=0 isUse0=0 trigInDelay[1]=1 reCheckTimes[1]=1"},
        {"input 3 releases", "sysFun=0 isUse0=1 trigInDelay[0]=1 trigInDelay[1]=1 isInput4NocheckCur=1"},
    };
    // In the two-sided modes isLeftR=2 makes the world change sides at each close, while 0 keeps
    // it on side 1, whose mold check is detection 1 rather than 3.
    static const std::vector<SetUp> twoColour = {
        {"left side", "sysFun=1 isLeftR=0 isUse0=0 trigInDelay[1]=2"},
        {"both sides, both checks", "sysFun=1 isLeftR=2 isUse0=1 trigInDelay[0]=1 trigInDelay[1]=2"},
        {"both sides, mold NG pulse", "sysFun=1 isLeftR=2 isUse0=0 trigInDelay[1]=1 isNG1Pulse=1 pulse1=2"},
    };
    static const std::vector<SetUp> turntable = {
        {"both sides, product delay longer", "sysFun=2 isLeftR=2 isUse0=1 trigInDelay[0]=3 trigInDelay[1]=1"},
        {"both sides, mold NG pulse", "sysFun=2 isLeftR=2 isUse0=0 trigInDelay[1]=1 isNG1Pulse=1 pulse1=2"},
        {"left, half-auto", "sysFun=2 isLeftR=0 isUse0=1 isHalfAuto=1 trigInDelay[0]=1 trigInDelay[1]=1"},
        {"both sides, self-clearing alarm, quota",
         "sysFun=2 isLeftR=2 isUse0=0 trigInDelay[1]=1 isNGAlarmPulse1=1 pulse3=2 productAlarmCount=2"},
    };
    // Cut modes 3 and 4 need pulse1 above 0 for the pulse promise to be followed: pulse1=3 is 300
    // ms, and a step's output still permitted 400 ms after its OK breaks it.
    static const std::vector<SetUp> multiDetection = {
        {"two steps in order", multi(2, 1, {0, 1}, 0, "trigInDelay[1]=2")},
        {"three steps, self delay", multi(3, 1, {0, 1, 2}, 3, "pulse1=3")},
        {"three steps, all delay", multi(3, 1, {0, 1, 2}, 4, "pulse1=3")},
        {"two steps by input", multi(2, 0, {0, 1}, 1, "trigInDelay[0]=1")},
    };
    switch (mode) {
    case 0:
        return standard;
    case 1:
        return twoColour;
    case 2:
        return turntable;
    default:
        return multiDetection;
    }
}

// On failure `out` is untouched, but `rows` has already been cleared and perhaps partly filled.
// `bad` is written without a null check.
bool settingsOf(const std::string& text, int cameras, Cycle::Settings& out, int (&rows)[8], std::string* bad)
{
    Cycle::Settings s;
    // A text that names no detectNum gets two steps, whatever its mode.
    int detectNum = 2;
    int outRow[8] = {};
    for (int& r : rows)
        r = 0;
    static const std::map<std::string, int Cycle::Settings::*> scalars = {
        {"sysFun", &Cycle::Settings::sysFun},
        {"isLeftR", &Cycle::Settings::isLeftR},
        {"isUse0", &Cycle::Settings::isUse0},
        {"isHalfAuto", &Cycle::Settings::isHalfAuto},
        {"ignoreInput2Times", &Cycle::Settings::ignoreInput2Times},
        {"preCut", &Cycle::Settings::preCut},
        {"inTime", &Cycle::Settings::inTime},
        {"isNG0Pulse", &Cycle::Settings::isNG0Pulse},
        {"isOK0NotStop", &Cycle::Settings::isOK0NotStop},
        {"pulse0", &Cycle::Settings::pulse0},
        {"pulse1", &Cycle::Settings::pulse1},
        {"pulse3", &Cycle::Settings::pulse3},
        {"isOrderdetect", &Cycle::Settings::isOrderdetect},
        {"productAlarmCount", &Cycle::Settings::productAlarmCount},
        {"isNG1OK2", &Cycle::Settings::isNG1OK2},
        {"isNG1Pulse", &Cycle::Settings::isNG1Pulse},
        {"isClosePulse", &Cycle::Settings::isClosePulse},
        {"isInputRecheck", &Cycle::Settings::isInputRecheck},
        {"isInput4NocheckCur", &Cycle::Settings::isInput4NocheckCur},
        {"isAllSafeDoor", &Cycle::Settings::isAllSafeDoor},
        {"isNGAlarmPulse1", &Cycle::Settings::isNGAlarmPulse1},
        {"isNG0NoCut", &Cycle::Settings::isNG0NoCut},
        {"isNG0CutT", &Cycle::Settings::isNG0CutT},
        {"isNG1CutT", &Cycle::Settings::isNG1CutT},
        {"isSignalSeparation", &Cycle::Settings::isSignalSeparation},
        {"isCloseCut", &Cycle::Settings::isCloseCut},
        {"isThimblePulse", &Cycle::Settings::isThimblePulse},
        {"isSafeAlarmDetect1", &Cycle::Settings::isSafeAlarmDetect1},
        {"isUpdateTemp", &Cycle::Settings::isUpdateTemp},
    };
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // "name=v" or "name[i]=v".
        const size_t eq = word.find('=');
        const size_t open = word.find('[');
        if (eq == std::string::npos || eq + 1 >= word.size()) {
            *bad = word;
            return false;
        }
        // For "trigInDelay[1]=2" the bracket is at 11 and the equals sign at 14, giving index 1
        // and value 2. Without a bracket the index is -1, which the branches below use to refuse
        // an indexed scalar or an unindexed table entry.
        const bool indexed = open != std::string::npos && open < eq;
        const std::string name = word.substr(0, indexed ? open : eq);
        const int index = indexed ? std::atoi(word.c_str() + open + 1) : -1;
        const int value = std::atoi(word.c_str() + eq + 1);
        const auto scalar = scalars.find(name);
        if (scalar != scalars.end() && index < 0)
            s.*(scalar->second) = value;
        else if (name == "detectNum" && index < 0)
            detectNum = value;
        else if (name == "trigInDelay" && index >= 0 && index < 8)
            s.trigInDelay[index] = value;
        else if (name == "reCheckTimes" && index == 1)
            s.reCheckTimes1 = value;
        else if (name == "CurOutDetectNo" && index >= 0 && index < 8)
            outRow[index] = value;
        else if (name == "CurDetectTrigin" && index >= 0 && index < 8)
            rows[index] = value;
        else if (name == "CutOutputMode" && index >= 0 && index < 8)
            s.CutOutputMode[index] = value;
        else {
            *bad = word;
            return false;
        }
    }
    s.cameras = cameras;
    s.steps = detectNum;
    // Runs for every mode, and needs the complete tables.
    Cycle::deriveSteps(s, detectNum, outRow, rows);
    out = s;
    return true;
}

} // namespace Explore
