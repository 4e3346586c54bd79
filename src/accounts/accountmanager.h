#pragma once
// The account manager: the account list and its database, the logged-in
// account, the login gate every guarded action asks, logout and the
// automatic logout, the login options and the face-camera settings. One
// instance for the process, on the GUI thread. Passwords pass its interface
// in clear and are kept only as hashes (accounts/passwordhash.h).

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

#include "accounts/accountinfo.h"
#include "accounts/accountstore.h"

class CameraInterface;
class FaceRecognize;
class LoginPrompt;
class QWidget;
namespace cv {
class Mat;
}

class AccountManager : public QObject
{
    Q_OBJECT
public:
    explicit AccountManager(QObject* parent = nullptr);
    ~AccountManager() override;
    static AccountManager* getInstance();
    static AccountManager* _instance;

    // Start-up: database, accounts, settings, built-ins, face-camera search
    // when face login is on, the logout timer and the camera hand-over.
    void init();

    // Database. A failed read of a table (a damaged file, or one still busy
    // after the store's wait) leaves that table alone for the rest of the
    // run: the manager works on what it has in memory and writes nothing of
    // that table (see accountsReadOnly, paramsReadOnly). Without the account
    // table the built-in accounts serve the run and account changes are
    // refused.
    void initDB();
    void loadAccountInfoFromDB();
    // The writes answer whether the file took them.
    bool saveAccountInfoToDB();
    bool insertOrUpdateMultipleRecords(const QVector<AccountInfo>& accounts);
    bool deleteAccountInfoDB(const QString& name);
    bool saveParamToDB();
    void laodParamFromDB();
    // The four built-in accounts, their passwords from the installation's
    // defaults file, hashed. Writes nothing.
    void resetAccountInfo();
    // After the loads: built-ins written when no usable account is left;
    // "root" and "fac" re-created in memory when missing.
    void checkAccountInfo();

    // Account list. Passwords are given in clear.
    bool isAccountInfoExistForName(const QString& name) const;
    AccountInfo getAccountInfoFromName(const QString& name) const;
    QJsonArray getAccuntPermission(const QString& name) const;
    QList<QString> getAccountNames(AccountType type) const;
    // Each change below is written in the same call and answers whether it
    // was stored. One that is not (refused while accountsReadOnly, an
    // account that is not listed, a write the file did not take) changes
    // nothing in memory either: the list holds what the file holds.
    // addAccountInfo is refused for a name that is listed already or is no
    // plain file name (isPlainAccountName); account.password is the password
    // in clear.
    bool addAccountInfo(const AccountInfo& account);
    // Also removes the account's face picture.
    bool deleteAccountInfo(const QString& name);
    bool modifyAccountInfoPassword(const QString& name, const QString& password);
    bool modifyAccountInfoAlias(const QString& name, const QString& alias);
    // The alias and, unless keepPassword, the password in one store: both
    // or neither, in the file and in memory.
    bool modifyAccountInfoAliasAndPassword(const QString& name, const QString& alias, bool keepPassword,
                                           const QString& password);
    bool modifyAccountInfoLoginTime(const QString& name, const QString& time);
    bool modifyAccountInfoFaceData(const QString& name, const QVector<double>& faceData);
    bool setAccuntPermission(const QString& name, const QJsonArray& permissions);
    // Whether password is the password of the account name, without stamping
    // a login or reporting a wrong password.
    bool checkPassword(const QString& name, const QString& password) const;
    // While the account table could not be read: tells the operator in a
    // box on parent that account changes cannot be saved, and answers true.
    bool refuseAccountChange(QWidget* parent) const;
    // The same for the settings (logout time, login options, face camera)
    // while their table could not be read.
    bool refuseSettingsChange(QWidget* parent) const;
    // Runs the account administration on a copy of the list, for an
    // account that may manage accounts (managesAccounts) logged in now.
    void showManagerDlg();

    // Settings. With save the setters answer whether the settings were
    // stored; when not (refused while paramsReadOnly, or the write failed)
    // every setting keeps the value it had.
    QJsonObject getValueParamsToJson() const;
    QJsonObject getFeatureParamsToJson() const;
    QJsonObject getCameraParamsToJson() const;
    bool setValueParamsFromJson(const QJsonObject& json, bool save);
    bool setFeatureParamsFromJson(const QJsonObject& json, bool save);
    bool setCameraParamsFromJson(const QJsonObject& json, bool save);

    // Rights (accounts/accountinfo.h).
    static QString getPermissionNameByEnum(OperateAction action) { return ::getPermissionNameByEnum(action); }
    static bool getAccountPermissionByObjectName(const AccountInfo& account, const QString& name)
    {
        return ::getAccountPermissionByObjectName(account, name);
    }
    static QString accounttypeStringFromEnum(AccountType type) { return ::accounttypeStringFromEnum(int(type)); }
    static AccountType accounttypeStringToEnum(const QString& text) { return ::accounttypeStringToEnum(text); }
    // The role of the logged-in account for the operation log.
    QString curAccountTypeToName() const { return accountTypeLogName(curAccountInfo.accounttype); }

