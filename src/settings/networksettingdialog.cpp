/*
 * Runs the network dialog, which has two separate save paths: slotUpdateXELTO stores the service
 * settings held in config, and slotUpdateAll stores the records held by the card rows. Each path
 * shows the stored state again when its save fails. The dialog object is kept between runs, so
 * showEvent and hideEvent start and stop the timers and the speed meter, and reject puts the
 * widgets back to config. While it shows, one timer looks for new cards and updates the rows' link
 * state and speed, and another updates the peer state. Ping runs as a child process whose output
 * is fetched by a third timer.
 */
#include "settings/networksettingdialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

#include "core/main.h"
#include "monitor/mapplication.h"
#include "net/netcards.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "settings/networkcarditem.h"
#include "widgets/edit.h"
#include "widgets/editip.h"
#include "widgets/publictools_widget.h"
#include "widgets/warnbox.h"

namespace {

const char* const kButtonStyle = "QPushButton{outline:0px;border:none;font-size:32px;color:white;"
                                 "background-color:rgb(110,110,110)}"
                                 "QPushButton:pressed{color:#ffffff;background:#f1c232;}";
const int kRowHeight = 120;

// Turns the code from isAllowSnd_2_VW into an index of gaLanStr. The codes do not map in numeric
// order: -1 gives 605 but -2 gives 603. Zero, positive values and anything below -4 give 607.
int stateText(int code)
{
    switch (code) {
    case -1:
        return 605;
    case -2:
        return 603;
    case -3:
        return 604;
    case -4:
        return 606;
    default:
        return 607;
    }
}

} // namespace

void installNetCardHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The box lives on the stack, so the manager gets control back only when the box has closed.
    NetworkManager::setJobRunner([](const std::function<void()>& job) {
        CComp_DiaWait box(job, nullptr);
        box.exec();
    });
    // gpNetDialog is read on each call, so a dialog made later is taken into account. While there
    // is none, the meter does not count as paused.
    NetworkManager::setMeterPaused([]() { return gpNetDialog && gpNetDialog->isHidden(); });
}

// The cast relies on gpNetDialog holding nothing but a NetworkSettingDialog. The held function is
// set before exec, because card edits opened during the run ask mayAct too, and it is dropped
// afterwards so that nothing of the caller's is kept beyond the run.
void runNetworkSettingDialog(const std::function<bool()>& held)
{
    if (!gpNetDialog)
        gpNetDialog = new NetworkSettingDialog(nullptr);
    auto* dialog = static_cast<NetworkSettingDialog*>(gpNetDialog);
    dialog->mHeld = held;
    // An OK that comes after the dialog was closed for its opener (the
    // login ended) saves nothing.
    if (dialog->exec() == QDialog::Accepted && dialog->mayAct())
        dialog->slotUpdateXELTO();
    dialog->mHeld = nullptr;
    if (MApplication::_instance)
        MApplication::_instance->manualStopTscTimeup();
}

