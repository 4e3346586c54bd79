// The settings panel's parameter-group block and the factory reset.
#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

#include "accounts/accountmanager.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/boardwiring.h"
#include "monitor/mojuwizard.h"
#include "monitor/panelcontrol.h"
#include "platform/commandrunner.h"
#include "settings/paragroups.h"
#include "settings/wizardparawidget.h"
#include "stats/resstatisticsparam.h"
#include "vision/cammerwidget.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

const int kAdvancedPage = 4;

void warn(const QString& message)
{
    gpWarnBox->setText(message);
    gpWarnBox->exec();
}

// What is wrong with a refused group name.
QString nameFault(ParaGroups::NameCheck check)
{
    switch (check) {
    case ParaGroups::NameCheck::Empty:
        return gaLanStr[282][gLan];
    case ParaGroups::NameCheck::Reserved:
        return gaLanStr[653][gLan];
    case ParaGroups::NameCheck::BadStart:
        return QCoreApplication::translate("WizardParaWidget", "参数组名称不能以“.”或“-”开头，\n请重新输入！");
    case ParaGroups::NameCheck::BadCharacter:
        return QCoreApplication::translate("WizardParaWidget", "参数组名称不能含有“/”、“\\”或控制字符，\n请重新输入！");
    case ParaGroups::NameCheck::TooLong:
        return QCoreApplication::translate("WizardParaWidget", "参数组名称太长，\n请重新输入！");
    case ParaGroups::NameCheck::Ok:
        break;
    }
    return QString();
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
    const ParaGroups::NameCheck check = ParaGroups::checkName(name);
    if (check != ParaGroups::NameCheck::Ok) {
        warn(nameFault(check));
        return;
    }
    if (!askHeld(text(283)))
        return;
    // The backup goes on under the login that asked for it: it logs out
    // when it ends, so that the overwrite question is that login's and
    // closes when it ends.
    acceptKeepingLogin();
    // The group would copy a PARAM.db without the edits just confirmed.
    if (mStoreFailed)
        return;
    const auto logout = qScopeGuard([] { AccountManager::getInstance()->logout(); });
    const bool exists = paraGroupCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (exists && !askHeld(text(284)))
        return;
    if (!ParaGroups::backup(name, numCamera, gDNum)) {
        // Nothing of the failed copy is kept and a group of that name is
        // as it was; the current group stays current.
        qWarning("parameter group %s not saved", qPrintable(name));
        const QString current = gpWPara->groupName;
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
    const int closings = mClosings;
    if (!askHeld(text(285)) || !goesOn(closings))
        return;
    // A group that is gone or whose parameters cannot be read would leave
    // the machine on the factory parameters: the working setup stays.
    if (!ParaGroups::isRestorable(name)) {
        qWarning("parameter group %s cannot be restored; the working setup is kept", qPrintable(name));
        warn(tr("参数组%1已损坏或缺失，\n无法还原！").arg(name));
        return;
    }
    // The IO board's wiring file follows PARAM.db: the group's from the swap on.
    const BoardWiring wiring = ParaGroups::wiringOf(name);
    if (!storeKeepingWiring(boardWiringPath(QDir::currentPath()), wiring,
                            [&] { return ParaGroups::restore(name, numCamera, gDNum); })) {
        // All or nothing: the working setup and the current group are as
        // they were, so there is nothing to record and no restart.
        qWarning("parameter group %s not restored; the working setup is kept", qPrintable(name));
        warn(tr("参数组%1还原失败，\n当前设置未改变！").arg(name));
        return;
    }
    // The group's templates and ignore points are on the disk now: the
    // views judge with them from the next check on, should the restart
    // not come; its parameters and regions take force with the restart.
    for (CammerWidget* view : mWindow->camWidgets)
        if (view)
            view->reloadTaught();
    setCurrentGroup(paraGroupCombo->currentData().toInt());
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
    const int closings = mClosings;
    if (!askHeld(text(287)) || !goesOn(closings))
        return;
    const int before = gpWPara->groupIndex;
    const QString current = gpWPara->groupName;
    if (!ParaGroups::remove(name)) {
        // The group is still there (a read-only disk) and stays listed and
        // current as it was.
        qWarning("parameter group %s not removed", qPrintable(name));
        warn(tr("参数组%1删除失败！").arg(name));
        return;
    }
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
    const int closings = mClosings;
    if (!askHeld(text(551) + QStringLiteral("?")) || !goesOn(closings))
        return;
    switch (ParaGroups::stageFactoryPackage()) {
    case ParaGroups::FactoryPackage::Staged:
        break;
    case ParaGroups::FactoryPackage::Missing:
        warn(tr("出厂设置包缺失，\n无法恢复出厂设置！"));
        return;
    case ParaGroups::FactoryPackage::NotStaged:
        warn(tr("出厂设置包损坏或无法复制，\n无法恢复出厂设置！"));
        return;
    }
    CommandRunner::instance().system(QStringLiteral("sync"));
    restartNow();
}

void WizardParaWidget::restartNow()
{
    StopWTD();
    mWindow->FLushAll();
    CommandRunner::instance().system(QStringLiteral("reboot"));
}
