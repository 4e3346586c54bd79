/*
 * Defines the two globals, with no hook set at start.
 */
#include "monitor/pagehooks.h"

PageHooks* gpPageHooks = nullptr;
int gHelpC = 0;
