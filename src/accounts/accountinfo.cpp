/*
 * Turns an account's role into a tree of rights and looks rights up in it, and converts the
 * record's extra data to and from JSON text. Static tables list the groups and their leaves, each
 * leaf with a function that tells from the role whether it is granted; the reset methods render
 * these tables into the record's JSON arrays. A lookup goes from an action to a leaf name and then
 * through the stored arrays, so an edited tree counts and not the role. The leaf names therefore
 * tie the tables, getPermissionNameByEnum and stored texts together and must stay the same in all
 * three.
 */
#include "accounts/accountinfo.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {

// Translates when called. The static tables below are built once and hold only the marked source
// texts, so the language of the moment applies whenever a tree is built.
QString inObject(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// One right: its lookup name, its source text and the rule that derives its default from the role.
struct Leaf
{
    const char* objectName;
    const char* textName;
    bool (*granted)(int type);
};

struct Group
{
    const char* objectName;
    const char* textName;
    QVector<Leaf> leaves;
};

// Roles are numbers 0, 1, 2, 4 and 8, so "above 1" means administrator, junior administrator and
// manufacturer, but not the operator.
bool above1(int type)
{
    return type > 1;
}
// True for each role that is logged in; only type 0 fails.
bool above0(int type)
{
    return type > 0;
}
bool maker(int type)
{
    return type == static_cast<int>(AccountType::Manufacturer);
}

// Type 1 gets the operator and setting groups but not the advanced one; types 2, 4 and 8 get all
// three.
const QVector<Group>& normalGroups()
{
    static const QVector<Group> groups = {
        {"advancePermission",
         QT_TRANSLATE_NOOP("QObject", "高级权限"),
         {{"inputAndOuput", QT_TRANSLATE_NOOP("QObject", "输入输出"), above1},
          {"advanceParam", QT_TRANSLATE_NOOP("QObject", "高级参数"), above1}}},
        {"operatorPermission",
         QT_TRANSLATE_NOOP("QObject", "操作权限"),
         {{"addTemplate", QT_TRANSLATE_NOOP("QObject", "添加为模板"), above0},
          {"notDetectCur", QT_TRANSLATE_NOOP("QObject", "不检测此模"), above0},
          {"retrain", QT_TRANSLATE_NOOP("QObject", "重新取样"), above0},
          {"stopDetect", QT_TRANSLATE_NOOP("QObject", "停止检测"), above0},
          {"deleteTemplate", QT_TRANSLATE_NOOP("QObject", "删除模板"), above0}}},
        {"settingPermission",
         QT_TRANSLATE_NOOP("QObject", "设置权限"),
         {{"systemParam", QT_TRANSLATE_NOOP("QObject", "系统参数"), above0},
          {"adjustArea", QT_TRANSLATE_NOOP("QObject", "区域设置"), above0}}},
    };
    return groups;
}

const Group& manufacturerGroup()
{
    static const Group group = {"manufacturerPermission",
                                QT_TRANSLATE_NOOP("QObject", "厂家权限"),
                                {{"internalParam", QT_TRANSLATE_NOOP("QObject", "内部参数"), maker},
                                 {"specialFeatures", QT_TRANSLATE_NOOP("QObject", "特殊功能"), maker}}};
    return group;
}

// Renders one group for a role. For type 1 the leaf "addTemplate" gets value true and
// "inputAndOuput" gets false; both are present, since a refused right is stored as false and not
// left out.
QJsonObject buildGroup(const Group& group, int type)
{
    QJsonArray childs;
    for (const Leaf& leaf : group.leaves) {
        QJsonObject node;
        node.insert(QStringLiteral("objectName"), QString::fromUtf8(leaf.objectName));
        node.insert(QStringLiteral("textName"), inObject(leaf.textName));
        node.insert(QStringLiteral("value"), leaf.granted(type));
        childs.append(node);
    }
    QJsonObject node;
    node.insert(QStringLiteral("objectName"), QString::fromUtf8(group.objectName));
    node.insert(QStringLiteral("textName"), inObject(group.textName));
    node.insert(QStringLiteral("childs"), childs);
    return node;
}

// The value of the last leaf named name in groups, or found unchanged.
void scanGroups(const QJsonArray& groups, const QString& name, bool& answer)
{
    // Damaged or foreign JSON does no harm to the walk: a value that is no object or array
    // converts to an empty one and yields no leaf.
    for (const QJsonValue& group : groups) {
        const QJsonArray childs = group.toObject().value(QStringLiteral("childs")).toArray();
        for (const QJsonValue& child : childs) {
            const QJsonObject leaf = child.toObject();
            if (leaf.value(QStringLiteral("objectName")).toString() == name) {
                // A value that is not a boolean counts as not granted.
                answer = leaf.value(QStringLiteral("value")).toBool(false);
                // Leaves this group only. The next groups are still searched, so a leaf of the
                // same name in a later group overrides this answer.
                break;
            }
        }
    }
}

} // namespace

AccountInfo::AccountInfo()
{
    reset();
}

void AccountInfo::reset()
{
    name = QCoreApplication::translate("QObject", "未登录");
    alias = name;
    accounttype = 0;
    password.clear();
    faceData.clear();
    lastlogintime.clear();
    // Must come after accounttype is set to 0, because the tree is computed from it.
    resetAllPermission();
}

void AccountInfo::resetPermission()
{
    // Starts from an empty array, so calling it twice does not double the groups; rights edited by
    // hand are lost.
    permissions = QJsonArray();
    for (const Group& group : normalGroups())
        permissions.append(buildGroup(group, accounttype));
}

void AccountInfo::resetSpecialPermission()
{
    specialPermissions = QJsonArray();
    specialPermissions.append(buildGroup(manufacturerGroup(), accounttype));
}

