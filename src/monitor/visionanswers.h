#pragma once
// The vision hooks whose names the main window also uses for its own state
// members (alarmState, runState, cyclePhase, drawMode): they are answered here
// through differently named calls, so the window keeps its member names.

#include "vision/visionhooks.h"

class VisionAnswers : public VisionHooks
{
public:
    int alarmState() const final { return answerAlarmState(); }
    int runState() const final { return answerRunState(); }
    int cyclePhase() const final { return answerCyclePhase(); }
    int drawMode() const final { return answerDrawMode(); }

protected:
    virtual int answerAlarmState() const = 0;
    virtual int answerRunState() const = 0;
    virtual int answerCyclePhase() const = 0;
    virtual int answerDrawMode() const = 0;
};
