/*
 * Shows the accounts in a table and turns each button press into a dialog whose result goes to the
 * AccountManager. The editing handlers share one path: they ask the manager whether the change is
 * refused, find the account by the pressed button's row, run a dialog, and touch the table after
 * the manager has stored the change. The account name in column 0 is the key that ties a row to
 * its account, because row numbers change with sorting. One LoginHold, taken at construction, ties
 * the dialog and its stores to the login that opened it.
 */
#include "accounts/accountmanagerdlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounts/accounteditdlgs.h"
#include "accounts/accountmanager.h"
#include "accounts/accountparamdlgs.h"
#include "accounts/cameraparamdlg.h"
#include "accounts/faceadmin.h"
#include "accounts/loginhold.h"
#include "accounts/permissionsettingdlg.h"
#include "accounts/storeddialog.h"
#include "vision/camerainterface.h"
#include "widgets/captionfit.h"
#include "widgets/modalstack.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// The item has no owner until it is passed to setItem, whereupon the table owns and deletes it.
QTableWidgetItem* centred(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

ColorButton* topButton(const QString& text, QWidget* parent, const char* objectName)
{
    auto* button = new ColorButton(text, parent, 3);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(150, 50);
    return button;
}

// Sends a setting of the camera dialog to the face camera at once.
void applyCameraSetting(CameraInterface* camera, const QString& key, int value)
{
    // The chain compares the key name exactly; a key that matches none of the five falls through
    // and the camera is left as it is.
    if (key == QLatin1String("exposeTime"))
        camera->SetExposeTime(value);
    else if (key == QLatin1String("adjustPlus"))
        camera->SetAdjustPlus(value);
    else if (key == QLatin1String("sharp"))
        camera->SetSharp(value);
    else if (key == QLatin1String("contrast"))
        camera->SetContrast(value);
    else if (key == QLatin1String("gamma"))
        camera->SetGamma(value);
}

} // namespace

AccountManagerDlg::AccountManagerDlg(QVector<AccountInfo> accounts, QWidget* parent)
    : Dialog(parent), mHold(LoginHold::forAccountManagement())
{
    setObjectName(QStringLiteral("AccountManagerDlg"));
    auto* valueBtn = topButton(tr("参数设置"), this, "valueParamBtn");
    auto* featureBtn = topButton(tr("功能设置"), this, "featureParamBtn");
    auto* cameraBtn = topButton(tr("相机设置"), this, "cameraParamBtn");
    auto* newBtn = topButton(tr("新增账号"), this, "newAccountBtn");
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(valueBtn);
    top->addWidget(featureBtn);
    top->addWidget(cameraBtn);
    top->addWidget(newBtn);

    // Other methods rely on this column order: column 0 is read back as the account key, column 1
    // is rewritten after an edit, and column 4 holds the button strip instead of an item.
    mTable = new QTableWidget(0, 5, this);
    mTable->setHorizontalHeaderLabels({tr("账号"), tr("姓名"), tr("角色"), tr("最后登录时间"), tr("操作")});
    mTable->setColumnWidth(0, 170);
    mTable->setColumnWidth(1, 170);
    mTable->setColumnWidth(2, 170);
    mTable->setColumnWidth(3, 400);
    mTable->horizontalHeader()->setStretchLastSection(true);
    // Cells must not be editable, since the text in column 0 is used to look the account up again.
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->setSelectionMode(QAbstractItemView::NoSelection);
    // Sorting is on before the first row goes in, so addRecord has to suspend it for each row it
    // fills.
    mTable->setSortingEnabled(true);
    mTable->setFont(kitFont(30));
    mTable->verticalHeader()->setDefaultSectionSize(50);
    mTable->verticalHeader()->hide();
    mTable->horizontalHeader()->setFixedHeight(50);
    mTable->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section {background-color: #424258; font-family: wqy-microhei;font-size: "
                       "35px;font-weight: bold;padding: 5px;}"));
    // The list is used just to fill the table; nothing of it is kept, and later handlers fetch an
    // account afresh from the manager.
    for (const AccountInfo& account : accounts)
        addRecord(mTable, account);

    connect(valueBtn, &QPushButton::clicked, this, &AccountManagerDlg::editValueParams);
    connect(featureBtn, &QPushButton::clicked, this, &AccountManagerDlg::editFeatureParams);
    connect(cameraBtn, &QPushButton::clicked, this, &AccountManagerDlg::editCameraParams);
    connect(newBtn, &QPushButton::clicked, this, &AccountManagerDlg::newAccount);

    auto* exitBtn = topButton(tr("退出"), this, "exitBtn");
    connect(exitBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addLayout(top);
    layout->addWidget(mTable);
    layout->addWidget(exitBtn, 0, Qt::AlignCenter);
    // The existing style sheet is appended after these rules, so where two rules are equally
    // specific the existing one wins.
    setStyleSheet(QStringLiteral("QTableWidget { background-color: transparent; font-family: "
                                 "'wqy-microhei';font-size: 30px;color: White;}QPushButton {font-size: 30px;}") +
                  styleSheet());
    setFixedSize(1600, 800);
    fitCaptions(this);
    // The administration belongs to the login that opened it: it closes,
    // with whatever it opened, when that login ends.
    connect(AccountManager::getInstance(), &AccountManager::sigLoginChanged, this, [this] {
        // The signal tells of a login change in general, so the hold is asked whether its own
        // login still stands. A dialog that is not on screen has no modal stack to close.
        if (!mHold.held() && isVisible())
            closeModalStack(this);
    });
}