void AccountInfo::resetAllPermission()
{
    resetPermission();
    resetSpecialPermission();
}

QString getPermissionNameByEnum(OperateAction action)
{
    switch (action) {
    case OperateAction::InputAndOutput:
        return QStringLiteral("inputAndOuput");
    case OperateAction::AdvanceParam:
        return QStringLiteral("advanceParam");
    case OperateAction::AddTemplate:
        return QStringLiteral("addTemplate");
    case OperateAction::NotDetectCur:
        return QStringLiteral("notDetectCur");
    case OperateAction::Retrain:
        return QStringLiteral("retrain");
    case OperateAction::StopDetect:
        return QStringLiteral("stopDetect");
    case OperateAction::DeleteTemplate:
        return QStringLiteral("deleteTemplate");
    case OperateAction::SystemParam:
        return QStringLiteral("systemParam");
    case OperateAction::AdjustArea:
        return QStringLiteral("adjustArea");
    case OperateAction::InternalParam:
        return QStringLiteral("internalParam");
    case OperateAction::SpecialFeatures:
        return QStringLiteral("specialFeatures");
    default:
        // No leaf is called "none", so a lookup with it finds nothing and the right is refused.
        return QStringLiteral("none");
    }
}

bool getAccountPermissionByObjectName(const AccountInfo& account, const QString& name)
{
    bool answer = false;
    scanGroups(account.permissions, name, answer);
    // Both scans share one answer: a name that occurs only in the first tree keeps its value,
    // because a scan without a match changes nothing.
    scanGroups(account.specialPermissions, name, answer);
    return answer;
}

QString accounttypeStringFromEnum(int type)
{
    switch (type) {
    case 1:
        return QCoreApplication::translate("AccountManager", "操作员");
    case 2:
        return QCoreApplication::translate("AccountManager", "管理员");
    case 4:
        return QCoreApplication::translate("AccountManager", "初级管理员");
    case 8:
        return QCoreApplication::translate("AccountManager", "厂家");
    default:
        return QCoreApplication::translate("AccountManager", "未登录");
    }
}

// Compares with the texts of the current language, so a role name made under another language may
// not be recognised and then gives NotLoggedIn.
AccountType accounttypeStringToEnum(const QString& text)
{
    if (text == QCoreApplication::translate("AccountManager", "操作员"))
        return AccountType::Operator;
    if (text == QCoreApplication::translate("AccountManager", "管理员"))
        return AccountType::Admin;
    if (text == QCoreApplication::translate("AccountManager", "初级管理员"))
        return AccountType::JuniorAdmin;
    if (text == QCoreApplication::translate("AccountManager", "厂家"))
        return AccountType::Manufacturer;
    return AccountType::NotLoggedIn;
}

QString accountTypeLogName(int type)
{
    switch (type) {
    case 8:
        return QCoreApplication::translate("AccountManager", "厂家");
    // Types 2 and 4 share one text, so this name cannot be turned back into the role: type 4 would
    // come back from accounttypeStringToEnum as Admin.
    case 2:
    case 4:
        return QCoreApplication::translate("AccountManager", "管理员");
    case 1:
        return QCoreApplication::translate("AccountManager", "操作员");
    default:
        return QCoreApplication::translate("AccountManager", "未登录");
    }
}

QString jsonToString(const QJsonObject& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
}

QJsonObject stringToJson(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toLocal8Bit());
    // Broken text and a top-level array both end as an empty object, whose contains() tests fail,
    // so a reader built on them leaves its fields alone.
    return doc.isObject() ? doc.object() : QJsonObject();
}

// The keys written here are the ones accountInfoSpecialValueFromString reads; change them only
// together. Name, role, password and login time are not part of this text.
QString accountInfoSpecialValueToString(const AccountInfo& account)
{
    QJsonArray face;
    for (double v : account.faceData)
        face.append(v);
    QJsonObject json;
    json.insert(QStringLiteral("faceData"), face);
    json.insert(QStringLiteral("permissions"), account.permissions);
    json.insert(QStringLiteral("specialPermissions"), account.specialPermissions);
    json.insert(QStringLiteral("alias"), account.alias);
    return jsonToString(json);
}

void accountInfoSpecialValueFromString(AccountInfo& account, const QString& text)
{
    const QJsonObject json = stringToJson(text);
    // A missing key and an empty list differ: without the key the face stays, with an empty list
    // it is removed.
    if (json.contains(QStringLiteral("faceData"))) {
        account.faceData.clear();
        // An entry that is no number becomes 0 and is not skipped, so the other values keep their
        // positions.
        for (const QJsonValue& v : json.value(QStringLiteral("faceData")).toArray())
            account.faceData.append(v.toDouble(0));
    }
    if (json.contains(QStringLiteral("permissions")))
        account.permissions = json.value(QStringLiteral("permissions")).toArray();
    if (json.contains(QStringLiteral("specialPermissions")))
        account.specialPermissions = json.value(QStringLiteral("specialPermissions")).toArray();
    if (json.contains(QStringLiteral("alias")))
        account.alias = json.value(QStringLiteral("alias")).toString();
}

bool isPlainAccountName(const QString& name)
{
    // The leading dot also rules out "." and "..", which would name directories.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        // "a/b" and a name holding a tab are refused; letters of any script and inner dots, as in
        // "a.b", pass.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString accountFacePicturePath(const QString& name)
{
    if (!isPlainAccountName(name))
        return QString();
    // The name is inserted by a single arg() call, so a "%1" inside the name itself is not
    // expanded again. "op1" gives "./account/op1.bmp".
    return QStringLiteral("./account/%1.bmp").arg(name);
}
