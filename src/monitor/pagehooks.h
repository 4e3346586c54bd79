#pragma once
// The settings panel and its child panels are built above the main window
// (src/settings); the window reaches them only through this hook, which the
// program sets where it is put together (app/main.cpp) before the window is
// built. While it is unset the window has no settings pages: the slots that
// would show one do nothing and the IO status bar shows no group name.

#include <QString>

class MoJuWizard;
class QWidget;

class PageHooks
{
public:
    virtual ~PageHooks() = default;

    // Builds the settings panel and its child panels as hidden children of
    // the window; called once by the window's constructor.
    virtual void createPages(MoJuWizard* window) = 0;

    // The settings panel (WizardParaWidget); null before createPages.
    virtual QWidget* settingsPanel() const = 0;
    // Shows the settings panel; the caller has copied gpWPara into gpWParaBak.
    virtual void showSettings() = 0;
    // The help viewer (HelpWidget), the camera-order panel
    // (WidgetChangeCamera) and the IO-name panel (CustomIONameWidget); null
    // while not built.
    virtual QWidget* helpPage() const = 0;
    virtual QWidget* cameraOrderPanel() const = 0;
    virtual QWidget* ioNamePanel() const = 0;

    // The parameter groups as the settings panel lists them (its
    // paraGroupCombo), by their number (groupIndex: the position in the
    // folder listing that includes "default"): one past the highest number
    // listed, and the name of a number ("default" when none is listed).
    virtual int paraGroupCount() const = 0;
    virtual QString paraGroupName(int index) const = 0;
};

extern PageHooks* gpPageHooks;

// The help viewer's current page (from 0): the window's help button shows
// it as it was left, the region editor's help button sets it to 6 first.
extern int gHelpC;