void AccountManagerDlg::addRecord(QTableWidget* table, AccountInfo account)
{
    // The type is checked before anything is inserted, so a skipped account leaves no empty row
    // behind. newAccount can therefore call this without looking at the type.
    const auto type = AccountType(account.accounttype);
    if (type == AccountType::JuniorAdmin || type == AccountType::Manufacturer)
        return;
    // Sorting is held off while the row is filled, so that its cells stay
    // together; the row takes its sorted place afterwards.
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, centred(account.name));
    table->setItem(row, 1, centred(account.alias));
    table->setItem(row, 2, centred(AccountManager::accounttypeStringFromEnum(type)));
    table->setItem(row, 3, centred(account.lastlogintime));

    // The strip is created without a parent; setCellWidget below hands it to the table, which then
    // owns it together with its buttons.
    auto* strip = new QWidget;
    auto* row4 = new QHBoxLayout(strip);
    row4->setContentsMargins(0, 0, 0, 0);
    row4->setSpacing(5);
    const bool operatorRow = type == AccountType::Operator;
    // One entry per button: caption, object name, handler, and whether the row shows it. Rights
    // and deletion are offered for operator rows; an administrator row has the same four buttons
    // with the last two hidden.
    const struct
    {
        QString text;
        const char* name;
        void (AccountManagerDlg::*handler)();
        bool shown;
    } buttons[] = {
        {tr("编辑账号"), "editBtn", &AccountManagerDlg::editAccount, true},
        {tr("人脸信息"), "faceBtn", &AccountManagerDlg::editFace, true},
        {tr("权限设置"), "permissionBtn", &AccountManagerDlg::editPermissions, operatorRow},
        {tr("删除"), "deleteBtn", &AccountManagerDlg::deleteAccount, operatorRow},
    };
    for (const auto& b : buttons) {
        auto* button = new ColorButton(b.text, this, 3);
        button->setObjectName(QLatin1String(b.name));
        button->setFixedSize(140, 50);
        // Adding the button to the strip's layout makes the strip its parent in place of the
        // dialog. senderAccount depends on this, as it compares the button's parent with the cell
        // widgets.
        row4->addWidget(button);
        if (!b.shown)
            button->hide();
        // The face procedure opens a camera and a modal dialog: it runs
        // after the press has been delivered.
        const auto connection = b.handler == &AccountManagerDlg::editFace ? Qt::QueuedConnection : Qt::AutoConnection;
        // The handler is a member of this dialog, so sender() names the pressed button inside it,
        // in the queued call as well as in the direct ones.
        connect(button, &QPushButton::clicked, this, b.handler, connection);
    }
    row4->addStretch();
    table->setCellWidget(row, 4, strip);
    // The former state is put back rather than plain true, so a table that was unsorted stays so.
    // Switching sorting on sorts the table at once by the current sort column.
    table->setSortingEnabled(sorting);
}

