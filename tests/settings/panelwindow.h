#pragma once
// The settings panel of a built main window, opened as the operator opens
// it: through the button bar's slot, by `account` when one is given.

#include <QString>

#include "settings/settingspages.h"
#include "settings/wizardparawidget.h"
#include "windowfixture.h"

// The panel of `pages` (the page hook the window was built with), or null
// when the window is missing or the panel did not open.
inline WizardParaWidget* openSettingsPanel(WindowFixture& f, SettingsPages& pages, const QString& account)
{
    if (!f.win)
        return nullptr;
    if (!account.isEmpty())
        f.logIn(account);
    f.win->show();
    f.win->SlotSystemPara();
    WizardParaWidget* panel = pages.panel();
    return panel && panel->isVisible() ? panel : nullptr;
}