// The order of the steps matters: the cards are read before their rows are built, the settings are
// loaded before showConfig, and showConfig comes after the widgets it fills.
NetworkSettingDialog::NetworkSettingDialog(QWidget* parent) : CComp_DialogFrame(gaLanStr[328][gLan], parent)
{
    installNetCardHooks();
    // Centres the window of 1280 x 960: on a screen of 1920 x 1080 its corner is at (320, 60).
    setGeometry(gShowW / 2 - 640, gShowH / 2 - 480, 1280, 960);
    auto* cancel = new QPushButton(tr("取消"), this);
    cancel->setFixedSize(100, 50);
    cancel->setStyleSheet(
        QStringLiteral("outline:0px;border:none;font-size:32px;color:white;background-color:#E91E63;"));
    connect(cancel, &QPushButton::pressed, this, &NetworkSettingDialog::reject);
    addTitleWgt(cancel);

    auto* mainRow = new QHBoxLayout;
    mainRow->setSpacing(100);
    mainRow->setContentsMargins(8, 20, 8, 0);

    NetworkManager* cards = NetworkManager::getInstance();
    cards->initnetcard(false);
    cards->NDSpeed_Touch(true, 500);

    auto* scroll = new QScrollArea(contentWidget);
    scroll->setMinimumWidth(700);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(C_Type_COM::getSlider());
    mCardList = new QWidget;
    mCardLayout = new QVBoxLayout(mCardList);
    mCardLayout->setSpacing(10);
    // This stretch stays last and keeps the rows at the top; addCardRows inserts in front of it.
    mCardLayout->addStretch();
    mCardList->setFixedSize(800, 0);
    addCardRows(cards->readNetInfo());
    scroll->setWidget(mCardList);
    mainRow->addWidget(scroll);

    chkStateTimer = new QTimer(this);
    connect(chkStateTimer, &QTimer::timeout, this, &NetworkSettingDialog::slotTimeout_ChKState);
    chkStateTimer->start(Clock::interval(1000));

    ininconfig();

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    auto* stateRow = new QHBoxLayout;
    stateLabel = new QLabel(contentWidget);
    stateLabel->setObjectName(QStringLiteral("lab_showstate"));
    stateLabel->setStyleSheet(QStringLiteral("QLabel{outline:0px;border:none;font-size:20px;color:lightblue;}"));
    stateRow->addWidget(stateLabel);
    auto* refresh = new QPushButton(contentWidget);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setIcon(QIcon(QStringLiteral("./images/Rotate.png")));
    refresh->setFixedSize(100, 50);
    refresh->setIconSize(QSize(60, 40));
    refresh->setStyleSheet(QLatin1String(kButtonStyle));
    // The button takes the same path as OK: it saves what the widgets show and restarts the
    // services, while the dialog stays open.
    connect(refresh, &QPushButton::clicked, this, &NetworkSettingDialog::slotUpdateXELTO);
    stateRow->addWidget(refresh);
    right->addLayout(stateRow);

    apiFuncBox = new QCheckBox(tr("是否开启API接口功能"), contentWidget);
    netFuncBox = new QCheckBox(gaLanStr[598][gLan], contentWidget);
    videoBox = new QCheckBox(gaLanStr[599][gLan], contentWidget);
    for (QCheckBox* box : {apiFuncBox, netFuncBox, videoBox}) {
        box->setStyleSheet(QStringLiteral("color:white;font-size:22px;"));
        right->addWidget(box);
    }
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(gaLanStr[600][gLan], contentWidget);
    nameLabel->setStyleSheet(QStringLiteral("color:white;font-size:22px;"));
    nameRow->addWidget(nameLabel);
    deviceNameEdit = new Edit(6, contentWidget, 1);
    deviceNameEdit->setMaximumWidth(200);
    nameRow->addWidget(deviceNameEdit);
    nameRow->addStretch();
    right->addLayout(nameRow);
    serverAddrEdit = new EditIP(gaLanStr[602][gLan], 0, contentWidget);
    right->addWidget(serverAddrEdit);

    xeltoStateTimer = new QTimer(this);
    connect(xeltoStateTimer, &QTimer::timeout, this, &NetworkSettingDialog::slotTimeout_XELTOState);
    xeltoStateTimer->start(Clock::interval(1000));
    pingOutput = new TextShowWidget(this);
    pingOutput->hide();
    pingProcess = new QProcess(this);
    // Error messages from ping arrive with its normal output, so pollPing shows both.
    pingProcess->setProcessChannelMode(QProcess::MergedChannels);
    pingTargetEdit = new Edit(6, contentWidget, 1);
    pingTargetEdit->setFixedSize(400, 50);
    // The ping field must exist by now, because showConfig fills it as well. The connection below
    // then carries later changes of the server address into the ping field, but nothing goes the
    // other way.
    showConfig();
    connect(serverAddrEdit, &EditIP::textchange, pingTargetEdit, &QLineEdit::setText);
    pingPollTimer = new QTimer(this);
    connect(pingPollTimer, &QTimer::timeout, this, &NetworkSettingDialog::pollPing);
    connect(pingOutput, &TextShowWidget::sigHideWidget, this, &NetworkSettingDialog::stopPing);
    pingButton = new QPushButton(tr("Ping"), contentWidget);
    pingButton->setFixedSize(150, 50);
    pingButton->setStyleSheet(
        QStringLiteral("outline:0px;border:none;font-size:32px;color:white;background-color:#00BCD4;"));
    connect(pingButton, &QPushButton::clicked, this, &NetworkSettingDialog::startPing);

    auto* pingRow = new QHBoxLayout;
    pingRow->addWidget(pingButton);
    pingRow->addWidget(pingTargetEdit);
    right->addLayout(pingRow);
    right->addStretch();
    mainRow->addLayout(right);
    mainRow->addStretch();

    contentWidget->setLayout(mainRow);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setDefaultWgt(this, QString());
}

