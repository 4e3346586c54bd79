#pragma once
// Registering or deleting the face of one account: the face dialog in
// registration mode over parent, with the face camera open while it runs.
// A recognised single face replaces the account's picture
// "./account/<name>.bmp" and then its descriptor (storeFaceRegistration);
// the delete button, confirmed, removes both.

#include <QString>

class AccountManager;
class QWidget;

// Runs the registration for the account name modally over parent. Without
// a face camera it only says so; unknown names and names that are no plain
// file name do nothing.
void runFaceRegisterDialog(AccountManager& manager, const QString& name, QWidget* parent);
