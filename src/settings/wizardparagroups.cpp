// The settings panel's parameter-group block and the factory reset.
#include <QDir>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/mojuwizard.h"
#include "monitor/panelcontrol.h"
#include "platform/commandrunner.h"
#include "settings/paragroups.h"
#include "settings/wizardparawidget.h"
#include "stats/resstatisticsparam.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

const int kAdvancedPage = 4;

bool askYes(const QString& question)
{
    gpChooseBox->setText(question);
    return gpChooseBox->exec() == 1;
}

void warn(const QString& message)
{
    gpWarnBox->setText(message);
    gpWarnBox->exec();
}

} // namespace

void WizardParaWidget::buildGroupBlock()
{
    QDir().mkpath(QStringLiteral("./paraGroup"));
    paraGroupName = new Edit(Edit::CharPad | 0x04, this, 1);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(25);
    paraGroupName->setFont(font);
    paraGroupName->setGeometry(30, 115, 250, 60);
    mPageWidgets.push_back({paraGroupName, kAdvancedPage});
    connect(addButton(kAdvancedPage, text(182), QRect(285, 115, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotParaGroupBackup);
    paraGroupCombo = new ComboBox(this);
    paraGroupCombo->setFont(font);
    paraGroupCombo->setItemHeight(60);
    paraGroupCombo->setGeometry(30, 185, 250, 60);
    mPageWidgets.push_back({paraGroupCombo, kAdvancedPage});
    connect(paraGroupCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WizardParaWidget::SlotParaGroupChange);
    connect(addButton(kAdvancedPage, text(183), QRect(285, 185, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotParaGroupRestore);
    connect(addButton(kAdvancedPage, text(184), QRect(285, 255, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotParaGroupDelete);

    connect(addButton(kAdvancedPage, text(206), QRect(595, 115, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotToRecord);
    connect(addButton(kAdvancedPage, tr("内部参数"), QRect(750, 115, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotInternalParam);
    connect(addButton(kAdvancedPage, tr("特殊功能"), QRect(750, 185, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotSpecialFeatures);
    connect(addButton(kAdvancedPage, text(551), QRect(1630, 180, 150, 50)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotRestoreFactorySet);
}

void WizardParaWidget::ParaGroupUpdateList()
{
    const QSignalBlocker block(paraGroupCombo);
    paraGroupCombo->clear();
    for (const ParaGroups::Entry& e : ParaGroups::list())
        paraGroupCombo->addItem(e.name, e.position);
    // No selection until one is made, so that making one always fills the
    // name field.
    paraGroupCombo->setCurrentIndex(-1);
}

QString WizardParaWidget::paraGroupNameAt(int position) const
{
    const int row = paraGroupCombo->findData(position);
    return row < 0 ? QStringLiteral("default") : paraGroupCombo->itemText(row);
}

int WizardParaWidget::paraGroupPositions() const
{
    int end = 0;
    for (int row = 0; row < paraGroupCombo->count(); ++row)
        end = std::max(end, paraGroupCombo->itemData(row).toInt() + 1);
    return end;
}

void WizardParaWidget::SlotParaGroupChange(int)
{
    paraGroupName->setText(paraGroupCombo->currentText());
}

void WizardParaWidget::selectCurrentGroup()
{
    paraGroupName->init();
    paraGroupCombo->setCurrentIndex(0);
    paraGroupName->init();
    paraGroupCombo->setCurrentIndex(paraGroupCombo->findData(gpWPara->groupIndex));
}

void WizardParaWidget::setCurrentGroup(int position)
{
    gpWPara->groupIndex = position;
    gpWPara->SaveAddFile();
    gpWParaBak->groupIndex = gpWPara->groupIndex;
    gpWParaBak->groupName = gpWPara->groupName;
    ResStatisticsParam::getInstance()->curGroupName = gpWPara->groupName;
}

void WizardParaWidget::SlotParaGroupBackup()
{
    const QString name = paraGroupName->text();
    if (gpNumCharPad)
        gpNumCharPad->HideUpdate();
    switch (ParaGroups::checkName(name)) {
    case ParaGroups::NameCheck::Empty:
        warn(text(282));
        return;
    case ParaGroups::NameCheck::Reserved:
        warn(text(653));
        return;
    case ParaGroups::NameCheck::Invalid:
        // Not one plain folder name: asked again like an empty one.
        warn(text(282));
        return;
    case ParaGroups::NameCheck::Ok:
        break;
    }
    if (!askYes(text(283)))
        return;
    accept();
    const bool exists = paraGroupCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (exists && !askYes(text(284)))
        return;
    if (!ParaGroups::backup(name, numCamera, gDNum)) {
        // The current group stays current; a new group that was only
        // partly written is not kept.
        qWarning("parameter group %s not saved", qPrintable(name));
        const QString current = gpWPara->groupName;
        if (!exists)
            ParaGroups::remove(name);
        ParaGroupUpdateList();
        setCurrentGroup(current == QLatin1String("default") ? -1 : ParaGroups::positionOf(current));
        selectCurrentGroup();
        warn(tr("参数组备份失败！"));
        return;
    }
    if (!exists)
        ParaGroupUpdateList();
    const int row = paraGroupCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentGroup(row < 0 ? -1 : paraGroupCombo->itemData(row).toInt());
    paraGroupCombo->setCurrentIndex(row);
}

void WizardParaWidget::SlotParaGroupRestore()
{
    // Without a selected group there is nothing to restore.
    if (paraGroupCombo->currentIndex() < 0)
        return;
    const QString name = paraGroupCombo->currentText();
    if (!askYes(text(285)))
        return;
    if (ParaGroups::checkName(name) != ParaGroups::NameCheck::Ok ||
        !QDir(QStringLiteral("paraGroup/") + name).exists()) {
        qWarning("parameter group %s is gone; nothing restored", qPrintable(name));
        return;
    }
    setCurrentGroup(paraGroupCombo->currentData().toInt());
    if (!ParaGroups::restore(name, numCamera, gDNum))
        qWarning("parameter group %s restored incompletely", qPrintable(name));
    CommandRunner::instance().system(QStringLiteral("sync"));
    mWindow->InsertRecord(text(286).arg(name), QStringLiteral("operate"));
    restartNow();
}

void WizardParaWidget::SlotParaGroupDelete()
{
    // Without a selected group nothing is deleted.
    const int row = paraGroupCombo->currentIndex();
    if (row < 0)
        return;
    const QString name = paraGroupCombo->currentText();
    const int position = paraGroupCombo->currentData().toInt();
    if (!askYes(text(287)))
        return;
    const int before = gpWPara->groupIndex;
    const QString current = gpWPara->groupName;
    if (!ParaGroups::remove(name))
        qWarning("parameter group %s not removed", qPrintable(name));
    ParaGroupUpdateList();
    // Deleting the current group makes "default" current; the groups after
    // the removed one have moved up by one.
    int now = before;
    if (before == position)
        now = -1;
    else if (before >= 0 && current != QLatin1String("default"))
        now = ParaGroups::positionOf(current);
    if (now != before)
        setCurrentGroup(now);
    paraGroupCombo->setCurrentIndex(std::min(row, paraGroupCombo->count() - 1));
}

void WizardParaWidget::SlotRestoreFactorySet()
{
    if (!askYes(text(551) + QStringLiteral("?")))
        return;
    if (!ParaGroups::stageFactoryPackage())
        return;
    CommandRunner::instance().system(QStringLiteral("sync"));
    restartNow();
}

void WizardParaWidget::restartNow()
{
    StopWTD();
    mWindow->FLushAll();
    CommandRunner::instance().system(QStringLiteral("reboot"));
}