// The instance pointer is tested instead of calling getInstance, so this also works when the
// manager is already gone.
NetworkSettingDialog::~NetworkSettingDialog()
{
    chkStateTimer->stop();
    xeltoStateTimer->stop();
    if (NetworkManager::instance)
        NetworkManager::instance->NDSpeed_Touch(false, 500);
}

bool NetworkSettingDialog::ininconfig()
{
    return config.load();
}

// Cards that already have a row are skipped even if their record differs; reload_information is
// what refreshes those. No row is removed here.
void NetworkSettingDialog::addCardRows(const QMap<QString, stu_netinfo>& infos)
{
    for (auto it = infos.cbegin(); it != infos.cend(); ++it) {
        if (cardItems.contains(it.key()))
            continue;
        auto* item = new Network_CardItem(it.value(), mCardList);
        // Queued, so the save with its boxes starts from the event loop and not inside the row's
        // signal.
        connect(item, &Network_CardItem::sigUpdateAll, this, &NetworkSettingDialog::slotUpdateAll,
                Qt::QueuedConnection);
        // Inserted into the map first, because the sorted position there is the position in the
        // layout. With rows eth0 and wlan0, a new eth1 gets index 1 and wlan0 moves to 2. This
        // holds only while map and layout contain the same rows.
        cardItems.insert(it.key(), item);
        // The rows in name order, before the closing stretch.
        mCardLayout->insertWidget(int(std::distance(cardItems.begin(), cardItems.find(it.key()))), item);
        item->show();
    }
    // The list has a fixed size, so it must grow with each row for the scroll area to reach them
    // all: three rows give 3 * (10 + 120) = 390.
    mCardList->setFixedSize(800, cardItems.size() * (10 + kRowHeight));
}

// Compares the system's cards with the rows and reads the stored cards again only if there is
// something new. mUnlisted holds the names already looked for in vain; without it, a card that is
// never stored would cause a new reading every second.
void NetworkSettingDialog::showNewCards(bool always)
{
    const auto withoutRow = [this]() {
        QStringList names = NetworkManager::systemCardNames();
        for (auto it = cardItems.cbegin(); it != cardItems.cend(); ++it)
            names.removeAll(it.key());
        return names;
    };
    bool changed = always;
    for (const QString& name : withoutRow())
        changed = changed || !mUnlisted.contains(name);
    if (!changed)
        return;
    // Read again only where the card script need not run.
    NetworkManager* cards = NetworkManager::getInstance();
    if (QFileInfo::exists(NetworkManager::wiredCardFile()))
        cards->initnetcard(false);
    addCardRows(cards->readNetInfo());
    // Taken after the rows were added, so that only cards still without a row are remembered.
    mUnlisted = withoutRow();
}

void NetworkSettingDialog::showConfig()
{
    apiFuncBox->setChecked(config.device_workapifunc);
    netFuncBox->setChecked(config.device_worknetfunc);
    videoBox->setChecked(config.device_workvideo);
    deviceNameEdit->setText(config.devicename);
    // A saved address that is empty empties the fields, so that a
    // cancelled entry cannot stay in them.
    serverAddrEdit->clearAddress();
    serverAddrEdit->setAddress(config.serveraddr);
    // Read back from the address field and not from config, so the ping target is exactly what
    // that field yields.
    pingTargetEdit->setText(serverAddrEdit->getAddress());
}

