#pragma once
// Closing the modal widgets stacked over a screen, for a screen that must
// go away at once (after an automatic logout) with whatever it opened.

class QWidget;

// Closes the modal widgets from the top of the application's modal stack
// down to base (base too), dialogs by reject(); with a base that is not on
// the stack (or null), every modal widget. Their exec() calls return once
// control is back in their event loops.
void closeModalStack(QWidget* base);
