#pragma once
// Registering or deleting the face of one account: the face dialog in
// registration mode over parent, with the face camera open while it runs.
// Each recognised single face replaces the account's descriptor and its
// picture "./account/<name>.bmp"; the delete button, confirmed, removes
// both.

#include <QString>

class AccountManager;
class QWidget;

namespace FaceRegistration {

// The picture of the account's registered face.
QString picturePath(const QString& name);

// Runs the registration for the account name modally over parent. Without
// a face camera it only says so; unknown names and names that are no plain
// file name do nothing.
void run(AccountManager& manager, const QString& name, QWidget* parent);

} // namespace FaceRegistration
