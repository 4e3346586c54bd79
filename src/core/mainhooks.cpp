/*
 * Defines the global hook pointer, null until something sets it.
 */
#include "core/mainhooks.h"

MainHooks* gpMainHooks = nullptr;
