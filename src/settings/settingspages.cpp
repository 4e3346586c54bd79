#include "settings/settingspages.h"

#include "monitor/mojuwizard.h"
#include "settings/customionamewidget.h"
#include "settings/wizardparawidget.h"

void SettingsPages::createPages(MoJuWizard* window)
{
    mPanel = new WizardParaWidget(window);
    mIONames = new CustomIONameWidget(window, mPanel);
    mPanel->ioNamePanel = mIONames;
}

QWidget* SettingsPages::ioNamePanel() const
{
    return mIONames;
}

QWidget* SettingsPages::settingsPanel() const
{
    return mPanel;
}

void SettingsPages::showSettings()
{
    if (!mPanel)
        return;
    mPanel->show();
    mPanel->raise();
}

int SettingsPages::paraGroupCount() const
{
    // The parameter-group list belongs to the advanced page's group block,
    // which is not built yet.
    return 0;
}

QString SettingsPages::paraGroupName(int) const
{
    return QString();
}
