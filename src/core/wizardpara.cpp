#include "core/wizardpara.h"

#include <cstring>

#include "core/paramdefaults.h"

WizardPara::WizardPara() : groupName(QStringLiteral("default"))
{
    const QByteArray pw = defaultPassword();
    std::memcpy(password, pw.constData(), size_t(qMin(pw.size(), int(sizeof(password)) - 1)));
}

WizardPara::~WizardPara() = default;

QByteArray WizardPara::defaultPassword()
{
    return ParamDefaults::lockPassword().toUtf8();
}

QString WizardPara::getCurGroupName() const
{
    return groupName;
}

void WizardPara::CheckParamRange() {}
void WizardPara::GetParamstoJson(QJsonObject&) const {}
void WizardPara::SetParamfromJson(QJsonObject) {}
bool WizardPara::Init(QSqlQuery) { return false; }
bool WizardPara::LoadDatafromDB(QSqlQuery) { return false; }
void WizardPara::LoadDatafromFile(QSqlQuery) {}
bool WizardPara::SaveDatatoDB(QSqlQuery) const { return false; }
void WizardPara::LoadAddFile() {}
void WizardPara::SaveAddFile() {}
void WizardPara::updateGroupName() {}
void WizardPara::LoadIOName() {}
QJsonObject WizardPara::getSpecialFeaturesToJson() const { return {}; }
void WizardPara::setSpecialFeaturesFromJson(const QJsonObject&) {}
