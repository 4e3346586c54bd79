/*
 * Creates the settings pages as parts of the main window and hands them out through the page
 * hooks. createPages has to run first; until then showSettings does nothing and the group queries
 * answer with defaults. Export signals of the panel are passed on to the window's status line.
 */
#include "settings/settingspages.h"

#include <QLabel>

#include "monitor/mojuwizard.h"
#include "settings/customionamewidget.h"
#include "settings/hardwareconfigurationwidget.h"
#include "settings/helpwidget.h"
#include "settings/widgetchangecamera.h"
#include "settings/wizardparawidget.h"

void SettingsPages::createPages(MoJuWizard* window)
{
    // The panel comes first because the IO name and camera order pages are given its pointer.
    mPanel = new WizardParaWidget(window);
    mIONames = new CustomIONameWidget(window, mPanel);
    mPanel->ioNamePanel = mIONames;
    mHelp = new HelpWidget(window);
    mHelp->hide();
    mCameraOrder = new WidgetChangeCamera(window, mPanel);
    mCameraOrder->hide();
    mConfiguration = new HardwareConfigurationWidget(window);
    mConfiguration->hide();

    // The window's status line tells that a data export runs.
    QObject::connect(mPanel, &WizardParaWidget::sigExportDataStart, window, [window] {
        if (window->statusLabel)
            window->statusLabel->setText(QObject::tr("数据导出中"));
    });
    QObject::connect(mPanel, &WizardParaWidget::sigExportDataFinish, window, [window] {
        if (window->statusLabel)
            window->statusLabel->setText(QString());
    });
}

QWidget* SettingsPages::helpPage() const
{
    return mHelp;
}

QWidget* SettingsPages::cameraOrderPanel() const
{
    return mCameraOrder;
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
    // Showing alone would leave the panel beneath sibling widgets that are stacked above it.
    mPanel->show();
    mPanel->raise();
}

int SettingsPages::paraGroupCount() const
{
    return mPanel ? mPanel->paraGroupPositions() : 0;
}

QString SettingsPages::paraGroupName(int index) const
{
    return mPanel ? mPanel->paraGroupNameAt(index) : QStringLiteral("default");
}
