/*
 * Defines the one hooks pointer that the header's includers share.
 */
#include "vision/visionhooks.h"

// Constant initialisation makes it null before any static constructor runs.
VisionHooks* gpVisionHooks = nullptr;
