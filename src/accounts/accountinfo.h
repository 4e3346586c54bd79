#pragma once
// The vocabulary of the accounts: roles, guarded actions, the account record
// with its permission tree, the lookups from an action to a right, and the
// JSON text in which an account's face descriptor, rights and alias are
// stored. Plain data and pure functions; nothing here touches a database
// or a screen.

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

// Role of an account; single bits except 0.
enum class AccountType : int
{
    NotLoggedIn = 0,
    Operator = 1,
    Admin = 2,
    JuniorAdmin = 4, // the built-in "root"
    Manufacturer = 8 // the built-in "fac"
};

// A guarded action. The low byte is the permission group (1 advanced,
// 2 operator, 4 setting, 8 manufacturer), the bits above it the item within
// the group. NoAction, AdminPasswordLogin and PlainLogin stand outside the
// tree.
enum class OperateAction : int
{
    NoAction = 0,
    InputAndOutput = 0x101,
    AdvanceParam = 0x201,
    AddTemplate = 0x102,
    NotDetectCur = 0x202,
    Retrain = 0x402,
    StopDetect = 0x802,
    DeleteTemplate = 0x1002,
    SystemParam = 0x104,
    AdjustArea = 0x204,
    InternalParam = 0x108,
    SpecialFeatures = 0x208,
    AdminPasswordLogin = 0x308, // password-only login that also takes the administrator's password
    PlainLogin = 0xffff         // login without a permission check
};

// One account. password holds the stored password hash (never the password
// in clear); an account whose password is empty has no usable password.
struct AccountInfo
{
    AccountInfo();

    QString name;
    QString alias;
    int accounttype = 0; // an AccountType
    QString password;
    QVector<double> faceData;      // 128 values, or empty when no face is registered
    QString lastlogintime;         // "yyyy-MM-dd hh:mm:ss", empty before the first login
    QJsonArray permissions;        // groups "advancePermission", "operatorPermission", "settingPermission"
    QJsonArray specialPermissions; // group "manufacturerPermission"

    // The empty record: name and alias "not logged in", type 0, no password,
    // no face, no login time, the permission tree of type 0.
    void reset();
    // The tree of the current accounttype; whatever the arrays held is dropped.
    void resetPermission();
    void resetSpecialPermission();
    void resetAllPermission();
};
Q_DECLARE_METATYPE(AccountInfo)

// The permission name of an action; "none" for the actions outside the tree
// and every unknown value.
QString getPermissionNameByEnum(OperateAction action);
// Whether the account's tree grants the right of that name: the value of the
// last leaf carrying the name ("specialPermissions" scanned after
// "permissions"); false when no leaf does. Never decided by the type.
bool getAccountPermissionByObjectName(const AccountInfo& account, const QString& name);

// Role names, translated in the context AccountManager.
QString accounttypeStringFromEnum(int type);
AccountType accounttypeStringToEnum(const QString& text);
// The role name written into the operation log: junior administrators are
// shown as administrators.
QString accountTypeLogName(int type);

// Indented JSON text (keys in order, a line feed at the end), and back; text
// that is no JSON object gives an empty object.
QString jsonToString(const QJsonObject& json);
QJsonObject stringToJson(const QString& text);
// The stored "special value" of an account: face descriptor, trees, alias.
QString accountInfoSpecialValueToString(const AccountInfo& account);
// Applies the members the text holds; a missing member leaves its field.
void accountInfoSpecialValueFromString(AccountInfo& account, const QString& text);

// Account names end up in file names (face pictures): one plain file name,
// without "/", "\", control characters or a leading ".", and not empty.
bool isPlainAccountName(const QString& name);
// "./account/<name>.bmp" for a plain name, empty otherwise; always inside
// "./account".
QString accountFacePicturePath(const QString& name);
