#pragma once
// The modal widgets stacked over the screen: the one rule for where they
// lie among the program's other windows, and closing them for a screen
// that must go away at once (after an automatic logout) with whatever it
// opened.

class QWidget;

// Makes the stacking rule of the program's windows hold from now on: a
// widget that waits for a touch lies above every window that does not wait
// (a message shown without waiting, a notice), whether that window was
// shown before it or while it waits. Modal widgets (a box run by exec(), a
// prompt), which Qt lets alone take touches, lie above the boxes marked by
// waitsForTouch; each of the two kinds in the order they were shown, the
// last on top. What belongs to a waiting widget stays above it: its own
// windows, a combo box's list, a tool tip. A notice under a waiting widget
// is read and confirmed once that is answered. The kit's boxes call it
// when they are made; later calls do nothing.
void keepWaitingWidgetsOnTop();

// Marks a box that is shown without exec() and yet waits for a touch (the
// production quota's, the lost camera's): the rule above keeps it above
// every notice and under the modal widgets.
void waitsForTouch(QWidget* box);

// Closes the modal widgets from the top of the application's modal stack
// down to base (base too), dialogs by reject(); with a base that is not on
// the stack (or null), every modal widget. Their exec() calls return once
// control is back in their event loops.
void closeModalStack(QWidget* base);
