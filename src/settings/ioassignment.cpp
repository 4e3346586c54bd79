/*
 * Keeps output owners and trigger inputs consistent while they are edited. load() cleans a stored
 * set, the setters change one thing at a time, and store() writes the result back. After each
 * change that can affect them, relist() recomputes the trigger rows, using lastInput() for the
 * upper bound, while isDisabled() decides which owners are allowed.
 */
#include "settings/ioassignment.h"

#include <algorithm>

#include "core/wizardpara.h"

void IOAssignment::load(const WizardPara& p)
{
    detectNum = std::clamp(p.detectNum, 2, kMax);
    for (int k = 0; k < kMax; ++k) {
        trigger[k] = p.CurDetectTrigin[k];
        cutMode[k] = p.CutOutputMode[k] >= 0 && p.CutOutputMode[k] < kCutModes ? p.CutOutputMode[k] : 0;
        // All owners are cleared before the next loop, because isDisabled() reads the whole array
        // while it is being filled.
        owner[k] = -1;
    }
    ordered = p.isOrderdetect != 0;
    // Owners in output order, each kept only where the rules allow it.
    for (int k = 0; k < detectNum; ++k) {
        const int d = p.CurOutDetectNo[k];
        // An earlier output wins over a later one that conflicts. With two detections and stored
        // owners 1, 0, output 0 keeps detection 1 and output 1 ends up without an owner.
        if (d >= 0 && d < detectNum && !isDisabled(d, k))
            owner[k] = d;
    }
    relist();
}

void IOAssignment::store(WizardPara& p) const
{
    p.detectNum = detectNum;
    for (int k = 0; k < kMax; ++k) {
        p.CurDetectTrigin[k] = trigger[k];
        p.CurOutDetectNo[k] = owner[k];
        p.CutOutputMode[k] = cutMode[k];
    }
    p.isOrderdetect = ordered ? 1 : 0;
}

int IOAssignment::lastInput(int d) const
{
    if (ordered) {
        // The detection owning the first owned output runs the first step,
        // which input 0 starts whatever its trigger; none owned: row 0.
        int firstRow = 0;
        for (int k = 0; k < detectNum; ++k)
            if (owner[k] >= 0) {
                firstRow = owner[k];
                break;
            }
        if (d <= firstRow)
            return 0;
    }
    return detectNum - 1;
}

void IOAssignment::setOrdered(bool on)
{
    ordered = on;
    relist();
}

// Walks the rows once, each starting at the trigger of the row before. Three detections in free
// order with triggers 1, 0, 2 become 1, 1, 2, and rows 1 and 2 both list inputs 1 to 2. When
// nothing is left above the start, the row gets the single entry `last`, so no list is empty.
void IOAssignment::relist()
{
    int from = 0;
    for (int d = 0; d < kMax; ++d) {
        const int last = lastInput(d);
        if (from >= last) {
            first[d] = last;
            trigger[d] = last;
        } else {
            first[d] = from;
            trigger[d] = std::clamp(trigger[d], from, last);
        }
        from = trigger[d];
    }
}

void IOAssignment::setDetectNum(int n)
{
    detectNum = std::clamp(n, 2, kMax);
    for (int k = 0; k < kMax; ++k) {
        if (k >= detectNum || owner[k] >= detectNum)
            owner[k] = -1;
    }
    relist();
}

// Compares the box with each output that another detection owns. If detection 1 owns output 2,
// detection 0 may take only outputs 0 and 1, and detection 2 only outputs from 3 on. The owned
// output itself is barred to both.
bool IOAssignment::isDisabled(int l, int k) const
{
    for (int m = 0; m < detectNum; ++m) {
        const int j = owner[m];
        if (j < 0 || j == l)
            continue;
        if ((l < j && k >= m) || (l > j && k <= m))
            return true;
    }
    return false;
}

bool IOAssignment::setOwned(int d, int k, bool on)
{
    if (d < 0 || d >= detectNum || k < 0 || k >= detectNum)
        return false;
    if (on) {
        if (isDisabled(d, k))
            return false;
        // The check above has ruled out an output owned by another detection, so this never takes
        // one away.
        owner[k] = d;
    } else if (owner[k] == d) {
        owner[k] = -1;
    }
    // The row of the first step may have changed.
    relist();
    return true;
}

void IOAssignment::setTrigger(int d, int input)
{
    // Reads first[], so relist() must have run since the last change to the rows.
    if (d < 0 || d >= kMax || input < first[d] || input > lastInput(d))
        return;
    trigger[d] = input;
    relist();
}

void IOAssignment::reset()
{
    std::fill(owner, owner + kMax, -1);
    relist();
}
