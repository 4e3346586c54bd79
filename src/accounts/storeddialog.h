#pragma once
// An accepted account dialog whose change cannot be stored in
// "AccountManager.db" is refused: the operator is told, and the same dialog
// runs again with what was typed, until the change is stored or the dialog
// is cancelled. GUI thread only.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Runs dlg modally; after each accepted run store() is asked to keep the
// change. True once it did, false when the dialog was cancelled. A refusal
// is told in a box over boxParent.
bool execUntilStored(QDialog& dlg, QWidget* boxParent, const std::function<bool()>& store);

// The refusal of an account change that could not be stored.
QString changeNotStoredText();
void tellChangeNotStored(QWidget* parent);