// Hands over the dialog's hold and a test that the dialog is still visible, since a login change
// may close it while the inner dialog runs. Callers change the table only on a true result.
bool AccountManagerDlg::runUntilStored(QDialog& dlg, const std::function<bool()>& store)
{
    return execUntilStored(dlg, this, mHold, store, [this] { return isVisible(); });
}

// Works only inside a slot called by one of the row buttons: sender() is null otherwise and the
// result is empty. The handlers take an empty name as nothing to do.
QString AccountManagerDlg::senderAccount() const
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !button->parentWidget())
        return QString();
    // Rows move when the table is sorted: the row is the one holding the
    // button's strip now.
    for (int row = 0; row < mTable->rowCount(); ++row) {
        // The strip is compared by pointer, so the match does not depend on where the row stood
        // when the button was made.
        if (mTable->cellWidget(row, 4) == button->parentWidget()) {
            const QTableWidgetItem* item = mTable->item(row, 0);
            return item ? item->text() : QString();
        }
    }
    return QString();
}

void AccountManagerDlg::editValueParams()
{
    AccountManager* manager = AccountManager::getInstance();
    // The refusal is asked before the dialog is built, so a refused user does not get to fill in
    // values that could not be stored.
    if (manager->refuseSettingsChange(this))
        return;
    ValueParamDlg dlg;
    dlg.init(manager->getValueParamsToJson());
    // The function builds a new JSON object each time it is called, so it stores what the widgets
    // hold at that moment and not what init put there.
    runUntilStored(dlg, [&] {
        QJsonObject json;
        dlg.save(json);
        return manager->setValueParamsFromJson(json, true);
    });
}

void AccountManagerDlg::editFeatureParams()
{
    AccountManager* manager = AccountManager::getInstance();
    if (manager->refuseSettingsChange(this))
        return;
    FeatureParamDlg dlg;
    dlg.init(manager->getFeatureParamsToJson());
    // This store function is meant for an accepted dialog, and FeatureParamDlg accepts only with
    // face or password login ticked, so that rule is not tested again here.
    runUntilStored(dlg, [&] {
        QJsonObject json;
        dlg.save(json);
        return manager->setFeatureParamsFromJson(json, true);
    });
}

void AccountManagerDlg::editCameraParams()
{
    AccountManager* manager = AccountManager::getInstance();
    if (manager->refuseSettingsChange(this))
        return;
    // The camera pointer is tested once here, and the connections and the setting function below
    // use this same pointer.
    CameraInterface* camera = manager->faceCamera;
    if (!camera) {
        WarnBox box(this);
        box.setText(tr("未识别到相机，无法设置"));
        box.exec();
        return;
    }
    CameraParamDlg dlg;
    // The connections are made before the dialog runs, so that its showing is not missed. Showing
    // opens the camera and finishing closes it, whether the dialog was accepted or rejected, which
    // ties the camera's use to the time the dialog is up.
    connect(camera, &CameraInterface::sigCaptureCompleted, &dlg, &CameraParamDlg::slotCaptureCompleted);
    connect(&dlg, &QDialog::finished, this, [] { faceCameraClose(); });
    connect(&dlg, &CameraParamDlg::dialogShown, this, [] { faceCameraOpen(); });
    // A changed value reaches the camera while the dialog is still open, apart from storing: the
    // settings go to the manager only through the function given to runUntilStored.
    connect(&dlg, &CameraParamDlg::valueChange, camera,
            [camera](const QString& key, int value) { applyCameraSetting(camera, key, value); });
    dlg.init(manager->getCameraParamsToJson());
    runUntilStored(dlg, [&] {
        QJsonObject json;
        dlg.save(json);
        return manager->setCameraParamsFromJson(json, true);
    });
}