    // Login. login answers whether the caller may perform action, asking for
    // a login when the action needs one and the logged-in account lacks the
    // right: accountLogin true for the account login (face and/or account
    // with password, by the options), false for the password-only login
    // against the built-in accounts.
    bool login(OperateAction action, bool accountLogin);
    bool verifyAction(OperateAction action) const;
    bool loginByStaticPassword(OperateAction action);
    bool loginByPassword(OperateAction action);
    bool loginByFaceRecognize(OperateAction action, bool& usePassword);
    // typed.name and typed.password (in clear) against the list; stamps the
    // login time on a match, emits sigWrongPassWord otherwise (not for an
    // empty name).
    bool verifyInfo(const AccountInfo& typed);
    // The nearest account within 0.25 of descriptor into record; stamps its
    // login time. Descriptors of another length than the given one are skipped.
    bool verifyFaceData(const QVector<double>& descriptor, AccountInfo& record);
    void setCurAccountInfo(const AccountInfo& record);
    bool isLogin() const { return curAccountInfo.accounttype != 0; }
    // Counts the changes of the logged-in account (a login of another
    // account, the logout key, the automatic logout, the logout of a
    // confirmed settings panel): what a login opened holds the count it was
    // opened under (accounts/loginhold.h). A logout with nobody logged in
    // and a login of the account already logged in change nothing.
    quint64 loginSerial() const { return mLoginSerial; }
    // Whether account may manage accounts: an administrator or the
    // manufacturer, the roles whose account menu offers the administration.
    static bool managesAccounts(const AccountInfo& account);
    bool isLogining() const { return isLoggingIn; }
    // Restarts the single-shot logout timer when the logout time is above 0.
    void autoLogoutTimerStart();
    // The logout times the settings offer: 0 (off) or kAutoLogoutMin to
    // kAutoLogoutMax seconds; a loaded time is brought into that range.
    static constexpr int kAutoLogoutMin = 10;
    static constexpr int kAutoLogoutMax = 1000;
    bool isFaceCameraWork() const;
    // Whether the face camera is there and opens (it is closed again when
    // this opened it).
    bool faceCameraOpens();

    // Face camera: each face flow opens it (grabbing, the five settings) at
    // its start and closes it at its end; without a face camera these do
    // nothing.
    void cameraOpen();
    void cameraInitSetting();
    void cameraClose();
    FaceRecognize* faceRecognize = nullptr; // the face engine, child of the manager, made by init()

    // The dialogs the login flows run; the manager owns the prompt.
    void setLoginPrompt(std::unique_ptr<LoginPrompt> prompt);
    LoginPrompt* loginPrompt();

    AccountStore store;
    QTimer* autoLogoutTimer = nullptr; // child of the manager
    QVector<AccountInfo> accountInfos;
    AccountInfo curAccountInfo;
    int autoLogoutTime = 60; // seconds without a touch before the logout
    bool isPswNoCheckCur = false;
    bool isPswAddTemp = true;
    bool isPswStartStop = true;
    bool isUseFace = true;
    bool isUsePWD = true;
    CameraInterface* faceCamera = nullptr; // lent by the camera manager, which owns it
    int exposeTime = 45;
    int adjustPlus = 20;
    int sharp = 60;
    int contrast = 5;
    int gamma = 110;
    bool isLoggingIn = false;
    // Set when a read of the table failed: nothing of it is written this run.
    bool accountsReadOnly = false;
    bool paramsReadOnly = false;

public slots:
    void logout();
    // The logout timer ran out: logout().
    void autoLogout();
    // Keeps the first camera received as the face camera.
    void slotFindCamera(CameraInterface* camera);
    void slotCameraLoss();
    void slotCameraRestart();
    // Hands a frame (8-bit BGR, a private copy) to the face engine.
    void slotfaceRecognize(const cv::Mat& image);

signals:
    void sigWrongPassWord();
    void SigLogIn(AccountInfo account);
    void SigLogOut(AccountInfo account);
    // The logged-in account changed (loginSerial counted it), after SigLogIn:
    // whatever the login before opened ends (accounts/loginhold.h).
    void sigLoginChanged();

private:
    struct Settings
    {
        QJsonObject value, feature, camera;
    };
    Settings settings() const;
    // saveParamToDB; when it fails, the settings go back to before.
    bool storeSettings(const Settings& before);
    // Stores the account name with change applied, then takes it into the
    // list (and into curAccountInfo when followCurrent and it is that
    // account); false (nothing changed) when it is not listed or not stored.
    bool storeAccountChange(const QString& name, const std::function<void(AccountInfo&)>& change, bool followCurrent);
    AccountInfo builtInAccount(const QString& name, AccountType type, const QString& alias) const;
    // Entries whose password is not yet a hash get one and are saved.
    void migrateClearPasswords();
    // Whether the right of action is held by account (for PlainLogin: always).
    static bool allows(const AccountInfo& account, OperateAction action);
    // Makes record the logged-in account: SigLogOut for the one before
    // (unless quiet), SigLogIn for the new one, and when the account changed
    // the login count and sigLoginChanged.
    void makeCurrent(const AccountInfo& record, bool tellLogout);
    QString nowText() const;
    // The box of refuseAccountChange and refuseSettingsChange; true.
    static bool tellChangesNotSaved(QWidget* parent);
    // The parent for boxes shown over a running login dialog.
    static QWidget* boxParent();

    std::unique_ptr<LoginPrompt> mPrompt;
    quint64 mLoginSerial = 0;
};
