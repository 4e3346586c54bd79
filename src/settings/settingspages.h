#pragma once
// The settings layer's answer to the main window's page hook: builds the
// settings panel as a hidden child of the window and shows it on request.

#include "monitor/pagehooks.h"

class CustomIONameWidget;
class WizardParaWidget;

class SettingsPages : public PageHooks
{
public:
    void createPages(MoJuWizard* window) override;
    QWidget* settingsPanel() const override;
    void showSettings() override;
    QWidget* helpPage() const override { return nullptr; }
    QWidget* cameraOrderPanel() const override { return nullptr; }
    QWidget* ioNamePanel() const override;
    int paraGroupCount() const override;
    QString paraGroupName(int index) const override;

    WizardParaWidget* panel() const { return mPanel; }

private:
    WizardParaWidget* mPanel = nullptr;     // child of the window
    CustomIONameWidget* mIONames = nullptr; // child of the window
};
