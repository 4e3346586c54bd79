#pragma once
// The rising edges of the board's inputs, from the input words of its
// replies and the time each was read. An input's level counts once it has
// stood for the debounce time (`minInTime`): a level change shorter than
// that makes no edge, whether a short dip of an input held high or a spike
// on an idle one, and a rise after a short dip is no new edge. With a
// debounce time of 0 every change counts at once, also one that came and
// went between two takes: a short pulse is not lost. Each input keeps one
// mark, so several edges between two takes are one. The first word read
// gives the levels as they stand: an input found up at a start made no
// edge the program saw (the start's check decides on the mould it shows).
//
// No global and no lock: the IO thread feeds every reply and the cycle tick
// takes the marks, both under pMutexIO (see ControlPort).

#include <algorithm>
#include <cstdint>

namespace Cycle {

// The input word as the cycle reads it: with `backIn` k from 1 to 3, input 3
// also stands for input k - 1 (set while input 3 is set; never cleared by
// this rule).
int withAlternativeInput(int word, int backIn);

class InputEdges
{
public:
    static constexpr int kInputs = 16;

    // The debounce time in ms (0: every change counts) and the alternative
    // input (`isUseBackIn`), applied to every word fed from now on.
    void setRules(int steadyMs, int backIn);

    // One input word read at `ms` (monotonic clock). Returns the inputs whose
    // rise became steady with this word.
    int feed(int word, std::int64_t ms);

    // Whether input `index` rose (its steady level went from low to high)
    // since the last take for it; clears the mark.
    bool take(int index);

    // The steady levels, bit n for input n.
    int steadyWord() const { return mSteady; }

    // Whether input `index` has a rise not taken yet.
    bool risePending(int index) const { return index >= 0 && index < kInputs && (mRose & (1 << index)) != 0; }

private:
    int mSteadyMs = 0;
    int mBackIn = 0;
    bool mRead = false;                // a word was fed
    int mRaw = 0;                      // the levels of the last word fed
    int mSteady = 0;                   // the levels that stood the debounce time
    int mRose = 0;                     // rises not taken yet
    std::int64_t mSince[kInputs] = {}; // when each input's level of mRaw began
};

} // namespace Cycle
