#pragma once
// The modal widgets stacked over the screen: the one rule for where they
// lie among the program's other windows, and closing them for a screen
// that must go away at once (after an automatic logout) with whatever it
// opened.

class QWidget;

// Makes the stacking rule of the program's windows hold from now on: a
// widget that waits for a touch (a modal one: a box run by exec(), a
// prompt) lies above every window that does not wait (a message shown
// without waiting, a notice, the production-quota or lost-camera box),
// whether that window was shown before it or while it waits; the waiting
// widgets among themselves in the order they were shown, the last (the one
// that takes the touches) on top. What belongs to a waiting widget stays
// above it: its own windows, a combo box's list, a tool tip. A notice under
// a waiting widget is read and confirmed once that is answered. The kit's
// boxes call it when they are made; later calls do nothing.
void keepWaitingWidgetsOnTop();

// Closes the modal widgets from the top of the application's modal stack
// down to base (base too), dialogs by reject(); with a base that is not on
// the stack (or null), every modal widget. Their exec() calls return once
// control is back in their event loops.
void closeModalStack(QWidget* base);