void AccountManagerDlg::newAccount()
{
    if (AccountManager::getInstance()->refuseAccountChange(this))
        return;
    NewAccountDlg dlg;
    // The dialog lives on the stack and outlasts its own closing, so the same input that was
    // stored can be read again for the new row. If nothing was stored the table stays unchanged.
    if (runUntilStored(dlg, [&dlg] { return AccountManager::getInstance()->addAccountInfo(dlg.getAccountInfo()); }))
        addRecord(mTable, dlg.getAccountInfo());
}

void AccountManagerDlg::editAccount()
{
    if (AccountManager::getInstance()->refuseAccountChange(this))
        return;
    // The name is kept, not the row number, because the row may have moved by the time the dialog
    // closes.
    const QString name = senderAccount();
    if (name.isEmpty())
        return;
    AccountManager* manager = AccountManager::getInstance();
    const AccountInfo account = manager->getAccountInfoFromName(name);
    ModifyAccountDlg dlg(account.alias);
    // A new password without the old one only with the right to manage
    // accounts, which the hold checks as the change is stored.
    const bool stored = runUntilStored(dlg, [&] {
        // The name identifies the account and is not changed here; just the alias and the password
        // are. That is why the row can be found by the same name afterwards.
        return manager->modifyAccountInfoAliasAndPassword(name, dlg.getNewAlias(), dlg.keepsPassword(),
                                                          dlg.getNewPassword());
    });
    if (!stored)
        return;
    for (int row = 0; row < mTable->rowCount(); ++row) {
        if (mTable->item(row, 0) && mTable->item(row, 0)->text() == name) {
            const bool sorting = mTable->isSortingEnabled();
            // When the table is sorted by the alias column, the new text can move the row. With
            // sorting suspended the move happens once, after the item is set, and the loop is left
            // without using the old row number again.
            mTable->setSortingEnabled(false);
            mTable->setItem(row, 1, centred(dlg.getNewAlias()));
            mTable->setSortingEnabled(sorting);
            break;
        }
    }
}

void AccountManagerDlg::editPermissions()
{
    if (AccountManager::getInstance()->refuseAccountChange(this))
        return;
    const QString name = senderAccount();
    if (name.isEmpty())
        return;
    AccountManager* manager = AccountManager::getInstance();
    const AccountInfo account = manager->getAccountInfoFromName(name);
    // The dialog starts from the permissions the manager holds now, not from anything in the
    // table. No column shows permissions, so no row needs refreshing after the store.
    PermissionSettingDlg dlg(name, account.permissions, this);
    runUntilStored(dlg, [&] { return manager->setAccuntPermission(name, dlg.save()); });
}

void AccountManagerDlg::deleteAccount()
{
    if (AccountManager::getInstance()->refuseAccountChange(this))
        return;
    const QString name = senderAccount();
    if (name.isEmpty())
        return;
    ChooseBox box(this, 750, 370);
    box.setText(tr("确定要删除该账号吗？"));
    // Both conditions are needed: the question must have been answered with yes under the held
    // login, and the dialog must still be on screen, since the login may have ended while the
    // question was open.
    if (!execHeld(box, mHold) || !isVisible())
        return;
    // The account is deleted in the manager first and the row goes afterwards, so a failed
    // deletion leaves the account visible in the table.
    if (!AccountManager::getInstance()->deleteAccountInfo(name)) {
        tellChangeNotStored(this);
        return;
    }
    for (int row = 0; row < mTable->rowCount(); ++row) {
        if (mTable->item(row, 0) && mTable->item(row, 0)->text() == name) {
            // The loop ends here because the name occurs once and removing a row shifts the
            // numbers of those below it.
            mTable->removeRow(row);
            break;
        }
    }
}

void AccountManagerDlg::editFace()
{
    if (AccountManager::getInstance()->refuseAccountChange(this))
        return;
    // The camera is checked before the name is looked up, so without a camera the user gets the
    // warning and no registration starts.
    if (!AccountManager::getInstance()->faceCamera) {
        WarnBox box(this);
        box.setText(tr("未识别到相机，请切换登录方式"));
        box.exec();
        return;
    }
    const QString name = senderAccount();
    if (name.isEmpty())
        return;
    runFaceRegistration(this, name);
}
