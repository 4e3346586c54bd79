/*
 * Defines the pointer shared by the kit, null until it is assigned.
 */
#include "widgets/kithooks.h"

KitHooks* gpKitHooks = nullptr;
