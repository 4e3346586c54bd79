#pragma once
// What the camera views, region models and the detection engine ask of the
// main window. The main window registers itself in gpVisionHooks when it
// is built and withdraws when it goes; while the pointer is null both
// steps read as 0.

class VisionHooks
{
public:
    virtual ~VisionHooks() = default;

    // Detection step selected in the region editor (0 to 7).
    virtual int editingStep() const = 0;
    // Detection step the moulding cycle is working on (0 to 7).
    virtual int detectingStep() const = 0;
};

extern VisionHooks* gpVisionHooks;
