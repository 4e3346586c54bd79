#pragma once
// An accepted account dialog whose change cannot be stored in
// "AccountManager.db" is refused: the operator is told, and the same dialog
// runs again with what was typed, until the change is stored, the dialog is
// cancelled, or the run ends: the login it runs under ends (a logout, the
// automatic one included) or its opener goes (an NG alarm closing the
// account screens). What could not be stored then is dropped, never stored
// later for whoever stands at the panel. GUI thread only.

#include <QString>
#include <functional>

class LoginHold;
class QDialog;
class QWidget;

// Runs dlg modally under hold; after each accepted run store() is asked to
// keep the change, only while the hold is held and goesOn (when given)
// answers true. True once it was stored, false when the dialog was cancelled
// or the run ended. A refusal is told in a box over boxParent, which the end
// of the login closes as it closes the dialog.
bool execUntilStored(QDialog& dlg, QWidget* boxParent, const LoginHold& hold, const std::function<bool()>& store,
                     const std::function<bool()>& goesOn = {});

// The refusal of an account change that could not be stored.
QString changeNotStoredText();
void tellChangeNotStored(QWidget* parent);
