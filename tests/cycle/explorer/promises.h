#pragma once
// The cycle's promises, computed from what the machine, the operator and
// the faults did (the book of World), never from the engine's own state:
//
// 1. The close (and the table's transfer, a step's output) is
//    permitted only after every check the cycle opened passed on a picture
//    taken after the opening, or was released on record (the operator's
//    "Don't Detect", the self-clearing alarm's release), or was judged by
//    an option that only pulses (isNG1Pulse, the product check's pulses).
//    A restart or the IO board's return never hands a permit back
//    unchecked. Options that leave the clamp permitted by design
//    (isNG1CutT, pre-cut, the pulses isNG1OK2 and isNG1Pulse, separated
//    signals) and a cycle the
//    operator stopped or started are outside it.
// 2. No unexplained standstill: once the machine waits for a permit and
//    every deadline has passed, either the permit comes or an alarm, the
//    quota box, the start's hold, a stop, a lost camera or board, or the
//    input time-out stands with its notice.
// 3. Counts equal what the machine did: one cycle per part, failed when a
//    check it required found it NG; the start's check and its releases
//    never count; a part the program never saw judged before a restart is
//    the start's check's. The quota counts an opening's passed mold check
//    once.
// 4. Every pulse ends within its length: a multi-detection step's output
//    that its delay mode gives back after an OK is cut again pulse1 later.
// 5. A template is taken only from the mold check of the side standing
//    open, passed on every camera.
//
// They are members of World (promises.cpp), checked as the world moves.
