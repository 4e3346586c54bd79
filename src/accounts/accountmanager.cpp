/*
 * Keeps the accounts, the current login and the login settings, and decides whether a guarded
 * action may go ahead. init opens the database, loads accounts and settings into memory and sets
 * up the face recognition; lookups are then answered from memory. Changes go to the database first
 * and reach memory only when the write succeeded, while two read-only flags refuse writes after a
 * failed read. login compares an action with the rights of curAccountInfo and, where they do not
 * suffice, runs a password or face prompt whose callback checks the input and switches the
 * account. Each switch passes through makeCurrent, which sends the signals.
 */
#include "accounts/accountmanager.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "accounts/facerecognize.h"
#include "accounts/accountmanagerdlg.h"
#include "accounts/loginprompt.h"
#include "accounts/passwordhash.h"
#include "core/paramdefaults.h"
#include "platform/clock.h"
#include "vision/camerainterface.h"
#include "vision/cameramanager.h"
#include "widgets/warnbox.h"

AccountManager* AccountManager::_instance = nullptr;

namespace {

const QString kRoot = QStringLiteral("root");
const QString kFac = QStringLiteral("fac");
const QString kAdmin = QStringLiteral("admin");

// Takes key of json into member when it holds a whole number.
void takeInt(const QJsonObject& json, const char* key, int& member)
{
    // A missing key gives an undefined value, which is no number, so the member keeps what it had.
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isDouble())
        return;
    const double d = v.toDouble();
    // The range is tested before the cast, since converting a double outside int is undefined. 3.0
    // is taken as 3; 2.5 and 3000000000 leave the member alone.
    if (d == std::floor(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
        member = static_cast<int>(d);
}

void takeBool(const QJsonObject& json, const char* key, bool& member)
{
    const QJsonValue v = json.value(QLatin1String(key));
    // Only a real JSON boolean counts; 1 or "true" leaves the member unchanged.
    if (v.isBool())
        member = v.toBool();
}

QString noRightText(const QString& name)
{
    return QCoreApplication::translate("AccountManager", "该账号(%1)没有此操作的权限，\n请选择其他账号").arg(name);
}

} // namespace

AccountManager::AccountManager(QObject* parent) : QObject(parent)
{
    // Registering the type lets AccountInfo travel through queued signal connections.
    qRegisterMetaType<AccountInfo>("AccountInfo");
    autoLogoutTimer = new QTimer(this);
    // The first manager built becomes the shared one; a later one does not displace it.
    if (!_instance)
        _instance = this;
}

AccountManager::~AccountManager()
{
    // Without this, getInstance would hand out a pointer to a destroyed manager.
    if (_instance == this)
        _instance = nullptr;
}

AccountManager* AccountManager::getInstance()
{
    if (!_instance)
        _instance = new AccountManager();
    return _instance;
}

// The order matters: initDB sets the read-only flags and creates the tables, the loads depend on
// both, and isUseFace is meaningful only after the settings are loaded.
void AccountManager::init()
{
    initDB();
    loadAccountInfoFromDB();
    laodParamFromDB();
    checkAccountInfo();
    // The guard here and the unique connections below keep a second init from creating a second
    // recogniser or doubling the slots.
    if (!faceRecognize) {
        faceRecognize = new FaceRecognize(this);
        faceRecognize->init();
    }
    if (isUseFace)
        CameraManager::getInstance()->findFaceCamera();
    autoLogoutTimer->setSingleShot(true);
    connect(autoLogoutTimer, &QTimer::timeout, this, &AccountManager::autoLogout, Qt::UniqueConnection);
    connect(CameraManager::getInstance(), QOverload<CameraInterface*>::of(&CameraManager::sigFindFaceCamera), this,
            &AccountManager::slotFindCamera, Qt::UniqueConnection);
}

void AccountManager::initDB()
{
    if (!store.open(QStringLiteral("AccountManager.db"))) {
        accountsReadOnly = true;
        paramsReadOnly = true;
        qWarning("AccountManager.db unusable: the built-in accounts serve this run, account changes are refused");
        return;
    }
    QSqlDatabase& db = store.database();
    switch (store.state(AccountStore::paramTable())) {
    case TableState::Exists:
        break;
    case TableState::Missing:
        createAccountParamTable(db);
        // The settings have not been loaded yet, so this stores the members' starting values as
        // the first contents.
        saveParamToDB();
        break;
    case TableState::Failed:
        paramsReadOnly = true;
        break;
    }
    // A file that failed the first question is not asked again (a busy file
    // would make each question wait).
    const TableState accounts = paramsReadOnly ? TableState::Failed : store.state(AccountStore::accountTable());
    switch (accounts) {
    case TableState::Exists:
        break;
    case TableState::Missing:
        qInfo("AccountManager.db: new account table");
        createAccountInfoTable(db);
        // The list is filled first, because saveAccountInfoToDB writes whatever accountInfos
        // holds.
        resetAccountInfo();
        saveAccountInfoToDB();
        break;
    case TableState::Failed:
        // The table may well hold accounts that could not be seen, so it must not be overwritten
        // with the built-in ones.
        accountsReadOnly = true;
        break;
    }
}

void AccountManager::loadAccountInfoFromDB()
{
    // The flag is tested first, so a file already found unusable is not read again.
    if (accountsReadOnly || !store.readAccounts(accountInfos)) {
        // Whatever the table holds stays as it is: the built-ins serve this
        // run from memory.
        accountsReadOnly = true;
        qWarning("AccountManager.db unreadable: the built-in accounts serve this run, account changes are refused");
        resetAccountInfo();
        return;
    }
    migrateClearPasswords();
}

// Replaces stored passwords that are not yet hashes. Entries that are hashes already are skipped,
// which makes it harmless to run at each load, and only the changed accounts are written.
void AccountManager::migrateClearPasswords()
{
    QVector<AccountInfo> migrated;
    for (AccountInfo& account : accountInfos) {
        if (PasswordHash::isHash(account.password))
            continue;
        const QString hashed = PasswordHash::hash(account.password);
        // A failed hash leaves the entry as it was rather than blanking its password.
        if (hashed.isEmpty())
            continue;
        account.password = hashed;
        migrated.append(account);
    }
    if (!migrated.isEmpty())
        insertOrUpdateMultipleRecords(migrated);
}

bool AccountManager::saveAccountInfoToDB()
{
    return insertOrUpdateMultipleRecords(accountInfos);
}

bool AccountManager::insertOrUpdateMultipleRecords(const QVector<AccountInfo>& accounts)
{
    // Guards the account writes in one place: adding, changing and migrating accounts all pass
    // through here.
    if (accountsReadOnly) {
        qWarning("account table unread, not written");
        return false;
    }
    return store.upsertAccounts(accounts);
}

bool AccountManager::deleteAccountInfoDB(const QString& name)
{
    if (accountsReadOnly) {
        qWarning("account table unread, not written");
        return false;
    }
    return store.deleteAccount(name);
}

// Writes the three settings groups together, so a change in one group also stores the current
// values of the other two.
bool AccountManager::saveParamToDB()
{
    if (paramsReadOnly) {
        qWarning("settings table unread, not written");
        return false;
    }
    return store.saveParams({{QStringLiteral("valueParams"), jsonToString(getValueParamsToJson())},
                             {QStringLiteral("featrueParams"), jsonToString(getFeatureParamsToJson())},
                             {QStringLiteral("cameraParams"), jsonToString(getCameraParamsToJson())}});
}

void AccountManager::laodParamFromDB()
{
    QList<QPair<QString, QString>> rows;
    if (paramsReadOnly || !store.readParams(rows)) {
        // A failed read also blocks later writes, so the values in memory do not replace rows that
        // could not be read.
        paramsReadOnly = true;
        return;
    }
    // Applied with save false, since loading must not write back. A row with an unknown name is
    // ignored, and a group without a row keeps its present values.
    for (const auto& row : rows) {
        const QJsonObject json = stringToJson(row.second);
        if (row.first == QLatin1String("valueParams"))
            setValueParamsFromJson(json, false);
        else if (row.first == QLatin1String("featrueParams"))
            setFeatureParamsFromJson(json, false);
        else if (row.first == QLatin1String("cameraParams"))
            setCameraParamsFromJson(json, false);
    }
}

AccountInfo AccountManager::builtInAccount(const QString& name, AccountType type, const QString& alias) const
{
    AccountInfo account;
    account.name = name;
    account.alias = alias;
    account.accounttype = static_cast<int>(type);
    const QString password = ParamDefaults::builtInAccountPassword(name);
    if (password.isEmpty()) {
        qWarning() << "no password for the built-in account" << name << "in" << ParamDefaults::fileName()
                   << "; it cannot log in";
        // A locked hash is stored instead of an empty password; the account exists and is listed
        // but no login succeeds with it.
        account.password = PasswordHash::lockedHash();
    } else {
        account.password = PasswordHash::hash(password);
    }
    // Must follow the assignment of accounttype: the constructor built the tree of type 0, without
    // any right.
    account.resetAllPermission();
    return account;
}

// Replaces the list with the four built-in accounts, in memory only; the caller decides whether to
// save them.
void AccountManager::resetAccountInfo()
{
    accountInfos.clear();
    accountInfos.append(builtInAccount(QStringLiteral("operator"), AccountType::Operator,
                                       QCoreApplication::translate("QObject", "操作员")));
    accountInfos.append(builtInAccount(kAdmin, AccountType::Admin, QCoreApplication::translate("QObject", "管理员")));
    accountInfos.append(builtInAccount(kRoot, AccountType::JuniorAdmin, kRoot));
    accountInfos.append(builtInAccount(kFac, AccountType::Manufacturer, kFac));
}

void AccountManager::checkAccountInfo()
{
    // An empty table would leave nobody able to log in, so the built-in accounts are restored and
    // saved. The two checks below then find their names and add nothing.
    if (accountInfos.isEmpty()) {
        resetAccountInfo();
        saveAccountInfoToDB();
    }
    // A missing root or fac is added to the list in memory without a write here; it reaches the
    // table when a later change to that account is stored.
    if (!isAccountInfoExistForName(kRoot))
        accountInfos.append(builtInAccount(kRoot, AccountType::JuniorAdmin, kRoot));
    if (!isAccountInfoExistForName(kFac))
        accountInfos.append(builtInAccount(kFac, AccountType::Manufacturer, kFac));
}

bool AccountManager::isAccountInfoExistForName(const QString& name) const
{
    for (const AccountInfo& a : accountInfos) {
        if (a.name == name)
            return true;
    }
    return false;
}

AccountInfo AccountManager::getAccountInfoFromName(const QString& name) const
{
    for (const AccountInfo& a : accountInfos) {
        if (a.name == name)
            return a;
    }
    // An unknown name gives the default record: type 0 and no rights. Callers can test accounttype
    // instead of a separate flag.
    return AccountInfo();
}

// Returns the ordinary tree only; the manufacturer group is held in specialPermissions and is not
// included.
QJsonArray AccountManager::getAccuntPermission(const QString& name) const
{
    for (const AccountInfo& a : accountInfos) {
        if (a.name == name)
            return a.permissions;
    }
    return QJsonArray();
}

QList<QString> AccountManager::getAccountNames(AccountType type) const
{
    QList<QString> names;
    for (const AccountInfo& a : accountInfos) {
        // The roles are compared as numbers: Operator admits types 1, 2, 4 and 8, Admin admits 2,
        // 4 and 8. The current account is left out, as switching to it makes no sense.
        if (a.accounttype >= static_cast<int>(type) && a.name != curAccountInfo.name)
            names.append(a.name);
    }
    return names;
}

// Takes the password in clear, as NewAccountDlg delivers it, and hashes it here. Passing an
// account whose password is already a hash would hash it twice.
bool AccountManager::addAccountInfo(const AccountInfo& account)
{
    if (accountsReadOnly || isAccountInfoExistForName(account.name))
        return false;
    // The name later becomes part of the face picture's file name, so it is checked here as well
    // as in the dialog.
    if (!isPlainAccountName(account.name)) {
        qDebug() << "account name refused:" << account.name;
        return false;
    }
    AccountInfo stored = account;
    stored.password = PasswordHash::hash(account.password);
    // The list grows only after the row is written, so a failed write leaves no account that would
    // vanish at the next start.
    if (stored.password.isEmpty() || !insertOrUpdateMultipleRecords({stored}))
        return false;
    accountInfos.append(stored);
    return true;
}

bool AccountManager::deleteAccountInfo(const QString& name)
{
    // The row goes first; if that fails, the list and the picture stay as they were.
    if (accountsReadOnly || !isAccountInfoExistForName(name) || !deleteAccountInfoDB(name))
        return false;
    for (int i = 0; i < accountInfos.size(); ++i) {
        if (accountInfos.at(i).name == name) {
            accountInfos.remove(i);
            break;
        }
    }
    // The face picture goes with the stored account.
    if (!accountFacePicturePath(name).isEmpty())
        QFile::remove(accountFacePicturePath(name));
    return true;
}

// The common path of the changes to one stored account. The change is tried on a copy, the copy is
// written, and only then does it replace the entry, so a failed write leaves memory and table
// alike. With followCurrent the change is also applied to the logged-in copy, which means the
// function may run twice and must give the same result each time. False when the name is unknown,
// the table is read-only or the write fails.
bool AccountManager::storeAccountChange(const QString& name, const std::function<void(AccountInfo&)>& change,
                                        bool followCurrent)
{
    if (accountsReadOnly)
        return false;
    for (AccountInfo& a : accountInfos) {
        if (a.name != name)
            continue;
        AccountInfo changed = a;
        change(changed);
        if (!insertOrUpdateMultipleRecords({changed}))
            return false;
        a = changed;
        // curAccountInfo is a separate copy and not a reference into the list; without this step
        // the session would keep the old values.
        if (followCurrent && curAccountInfo.name == name)
            change(curAccountInfo);
        return true;
    }
    return false;
}

bool AccountManager::modifyAccountInfoPassword(const QString& name, const QString& password)
{
    if (!isAccountInfoExistForName(name))
        return false;
    const QString hashed = PasswordHash::hash(password);
    // An empty hash means hashing failed; storing it would leave the account without a usable
    // password.
    if (hashed.isEmpty())
        return false;
    return storeAccountChange(
        name, [&hashed](AccountInfo& a) { a.password = hashed; }, true);
}

bool AccountManager::modifyAccountInfoAlias(const QString& name, const QString& alias)
{
    return storeAccountChange(
        name, [&alias](AccountInfo& a) { a.alias = alias; }, true);
}

// Alias and password go out in one write, so a failure cannot leave one changed and the other not.
// The password argument is ignored when keepPassword is set.
bool AccountManager::modifyAccountInfoAliasAndPassword(const QString& name, const QString& alias, bool keepPassword,
                                                       const QString& password)
{
    if (!isAccountInfoExistForName(name))
        return false;
    QString hashed;
    // The hash is made before the change starts, so a failure here returns with nothing touched.
    if (!keepPassword) {
        hashed = PasswordHash::hash(password);
        if (hashed.isEmpty())
            return false;
    }
    return storeAccountChange(
        name,
        [&](AccountInfo& a) {
            a.alias = alias;
            if (!keepPassword)
                a.password = hashed;
        },
        true);
}

bool AccountManager::modifyAccountInfoLoginTime(const QString& name, const QString& time)
{
    // The stamp goes to the stored entry and not to the session copy; a login that wants it must
    // fetch the record afterwards.
    return storeAccountChange(
        name, [&time](AccountInfo& a) { a.lastlogintime = time; }, false);
}

bool AccountManager::modifyAccountInfoFaceData(const QString& name, const QVector<double>& faceData)
{
    return storeAccountChange(
        name, [&faceData](AccountInfo& a) { a.faceData = faceData; }, true);
}

// A logged-in user keeps the rights of the session copy until the account is made current again;
// only the stored entry changes now.
bool AccountManager::setAccuntPermission(const QString& name, const QJsonArray& permissions)
{
    return storeAccountChange(
        name, [&permissions](AccountInfo& a) { a.permissions = permissions; }, false);
}

// Only compares: an unknown or empty name gives false, with no signal and no login time, which
// verifyInfo adds on top.
bool AccountManager::checkPassword(const QString& name, const QString& password) const
{
    if (name.isEmpty())
        return false;
    bool match = false;
    for (const AccountInfo& a : accountInfos) {
        if (a.name == name)
            match = PasswordHash::verify(a.password, password);
    }
    return match;
}

bool AccountManager::refuseAccountChange(QWidget* parent) const
{
    // The box appears only when the table is read-only, because && stops at a false flag. True
    // tells the caller to give up the change.
    return accountsReadOnly && tellChangesNotSaved(parent);
}

bool AccountManager::refuseSettingsChange(QWidget* parent) const
{
    return paramsReadOnly && tellChangesNotSaved(parent);
}

bool AccountManager::tellChangesNotSaved(QWidget* parent)
{
    WarnBox box(parent);
    box.setText(tr("账号数据库无法读取，正在使用内置账号，\n账号的更改无法保存"));
    box.exec();
    // The constant true lets the two callers above use the box as the last part of their
    // condition.
    return true;
}

QJsonObject AccountManager::getValueParamsToJson() const
{
    return QJsonObject{{QStringLiteral("autoLogoutTime"), autoLogoutTime}};
}

QJsonObject AccountManager::getFeatureParamsToJson() const
{
    return QJsonObject{{QStringLiteral("isPswNoCheckCur"), isPswNoCheckCur},
                       {QStringLiteral("isPswAddTemp"), isPswAddTemp},
                       {QStringLiteral("isPswStartStop"), isPswStartStop},
                       {QStringLiteral("isUseFace"), isUseFace},
                       {QStringLiteral("isUsePWD"), isUsePWD}};
}

QJsonObject AccountManager::getCameraParamsToJson() const
{
    return QJsonObject{{QStringLiteral("exposeTime"), exposeTime},
                       {QStringLiteral("adjustPlus"), adjustPlus},
                       {QStringLiteral("sharp"), sharp},
                       {QStringLiteral("contrast"), contrast},
                       {QStringLiteral("gamma"), gamma}};
}

AccountManager::Settings AccountManager::settings() const
{
    return Settings{getValueParamsToJson(), getFeatureParamsToJson(), getCameraParamsToJson()};
}

// Saves the members as they stand now; if that fails, puts the earlier values back, so memory
// never claims settings the table refused.
bool AccountManager::storeSettings(const Settings& before)
{
    if (saveParamToDB())
        return true;
    // Restored with save false, otherwise the failed save would be tried again from within itself.
    setValueParamsFromJson(before.value, false);
    setFeatureParamsFromJson(before.feature, false);
    setCameraParamsFromJson(before.camera, false);
    return false;
}

// Keys absent from json keep their present value. With save false only memory changes and the
// answer is true.
bool AccountManager::setValueParamsFromJson(const QJsonObject& json, bool save)
{
    if (save && paramsReadOnly) {
        qWarning("settings table unread, not changed");
        return false;
    }
    // Taken before the first member changes, since storeSettings needs it to go back.
    const Settings before = settings();
    takeInt(json, "autoLogoutTime", autoLogoutTime);
    // Zero and negative values mean "no automatic logout" and become 0; a positive value is pulled
    // into the permitted range. So -5 gives 0 and not the minimum.
    autoLogoutTime = autoLogoutTime <= 0 ? 0 : std::clamp(autoLogoutTime, kAutoLogoutMin, kAutoLogoutMax);
    return !save || storeSettings(before);
}

bool AccountManager::setFeatureParamsFromJson(const QJsonObject& json, bool save)
{
    if (save && paramsReadOnly) {
        qWarning("settings table unread, not changed");
        return false;
    }
    const Settings before = settings();
    takeBool(json, "isPswNoCheckCur", isPswNoCheckCur);
    takeBool(json, "isPswAddTemp", isPswAddTemp);
    takeBool(json, "isPswStartStop", isPswStartStop);
    takeBool(json, "isUseFace", isUseFace);
    takeBool(json, "isUsePWD", isUsePWD);
    // At least one login method must remain; if both are switched off, the face login is switched
    // on again.
    if (!isUseFace && !isUsePWD)
        isUseFace = true;
    return !save || storeSettings(before);
}

bool AccountManager::setCameraParamsFromJson(const QJsonObject& json, bool save)
{
    if (save && paramsReadOnly) {
        qWarning("settings table unread, not changed");
        return false;
    }
    const Settings before = settings();
    takeInt(json, "exposeTime", exposeTime);
    takeInt(json, "adjustPlus", adjustPlus);
    takeInt(json, "sharp", sharp);
    takeInt(json, "contrast", contrast);
    takeInt(json, "gamma", gamma);
    return !save || storeSettings(before);
}

void AccountManager::setLoginPrompt(std::unique_ptr<LoginPrompt> prompt)
{
    mPrompt = std::move(prompt);
}

LoginPrompt* AccountManager::loginPrompt()
{
    // The password prompt is the default and is made on first use; setting a null prompt brings it
    // back. The manager owns the prompt, so the pointer is valid only until the next
    // setLoginPrompt.
    if (!mPrompt)
        mPrompt = std::make_unique<PasswordLoginPrompt>();
    return mPrompt.get();
}

QWidget* AccountManager::boxParent()
{
    // Null when no modal window is open; the box then has no parent.
    return QApplication::activeModalWidget();
}

QString AccountManager::nowText() const
{
    return Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// PlainLogin asks for no particular right, so each verified account will do.
bool AccountManager::allows(const AccountInfo& account, OperateAction action)
{
    return action == OperateAction::PlainLogin ||
           getAccountPermissionByObjectName(account, getPermissionNameByEnum(action));
}

// Three actions can be freed from the password by a setting; when the setting is off, login lets
// them through without asking. The others are always guarded.
bool AccountManager::verifyAction(OperateAction action) const
{
    switch (action) {
    case OperateAction::AddTemplate:
        return isPswAddTemp;
    case OperateAction::NotDetectCur:
        return isPswNoCheckCur;
    case OperateAction::StopDetect:
        return isPswStartStop;
    default:
        return true;
    }
}

// True means the action may go ahead, either because no login was needed or because one succeeded.
// With accountLogin false only a password is asked; otherwise the settings choose between account
// password, face, or a choice of both.
bool AccountManager::login(OperateAction action, bool accountLogin)
{
    if (action == OperateAction::NoAction || !verifyAction(action))
        return true;
    // PlainLogin skips this shortcut: it is a wish to switch accounts, so present rights do not
    // answer it.
    if (action != OperateAction::PlainLogin &&
        getAccountPermissionByObjectName(curAccountInfo, getPermissionNameByEnum(action)))
        return true;
    // Stays set while a prompt is open and is cleared at the single exit below; a return added in
    // between would leave it set.
    isLoggingIn = true;
    bool answer = false;
    if (!accountLogin) {
        answer = loginByStaticPassword(action);
    } else if (!isUseFace) {
        answer = loginByPassword(action);
    } else if (isUsePWD) {
        switch (loginPrompt()->chooseLoginMethod()) {
        case 1:
            answer = loginByPassword(action);
            break;
        case 4: {
            bool usePassword = false;
            answer = loginByFaceRecognize(action, usePassword);
            // The user left the face prompt for the password, so the password result replaces the
            // face result.
            if (usePassword)
                answer = loginByPassword(action);
            break;
        }
        default:
            answer = false;
            break;
        }
    } else {
        // Without an "admin" account this is the default record with empty face data, which is
        // handled like an administrator whose face is not registered.
        const AccountInfo admin = getAccountInfoFromName(kAdmin);
        // The camera is closed between face flows: whether it works is
        // found out by opening it.
        if (!faceCameraOpens()) {
            // Face is the only method here, so a camera that does not open must lead to the
            // password or nobody could log in.
            answer = loginByPassword(action);
        } else if (admin.faceData.isEmpty()) {
            ChooseBox box(nullptr, 750, 370);
            box.setText(QCoreApplication::translate("AccountManager",
                                                    "管理员未进行人脸注册，\n请管理员先通过密码登录进行注册"));
            box.exec();
            // Only a plain login goes on to the password, so that the administrator can get in and
            // register a face. For other actions && stops, no prompt opens and the answer is
            // false.
            answer = action == OperateAction::PlainLogin && loginByStaticPassword(OperateAction::AdminPasswordLogin);
        } else {
            bool usePassword = false;
            answer = loginByFaceRecognize(action, usePassword);
            if (usePassword)
                answer = loginByStaticPassword(action == OperateAction::PlainLogin ? OperateAction::AdminPasswordLogin
                                                                                   : action);
        }
    }
    isLoggingIn = false;
    return answer;
}

// Asks for a password without a name and tries it on a few fixed accounts in turn; the first one
// it fits becomes current. The action decides which accounts are tried.
bool AccountManager::loginByStaticPassword(OperateAction action)
{
    QStringList tries;
    // Must be tested before the group: AdminPasswordLogin is 0x308, whose low byte is also 8, and
    // would otherwise be limited to fac.
    if (action == OperateAction::AdminPasswordLogin)
        tries = QStringList{kAdmin, kFac};
    else if ((static_cast<int>(action) & 0xff) == 8)
        tries = QStringList{kFac};
    else
        tries = QStringList{kRoot, kFac};
    return loginPrompt()->askPassword([this, tries](const QString& password) {
        for (const QString& name : tries) {
            if ((name == kRoot || name == kFac) && curAccountInfo.name == name)
                return PasswordCheck::Stay;
            AccountInfo typed;
            typed.name = name;
            typed.password = password;
            if (verifyInfo(typed)) {
                // The record is fetched after verifyInfo so that it carries the new login time.
                // With false no SigLogOut is sent for the previous account.
                makeCurrent(getAccountInfoFromName(name), false);
                return PasswordCheck::Accept;
            }
        }
        return PasswordCheck::Wrong;
    });
}

bool AccountManager::loginByPassword(OperateAction action)
{
    return loginPrompt()->askAccountPassword(getAccountNames(AccountType::Operator),
                                             [this, action](const QString& name, const QString& password) {
                                                 // The current account is already in use, so the
                                                 // prompt stays open without counting this as a wrong
                                                 // password.
                                                 if (name == curAccountInfo.name)
                                                     return PasswordCheck::Stay;
                                                 AccountInfo typed;
                                                 typed.name = name;
                                                 typed.password = password;
                                                 if (!verifyInfo(typed))
                                                     return name.isEmpty() ? PasswordCheck::Stay : PasswordCheck::Wrong;
                                                 const AccountInfo record = getAccountInfoFromName(name);
                                                 // A correct password is not enough: the chosen
                                                 // account must also hold the right for this action,
                                                 // otherwise the user may pick another one in the
                                                 // same prompt.
                                                 if (!allows(record, action)) {
                                                     WarnBox box(boxParent());
                                                     box.setText(noRightText(name));
                                                     box.exec();
                                                     return PasswordCheck::Stay;
                                                 }
                                                 setCurAccountInfo(record);
                                                 return PasswordCheck::Accept;
                                             });
}

bool AccountManager::loginByFaceRecognize(OperateAction action, bool& usePassword)
{
    usePassword = false;
    return loginPrompt()->faceLogin(action, usePassword);
}

// The check for a real login: it reports a wrong password by signal and stamps the login time on
// success. An empty name fails silently.
bool AccountManager::verifyInfo(const AccountInfo& typed)
{
    if (typed.name.isEmpty())
        return false;
    if (!checkPassword(typed.name, typed.password)) {
        emit sigWrongPassWord();
        return false;
    }
    // The result is not used, so a login still succeeds when the table is read-only and the time
    // cannot be stored.
    modifyAccountInfoLoginTime(typed.name, nowText());
    return true;
}

// Finds the account whose stored face lies nearest to the descriptor and returns it in record. An
// empty descriptor returns before record is touched; without a match, record is the default one of
// type 0.
bool AccountManager::verifyFaceData(const QVector<double>& descriptor, AccountInfo& record)
{
    if (descriptor.isEmpty())
        return false;
    record = AccountInfo();
    double best = std::numeric_limits<double>::infinity();
    for (const AccountInfo& a : accountInfos) {
        // Only one face's 128 values on both sides are compared.
        if (a.faceData.size() != FaceRecognize::kDescriptorSize || descriptor.size() != FaceRecognize::kDescriptorSize)
            continue;
        double sum = 0;
        for (int i = 0; i < descriptor.size(); ++i) {
            const double d = a.faceData.at(i) - descriptor.at(i);
            sum += d * d;
        }
        const double distance = std::sqrt(sum);
        // Distance is the root of the summed squares: two values that differ by 0.1 and 0.2 give
        // about 0.224 and pass, 0.2 and 0.2 give about 0.283 and fail. At equal distance the later
        // account wins.
        if (distance <= 0.25 && distance <= best) {
            best = distance;
            record = a;
        }
    }
    // Type 0 serves as "nobody found", so an account stored with type 0 cannot log in by face.
    if (record.accounttype != 0)
        modifyAccountInfoLoginTime(record.name, nowText());
    return record.accounttype != 0;
}

void AccountManager::setCurAccountInfo(const AccountInfo& record)
{
    makeCurrent(record, true);
}

// Switches the session to record. SigLogOut goes out while the old account is still current,
// SigLogIn after the new one is in place, and sigLoginChanged last, when the serial has already
// moved on.
void AccountManager::makeCurrent(const AccountInfo& record, bool tellLogout)
{
    // A copy, because the old account is still needed after curAccountInfo is overwritten.
    const AccountInfo previous = curAccountInfo;
    // Name and role decide. Setting the same account again still sends SigLogIn but moves neither
    // the serial nor sigLoginChanged.
    const bool changed = record.name != previous.name || record.accounttype != previous.accounttype;
    if (tellLogout)
        emit SigLogOut(previous);
    curAccountInfo = record;
    if (changed)
        ++mLoginSerial;
    emit SigLogIn(curAccountInfo);
    if (changed)
        emit sigLoginChanged();
}

bool AccountManager::managesAccounts(const AccountInfo& account)
{
    const auto type = AccountType(account.accounttype);
    // Tested by equality, not by size: the junior administrator is type 4, above Admin's 2, and
    // still may not manage accounts.
    return type == AccountType::Admin || type == AccountType::Manufacturer;
}

void AccountManager::logout()
{
    // Logging out means making the default record current: type 0 and no rights.
    setCurAccountInfo(AccountInfo());
}

void AccountManager::autoLogout()
{
    // With nobody logged in nothing changes and nothing closes.
    logout();
}

// Starts the single-shot countdown; calling it while the timer runs begins the period anew. A time
// of 0 means automatic logout is off.
void AccountManager::autoLogoutTimerStart()
{
    if (autoLogoutTime <= 0)
        return;
    // Seconds become milliseconds in 64 bits, since int overflows above 2147483 seconds; the
    // result is then capped at the largest int.
    const qint64 ms = qint64(autoLogoutTime) * 1000;
    autoLogoutTimer->start(Clock::interval(int(std::min<qint64>(ms, std::numeric_limits<int>::max()))));
}

bool AccountManager::isFaceCameraWork() const
{
    return faceCamera && faceCamera->IsWorking();
}

// Finds out by trial whether the camera can be used and leaves it as found: one that is already
// working stays open, one opened for the trial is closed again.
bool AccountManager::faceCameraOpens()
{
    if (!faceCamera)
        return false;
    if (faceCamera->IsWorking())
        return true;
    cameraOpen();
    const bool works = faceCamera->IsWorking();
    cameraClose();
    return works;
}

void AccountManager::slotFindCamera(CameraInterface* camera)
{
    // The first camera found is kept and later ones are ignored, which also ensures that the loss
    // signal is connected only once.
    if (faceCamera || !camera)
        return;
    faceCamera = camera;
    connect(camera, &CameraInterface::sigCameraLost, this, &AccountManager::slotCameraLoss);
}

void AccountManager::slotCameraLoss()
{
    qInfo() << "face camera disconnect";
    if (faceCamera)
        faceCamera->HandleLost();
}

void AccountManager::cameraOpen()
{
    if (!faceCamera)
        return;
    // A failure is only logged; callers learn about it by asking IsWorking afterwards, as
    // faceCameraOpens does.
    if (!faceCamera->Open()) {
        qInfo() << "face camera open fail";
        return;
    }
    faceCamera->StartGrab();
    cameraInitSetting();
    qInfo() << "face camera open success";
}

// Sends the stored camera settings to the device. cameraOpen repeats this at each opening, so
// values changed in the meantime take effect then.
void AccountManager::cameraInitSetting()
{
    if (!faceCamera)
        return;
    faceCamera->SetColorMode(true);
    faceCamera->SetExposeTime(exposeTime);
    faceCamera->SetAdjustPlus(adjustPlus);
    faceCamera->SetGamma(gamma);
    faceCamera->SetContrast(contrast);
    faceCamera->SetSharp(sharp);
}

void AccountManager::cameraClose()
{
    if (!faceCamera)
        return;
    // Makes closing harmless after a failed opening, as in faceCameraOpens, which calls it either
    // way.
    if (!faceCamera->IsWorking()) {
        qInfo() << "The camera is not turned on and does not need to be turned off";
        return;
    }
    faceCamera->StopGrab();
    faceCamera->Close();
    qInfo() << "face camera close success";
}

void AccountManager::slotCameraRestart()
{
    if (!faceCamera)
        return;
    faceCamera->Reconnect();
    faceCamera->StopGrab();
    qInfo() << "face camera reconnect success";
    WarnBox box(nullptr);
    box.setText(tr("人脸相机通讯失败，现已重新连接"));
    box.exec();
}

void AccountManager::slotfaceRecognize(const cv::Mat& image)
{
    // Images that arrive before init has created the recogniser are dropped.
    if (faceRecognize)
        faceRecognize->face_recognize(image);
}

void AccountManager::showManagerDlg()
{
    // Asked when it is chosen: a menu may outlive the login it was opened for.
    if (!managesAccounts(curAccountInfo))
        return;
    AccountManagerDlg dlg(accountInfos);
    dlg.setFixedSize(1600, 800);
    dlg.exec();
}
