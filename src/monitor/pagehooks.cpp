#include "monitor/pagehooks.h"

PageHooks* gpPageHooks = nullptr;
