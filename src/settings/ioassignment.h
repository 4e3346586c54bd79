#pragma once
// The multi-detection IO assignment as the IO page edits it: the number of
// detections N, each detection's trigger input and cut mode, and which
// detection owns each output. Pure state and rules, no widgets:
// - an output has at most one owner;
// - for detections d1 < d2 every output of d1 is below every output of d2
//   (a box that would break this is disabled);
// - trigger inputs never decrease from one detection to the next;
// - in fixed order only input 0 opens a cycle, and an input with no cycle
//   open does nothing: the detections up to the one owning the first step
//   are offered input 0 alone.

class WizardPara;

class IOAssignment
{
public:
    static constexpr int kMax = 8;
    static constexpr int kCutModes = 6;

    int detectNum = 2;
    int owner[kMax] = {-1, -1, -1, -1, -1, -1, -1, -1}; // by output; -1 none
    int trigger[kMax] = {};                             // input index by detection
    int cutMode[kMax] = {};                             // by detection
    int first[kMax] = {};                               // first input each row lists
    bool ordered = false;                               // detections run in order

    // From a stored set; values the page cannot produce itself (an owner
    // or count out of range, an owner breaking the order, a trigger below
    // the one before, an unknown cut mode) are brought back into range.
    void load(const WizardPara& p);
    // Into the working copy (detectNum, CurOutDetectNo, CurDetectTrigin,
    // CutOutputMode, isOrderdetect).
    void store(WizardPara& p) const;

    // N = n (2..8): assignments of outputs and rows from n on are dropped
    // and every row's trigger list is recomputed.
    void setDetectNum(int n);
    // Box (detection d, output k) checked or unchecked by the operator;
    // false when the box is disabled or hidden (nothing changes).
    bool setOwned(int d, int k, bool on);
    bool isOwned(int d, int k) const { return k >= 0 && k < kMax && owner[k] == d && d >= 0; }
    // Whether box (detection l, output k) is disabled by another
    // detection's assignment.
    bool isDisabled(int l, int k) const;
    // Row d picks input; the later rows follow (their lists start at the
    // input of the row before, and an input below it moves up). An input
    // beyond lastInput(d) is refused.
    void setTrigger(int d, int input);
    // The last input row d offers (its list runs from first[d]).
    int lastInput(int d) const;
    // Fixed order on or off; the rows' lists follow.
    void setOrdered(bool on);
    // Every output loses its owner.
    void reset();
    // Confirm is possible only when the last output has an owner.
    bool lastOutputOwned() const { return owner[detectNum - 1] >= 0; }

private:
    void relist();
};