void NetworkSettingDialog::reject()
{
    // What the operator changed without saving is dropped, so a later OK
    // or refresh cannot save it.
    showConfig();
    CComp_DialogFrame::reject();
}

// Collects the widgets' values in a copy, so config changes only once the file is written.
// Starting from config also keeps any setting that has no widget here.
void NetworkSettingDialog::slotUpdateXELTO()
{
    stuconfig wanted = config;
    wanted.device_workapifunc = apiFuncBox->isChecked();
    wanted.device_worknetfunc = netFuncBox->isChecked();
    wanted.device_workvideo = videoBox->isChecked();
    wanted.devicename = deviceNameEdit->text();
    wanted.serveraddr = serverAddrEdit->getAddress();
    QString why;
    if (!wanted.save(&why)) {
        // Not stored: the services go on with what the file holds, and the
        // dialog shows that again.
        tellNotStored(tr("%1 无法写入：%2\n网络设置未保存，仍使用已保存的设置。").arg(stuconfig::path(), why));
        // Loaded into a separate object, so config keeps its last values if the file cannot be
        // read either.
        stuconfig stored;
        if (stored.load())
            config = stored;
        showConfig();
        return;
    }
    config = wanted;
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    // The tasks are set before initStart, so the services start with the new choice. The argument
    // order is net, video, API, unlike the order of the check boxes.
    net->setWorkTask(config.device_worknetfunc, config.device_workvideo, config.device_workapifunc);
    net->initStart();
}

// Returns only when the box has been closed, so both callers restore the stored state after the
// operator has answered.
void NetworkSettingDialog::tellNotStored(const QString& text)
{
    WarnBox box(this);
    box.setText(text);
    box.exec();
}

void NetworkSettingDialog::slotTimeout_XELTOState()
{
    // The constructor starts the timers before the dialog is first shown, so a timeout can come
    // while it is hidden.
    if (isHidden())
        return;
    stateLabel->setText(gaLanStr[stateText(ZORB_NETMN::getInstance()->isAllowSnd_2_VW())][gLan]);
}

void NetworkSettingDialog::slotTimeout_ChKState()
{
    if (isHidden())
        return;
    showNewCards(false);
    // Works on a copy, so the loop does not depend on the manager's own map staying unchanged.
    const QMap<QString, stu_speedinfo> speeds = NetworkManager::getInstance()->speedInfos;
    for (auto it = speeds.cbegin(); it != speeds.cend(); ++it) {
        Network_CardItem* item = cardItems.value(it.key());
        // A card can have a speed entry but no row. The reverse holds too: a row without an entry
        // keeps its last border and text.
        if (!item)
            continue;
        item->chgHardWare(it.value().running);
        item->updateSpeed(it.value().speed);
    }
}

// Saves the records of all rows together, not only the edited one, and then refreshes the rows
// from what the manager reads back.
void NetworkSettingDialog::slotUpdateAll()
{
    QList<stu_netinfo> shown;
    for (Network_CardItem* item : qAsConst(cardItems))
        shown << item->cardInfo;
    NetworkManager* cards = NetworkManager::getInstance();
    QString failed;
    QString why;
    // The stored cards without a row are kept as they are.
    if (NetworkManager::saveCards(shown, &failed, &why)) {
        cards->initnetcard(true);
    } else {
        // Nothing was stored: the card script does not run, and the rows
        // and the priority card are what the card files hold.
        tellNotStored(tr("%1 无法写入：%2\n网卡设置未保存，网卡脚本未运行。").arg(failed, why));
        if (QFileInfo::exists(NetworkManager::wiredCardFile()))
            cards->initnetcard(false);
        // The accepted edit has already set the priority card in slotChgCardInfo, so a failed save
        // must undo that. It is cleared first because perhaps no stored card carries the mark.
        cards->priorityCard.clear();
        for (const stu_netinfo& info : cards->readNetInfo())
            if (info.ispriority)
                cards->priorityCard = info.name;
    }
    // Reached after success and failure alike: after a failure, this is what removes the unsaved
    // edit from the row. A card missing from the list keeps its row and record as they are.
    const QMap<QString, stu_netinfo> infos = cards->readNetInfo();
    for (auto it = cardItems.cbegin(); it != cardItems.cend(); ++it)
        if (infos.contains(it.key()))
            it.value()->reload_information(infos.value(it.key()));
    showNewCards(true);
    update();
}

