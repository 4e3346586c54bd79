/*
 * Answers the cycle's questions from its arguments and a constant output table, so calls need no
 * order. The machine mode sysFun splits most rules: mode 3 runs a sequence of up to eight
 * detections, modes 1 and 2 work on a pair. Output masks in mode 3 are built on sequenceOutput, so
 * a change there moves the alarm, step and pulse masks together.
 */
#include "cycle/cyclerules.h"

namespace Cycle {
namespace CycleRules {

int triggerInputs(const Settings& p)
{
    return p.sysFun == 3 ? kTriggerInputs : 8;
}

bool opensCycle(const Settings& p, int input, bool open)
{
    switch (p.sysFun) {
    case 0:
        return input == 0 || (input == 2 && p.isSignalSeparation == 1 && !(p.isHalfAuto && open));
    case 1:
        return input == 0;
    case 2:
        // isLeftR 0 accepts input 0 only, 1 accepts input 3 only, and other values accept both.
        return (input == 0 && p.isLeftR != 1) || (input == 3 && p.isLeftR != 0);
    default:
        return false;
    }
}

bool startsOn(const Settings& p, int j, int input)
{
    if (j < 0 || j > 7)
        return false;
    const int trig = p.detectTrigin[j];
    if (trig == input)
        return true;
    // 255 stands for either input of the mode; another trigger that did not match ends here.
    if (trig != 255)
        return false;
    if (p.sysFun == 1)
        return input == 2 || input == 3;
    if (p.sysFun == 2)
        return input == 0 || input == 3;
    return false;
}

int startDelay(const Settings& p, int j, int lastDelay)
{
    if (j < 0 || j > 7)
        return 0;
    int delay = p.trigInDelay[j];
    if (p.sysFun == 0 && j > 0 && !p.isHalfAuto && p.isUse0)
        delay += lastDelay;
    return delay;
}

int nextDetect(const Settings& p, int cur, int dnum)
{
    if (dnum <= 0)
        return 0;
    int next = (cur + 1) % dnum;
    if (p.sysFun == 3) {
        // The scan wraps and tries cur last, so a lone enabled detection follows itself.
        for (int k = 0; k < dnum; ++k) {
            const int d = (next + k) % dnum;
            if (p.detectEnable[d])
                return d;
        }
        return next;
    }
    // Without isUse0 even detections are skipped: cur 1 of 4 gives 2, then 3.
    if (next % 2 == 0 && !p.isUse0)
        next = (next + 1) % dnum;
    if (p.sysFun == 1 || p.sysFun == 2) {
        // Folds the result into the side's pair: 3 becomes 1 on side 0, and 0 becomes 2 on side 1.
        if (p.isLeftR == 0)
            next %= 2;
        else if (p.isLeftR == 1)
            next = next % 2 + 2;
    }
    return next;
}

int sequenceOutput(int j, int dnum)
{
    // The last step takes the table's eighth entry whatever dnum is; entries count from 1, hence
    // the subtraction.
    return j == dnum - 1 ? kOutputNo[7] - 1 : kOutputNo[j < 0 ? 0 : (j > 7 ? 7 : j)] - 1;
}

int alarmOutputs(const Settings& p, int d, int dnum)
{
    const int det = (p.sysFun == 1 || p.sysFun == 2) ? (d & 1) : d;
    int permit;
    if (p.sysFun == 3)
        permit = sequenceOutput(det, dnum);
    else
        permit = det == 0 ? 1 : 0;
    // In mode 1, detection 2 folds to 0, so permit 1 and the alarm give mask 6.
    return (1 << permit) | (1 << 2);
}

int nextTriggeredDetect(const Settings& p, int pos, int dnum)
{
    for (int j = pos + 1; j < dnum && j < 8; ++j)
        if (p.detectTrigin[j] >= 0)
            return j;
    return -1;
}

bool keptInDelay(const Settings& p, int input, int counting)
{
    // Passing true lets input 2 of a half-auto cycle with separated signals be kept, as it then
    // opens nothing.
    if (p.sysFun == 3 || opensCycle(p, input, true))
        return false;
    for (int j = 0; j < 2; ++j)
        if (!(counting & (1 << j)) && startsOn(p, j, input))
            return true;
    return false;
}

bool keptInSequence(const Settings& p, int input, int pos, int dnum, int counting)
{
    if (p.sysFun != 3)
        return false;
    if (p.isOrderdetect == 1) {
        const int next = nextTriggeredDetect(p, pos, dnum);
        return next > 0 && p.detectTrigin[next] == input && !(counting & (1 << next));
    }
    for (int j = pos + 1; j < dnum && j < 8; ++j)
        if (p.detectEnable[j] && p.detectTrigin[j] == input && !(counting & (1 << j)))
            return true;
    return false;
}

int cutModeOf(const Settings& p, int j)
{
    const int row = j >= 0 && j < 8 ? p.detectOutNo[j] : -1;
    return row >= 0 && row < 8 ? p.CutOutputMode[row] : 2;
}

bool cutsOwnOutput(int cutMode)
{
    return cutMode == 0 || cutMode == 1 || cutMode == 3 || cutMode == 4;
}

int stepOutputs(const Settings& p, int dnum)
{
    if (p.sysFun != 3)
        return 0;
    int outputs = 0;
    for (int j = 0; j < dnum && j < 8; ++j)
        if (p.detectEnable[j])
            outputs |= 1 << sequenceOutput(j, dnum);
    return outputs;
}

int productPulseOutputs(const Settings& p, int dnum)
{
    const int extras = 0xF0;
    // If steps drive outputs 4 and 5, 0xC0 remains.
    if (p.sysFun == 3)
        return extras & ~stepOutputs(p, dnum);
    return extras | (p.isNG0NoCut ? 0 : 1 << 1);
}

} // namespace CycleRules
} // namespace Cycle
