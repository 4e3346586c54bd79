// The settings panel's doors to the maker's dialogs: internal parameters
// and special features, both over the working copy.
#include "accounts/accountmanager.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "settings/internalparamwidget.h"
#include "settings/specialfeaturesdialog.h"
#include "settings/wizardparawidget.h"

void WizardParaWidget::SlotInternalParam()
{
    // Closed meanwhile (an NG alarm, the end of the login), the panel's
    // edits are gone: the dialog is not opened, or its answer not taken.
    const int closings = mClosings;
    if (!ownLogin([] { return AccountManager::getInstance()->login(OperateAction::InternalParam, false); }, closings))
        return;
    // The dialog is the maker's login's: it closes when that login ends.
    const LoginHold maker = LoginHold::forAction(OperateAction::InternalParam);
    WizardPara& bak = *gpWParaBak;
    QJsonObject obj{{QStringLiteral("defectSensitivity"), bak.defectSensitivity},
                    {QStringLiteral("defectSensitivityMin"), bak.defectSensitivityMin},
                    {QStringLiteral("defectSensitivityMax"), bak.defectSensitivityMax}};
    InternalParamWidget dialog(this);
    dialog.init(obj);
    if (!execHeld(dialog, maker) || !goesOn(closings))
        return;
    dialog.save(obj);
    bak.defectSensitivity = obj.value(QStringLiteral("defectSensitivity")).toInt();
    bak.defectSensitivityMin = obj.value(QStringLiteral("defectSensitivityMin")).toInt();
    bak.defectSensitivityMax = obj.value(QStringLiteral("defectSensitivityMax")).toInt();
}

void WizardParaWidget::SlotSpecialFeatures()
{
    const int closings = mClosings;
    if (!ownLogin([] { return AccountManager::getInstance()->login(OperateAction::SpecialFeatures, false); }, closings))
        return;
    const LoginHold maker = LoginHold::forAction(OperateAction::SpecialFeatures);
    QJsonObject obj = gpWParaBak->getSpecialFeaturesToJson();
    SpecialFeaturesDialog dialog(this);
    dialog.init(obj);
    if (!execHeld(dialog, maker) || !goesOn(closings))
        return;
    dialog.save(obj);
    gpWParaBak->setSpecialFeaturesFromJson(obj);
}