// Every part of a host name must begin with a letter or digit, so "-f" is refused while
// "a-b.local" passes. A part has at most 1 + 62 = 63 characters and the whole name 253. Empty
// text, underscores and a closing dot are refused. IP addresses are tested first, because the
// pattern has no colon for IPv6.
bool NetworkSettingDialog::isPingTarget(const QString& text)
{
    if (!QHostAddress(text).isNull())
        return true;
    static const QRegularExpression host(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*$"));
    return text.size() <= 253 && host.match(text).hasMatch();
}

// The output window is placed, shown and emptied before anything can fail, so that a refused
// target or a failed start is reported there.
void NetworkSettingDialog::startPing()
{
    // The output window is a child of the dialog, so the button's position is converted to dialog
    // coordinates. With a button 50 high, the window starts 120 below the button's top edge.
    pingOutput->move(pingButton->mapTo(this, QPoint(0, 0)) + QPoint(0, pingButton->height() + 70));
    pingOutput->show();
    pingOutput->textBrowser->clear();
    // Ends a ping still running from an earlier click; a QProcess cannot be started again while it
    // runs.
    pingProcess->close();
    const QString target = pingTargetEdit->text().trimmed();
    if (!isPingTarget(target)) {
        qWarning().noquote() << "not a host to ping:" << target;
        pingOutput->textBrowser->append(tr("“%1”不是 IP 地址或主机名，未执行 ping。").arg(target));
        return;
    }
    qInfo() << "start ping";
    if (!CommandRunner::instance().startQuery(*pingProcess, QStringLiteral("ping"), {target})) {
        const QString why = pingProcess->errorString();
        qWarning().noquote() << "ping" << target << "not started:" << why;
        pingOutput->textBrowser->append(tr("ping %1 无法启动：%2").arg(target, why));
        return;
    }
    pingPollTimer->start(Clock::interval(100));
    // Marks the end of the start-up only; ping may still be running, and the timer goes on
    // fetching its output.
    qInfo() << "ping finish";
    update();
}

void NetworkSettingDialog::pollPing()
{
    // Without new output nothing is appended, since each append would begin a new paragraph.
    if (pingProcess->bytesAvailable() <= 0)
        return;
    QString text = QString::fromLocal8Bit(pingProcess->readAll());
    text.chop(1);
    pingOutput->textBrowser->append(text);
}

// Called when the output window signals that it was hidden. Closing the process also discards
// output not yet read.
void NetworkSettingDialog::stopPing()
{
    pingProcess->close();
    pingPollTimer->stop();
    pingOutput->textBrowser->clear();
}

void NetworkSettingDialog::showEvent(QShowEvent* e)
{
    // Cards may have appeared while the dialog was hidden and its timer stopped, so the list is
    // read again regardless of mUnlisted.
    showNewCards(true);
    chkStateTimer->start(Clock::interval(1000));
    xeltoStateTimer->start(Clock::interval(1000));
    NetworkManager::getInstance()->NDSpeed_Touch(true, 500);
    CComp_DialogFrame::showEvent(e);
}

void NetworkSettingDialog::hideEvent(QHideEvent* e)
{
    // A card edit lies inside the dialog, not in a window of its own: it
    // goes with the dialog, cancelled, rather than waiting unseen.
    for (Network_CardItem_SetDia* edit : findChildren<Network_CardItem_SetDia*>())
        if (!edit->isHidden())
            edit->reject();
    // Undoes what showEvent starts, so a hidden dialog polls nothing. The ping is ended as well,
    // and showEvent does not start it again.
    chkStateTimer->stop();
    xeltoStateTimer->stop();
    pingProcess->close();
    pingPollTimer->stop();
    pingOutput->hide();
    NetworkManager::getInstance()->NDSpeed_Touch(false, 500);
    CComp_DialogFrame::hideEvent(e);
}
