/*
 * Builds the row that shows one network card and the modal form that edits its record, and moves
 * the data between them. The row keeps its own copy of the record, gives the form another copy,
 * and takes the form's copy back only when the form was accepted. Storing is left to the receiver
 * of sigUpdateAll, which returns the stored state through reload_information. Widgets that are
 * needed again after construction are found by object name, so a name must be the same where it is
 * set and where it is looked up.
 */
#include "settings/networkcarditem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "core/main.h"
#include "monitor/mapplication.h"
#include "settings/networksettingdialog.h"
#include "widgets/edit.h"
#include "widgets/editip.h"
#include "widgets/numberinput.h"

namespace {

const char* const kBorderUp = "QWidget{border-style:solid;background-color:rgb(110,110,110);border: 0px;"
                              "border-left: 10px solid green;}";
const char* const kBorderDown = "QWidget{border-style:solid;background-color:rgb(110,110,110);border: 0px;"
                                "border-left: 10px solid red;}";
const char* const kSmallWhite = "QLabel{outline:0px;border:none;font-size:15px;color:white;}";
const char* const kButtonStyle = "QPushButton{outline:0px;border:none;font-size:32px;color:white;"
                                 "background-color:rgb(110,110,110)}"
                                 "QPushButton:pressed{color:#ffffff;background:#f1c232;}";
const char* const kCancelStyle = "outline:0px;border:none;font-size:32px;color:white;background-color:#E91E63;";
const Qt::Alignment kRowAlign = Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignVCenter;

// An unmarked card gets an empty text, not a hidden label, so the label keeps its place in the
// row.
QString priorityMark(bool priority)
{
    return priority ? QStringLiteral("优先启用") : QString();
}

// A label for text from the card files, shown as it stands: never as rich
// text, which would load what an <img> names.
QLabel* cardLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // The format is set while the label is still empty, so the text is never examined as possible
    // rich text.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// A null name is for labels that are not looked up later, such as the hardware address, which
// reload_information leaves alone.
QLabel* smallLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* l = cardLabel(text, parent);
    l->setStyleSheet(QLatin1String(kSmallWhite));
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

// The image is centred in a fixed square and not scaled to it. A file that cannot be loaded gives
// an empty square of the same size, so the layout holds.
QLabel* picture(const QString& file, int size, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setPixmap(QPixmap(file));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// The argument is moved into the member before the body runs, so everything below must read
// cardInfo and not info.
Network_CardItem::Network_CardItem(stu_netinfo info, QWidget* parent) : QWidget(parent), cardInfo(std::move(info))
{
    installNetCardHooks();
    // The dialog's card list reckons with this height through its own kRowHeight, so the two must
    // change together.
    setFixedSize(680, 120);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(30, 0, 10, 0);
    outer->setSpacing(5);
    // The style sheet set by chgHardWare passes down to this plain QWidget, which draws the
    // coloured border. The labels and the button state border:none to keep it off themselves.
    auto* inner = new QWidget(this);
    inner->setMinimumWidth(620);
    outer->addWidget(inner);
    auto* row = new QHBoxLayout(inner);
    row->setSpacing(10);
    row->setContentsMargins(30, 0, 0, 0);

    auto* text = new QVBoxLayout;
    text->setSpacing(10);
    text->addStretch();

    auto* first = new QHBoxLayout;
    first->setSpacing(20);
    // The icon, the name and the hardware address are fixed at construction; reload_information
    // does not touch them.
    if (cardInfo.iswifi)
        first->addWidget(picture(QStringLiteral("./images/wifi.png"), 40, inner));
    auto* name = cardLabel(cardInfo.name, inner);
    name->setMinimumWidth(300);
    name->setStyleSheet(
        QStringLiteral("QLabel{outline:0px;border:none;font-weight:bold;font-size:30px;color:lightblue;}"));
    first->addWidget(name);
    auto* mac = smallLabel(cardInfo.mac, nullptr, inner);
    mac->setMaximumWidth(150);
    first->addWidget(mac);
    speedLabel = cardLabel(QString(), inner);
    speedLabel->setMinimumWidth(80);
    speedLabel->setAlignment(kRowAlign);
    speedLabel->setStyleSheet(QStringLiteral("QLabel{outline:0px;border:none;font-size:15px;color:lightblue;}"));
    first->addWidget(speedLabel);
    first->addStretch();
    text->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(20);
    second->addWidget(smallLabel(cardInfo.address, "labip", inner));
    second->addWidget(smallLabel(cardInfo.netmask, "labmask", inner));
    second->addWidget(smallLabel(cardInfo.gateway, "labroute", inner));
    second->addStretch();
    text->addLayout(second);

    auto* third = new QHBoxLayout;
    auto* tip = smallLabel(cardInfo.describe, "labtip", inner);
    tip->setMaximumWidth(400);
    // The description is hidden for language index 3. reload_information still sets its text but
    // leaves the visibility as decided here.
    tip->setVisible(gLan != 3);
    third->addWidget(tip);
    third->addStretch();
    auto* priority = smallLabel(priorityMark(cardInfo.ispriority), "labpriority", inner);
    priority->setFixedSize(80, 15);
    third->addWidget(priority);
    text->addLayout(third);
    text->addStretch();

    row->addLayout(text);
    row->setAlignment(text, kRowAlign);
    row->addStretch();
    auto* disabled = picture(QStringLiteral("./images/error.png"), 60, inner);
    disabled->setObjectName(QStringLiteral("labuse"));
    disabled->setVisible(!cardInfo.use);
    row->addWidget(disabled);
    auto* edit = new QPushButton(inner);
    edit->setObjectName(QStringLiteral("editButton"));
    edit->setIcon(QIcon(QStringLiteral("./images/modify.png")));
    edit->setIconSize(QSize(40, 40));
    edit->setFixedSize(60, 60);
    edit->setStyleSheet(QLatin1String(kButtonStyle));
    // Queued, because the slot runs a modal form with its own event loop; the button finishes
    // handling its release first.
    connect(edit, &QPushButton::released, this, &Network_CardItem::slotChgCardInfo, Qt::QueuedConnection);
    row->addWidget(edit);

    // A row without the mark leaves the manager's value alone. If several records carry the mark,
    // the row built last decides.
    if (cardInfo.ispriority)
        NetworkManager::getInstance()->priorityCard = cardInfo.name;
    // The link state is not known yet, so the row starts red until chgHardWare(true) is called.
    chgHardWare(false);
}

void Network_CardItem::chgHardWare(bool up)
{
    setStyleSheet(QLatin1String(up ? kBorderUp : kBorderDown));
    update();
}

void Network_CardItem::updateSpeed(const QString& text)
{
    speedLabel->setText(text);
    update();
}

// Replaces the whole record, including values without a label here, such as the DNS address. The
// new record must belong to the same card, and the six names must match the constructor's, because
// the lookup results are used unchecked.
void Network_CardItem::reload_information(stu_netinfo newinfo)
{
    cardInfo = std::move(newinfo);
    const auto label = [this](const char* name) { return findChild<QLabel*>(QLatin1String(name)); };
    label("labip")->setText(cardInfo.address);
    label("labmask")->setText(cardInfo.netmask);
    label("labroute")->setText(cardInfo.gateway);
    label("labtip")->setText(cardInfo.describe);
    label("labuse")->setVisible(!cardInfo.use);
    label("labpriority")->setText(priorityMark(cardInfo.ispriority));
    update();
}

// Edits a copy of the record in a modal form. A cancelled form leaves the row unchanged; an
// accepted one changes the row in memory at once and asks for the save afterwards.
void Network_CardItem::slotChgCardInfo()
{
    Network_CardItem_SetDia dialog(cardInfo, gpNetDialog);
    // The form is a child of the network dialog, so the position is relative to that dialog. With
    // a dialog of 1280 x 960 and a wired form of 800 x 500 it is (240, 230); the taller wifi form
    // of 800 x 800 lands at (240, 80).
    if (gpNetDialog)
        dialog.move((gpNetDialog->width() - dialog.width()) / 2, (gpNetDialog->height() - dialog.height()) / 2);
    const int result = dialog.exec();
    // The pad's destructor clears gpNumPad; the kit makes a new one when a field needs it.
    delete gpNumPad;
    if (result != QDialog::Accepted)
        return;
    // Answered after the network dialog was closed for its opener: nothing
    // is saved.
    if (auto* net = qobject_cast<NetworkSettingDialog*>(gpNetDialog); net && !net->mayAct())
        return;
    cardInfo = dialog.getNetINfo();
    if (cardInfo.ispriority)
        NetworkManager::getInstance()->priorityCard = cardInfo.name;
    // The delay lets this slot return and the form on its stack go away before the save begins.
    // With the row as context object, nothing is emitted if the row is destroyed in the meantime.
    QTimer::singleShot(100, this, &Network_CardItem::sigUpdateAll);
    if (MApplication::_instance)
        MApplication::_instance->manualStopTscTimeup();
}

// Fills the form from the record. The use, network name and password widgets exist only for a wifi
// card, and getNetINfo allows for their absence.
Network_CardItem_SetDia::Network_CardItem_SetDia(stu_netinfo info, QWidget* parent)
    : CComp_DialogFrame(QStringLiteral("Net_Card Setting"), parent), cardInfo(std::move(info))
{
    installNetCardHooks();
    // One delegate serves all combo boxes of the form and belongs to the form, not to a box.
    mDelegate = new QStyledItemDelegate(this);
    setFixedSize(800, 500);
    auto* cancel = new QPushButton(tr("cancel"), this);
    cancel->setFixedSize(100, 50);
    cancel->setStyleSheet(QLatin1String(kCancelStyle));
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
    addTitleWgt(cancel);

    auto* content = new QVBoxLayout(contentWidget);
    content->setContentsMargins(20, 50, 20, 50);
    content->setSpacing(10);
    const auto newRow = [content]() {
        auto* row = new QHBoxLayout;
        row->setAlignment(kRowAlign);
        content->addLayout(row);
        return row;
    };
    // Makes and names a box but does not place it; the caller adds it to its row. getNetINfo
    // depends on the name.
    const auto combo = [this, content](const char* name, const QStringList& items) {
        auto* box = new QComboBox(contentWidget);
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(300);
        box->addItems(items);
        setStyleCombobox(box, mDelegate, QString());
        return box;
    };
    const auto label = [this](const QString& text) {
        auto* l = new QLabel(text, contentWidget);
        l->setStyleSheet(QStringLiteral("color:white;font-size:22px;"));
        return l;
    };

    if (cardInfo.iswifi) {
        // Asked while the form is still being built, so the form appears only after the list has
        // been returned.
        const QList<QString> found = NetworkManager::getInstance()->getHotPoints(cardInfo.name);

        QHBoxLayout* row = newRow();
        row->addWidget(label(gaLanStr[613][gLan]));
        QComboBox* use = combo("QComboBox_pComUse", {gaLanStr[250][gLan], gaLanStr[251][gLan]});
        // Index 0 means in use and 1 means disabled. getNetINfo reads it back the same way, so the
        // order of the two items matters.
        use->setCurrentIndex(cardInfo.use ? 0 : 1);
        row->addWidget(use);
        row->addStretch();

        row = newRow();
        row->addWidget(label(QStringLiteral("wifi名称:")));
        auto* hotName = new Edit(6, contentWidget, 1);
        hotName->setObjectName(QStringLiteral("Edit_editHotName"));
        hotName->setMaximumWidth(300);
        if (!cardInfo.hotname.isEmpty())
            hotName->setText(cardInfo.hotname);
        row->addWidget(hotName);
        QComboBox* names = combo("QComboBox_pLabHotName", found);
        if (!cardInfo.hotname.isEmpty()) {
            // setCurrentText on a box that cannot be edited selects only an existing item. With A
            // and B found and C stored, C is added as a third item and chosen; otherwise the box
            // would go on showing A.
            if (!found.contains(cardInfo.hotname))
                names->addItem(cardInfo.hotname);
            names->setCurrentText(cardInfo.hotname);
        } else {
            // No choice shown beside the empty field, so that choosing the
            // first name fills it.
            names->setCurrentIndex(-1);
        }
        // Connected after the first selection, so that filling the box does not write to the
        // field. getNetINfo reads the field and not the box, so a name that is not in the list can
        // be typed.
        connect(names, &QComboBox::currentTextChanged, hotName, &QLineEdit::setText);
        row->addWidget(names);
        row->addStretch();

        row = newRow();
        row->addWidget(label(gaLanStr[669][gLan]));
        auto* passwd = new Edit(6, contentWidget, 1);
        passwd->setObjectName(QStringLiteral("Edit_editPasswd"));
        passwd->setMaximumWidth(300);
        // This masks the display only; text() still gives getNetINfo the password as typed.
        passwd->setEchoMode(QLineEdit::Password);
        if (!cardInfo.passwd.isEmpty())
            passwd->setText(cardInfo.passwd);
        row->addWidget(passwd);
        row->addStretch();
        // Replaces the size set above, to make room for the three extra wifi rows.
        setFixedSize(800, 800);
    }

    QHBoxLayout* row = newRow();
    QLabel* mode = label(gaLanStr[610][gLan]);
    mode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(mode);
    QComboBox* tool = combo("QComboBox_pComTool", {gaLanStr[608][gLan], gaLanStr[609][gLan]});
    // Index 1 stands for DHCP, here and in getNetINfo.
    tool->setCurrentIndex(cardInfo.isdhcp ? 1 : 0);
    row->addWidget(tool);
    auto* metric = new QCheckBox(QStringLiteral("优先"), contentWidget);
    metric->setObjectName(QStringLiteral("RouteMetric"));
    metric->setChecked(cardInfo.ispriority);
    row->addWidget(metric);
    row->addStretch();

    // The values are references into cardInfo, used only within this constructor. The names must
    // match the table in getNetINfo.
    const struct
    {
        const char* name;
        QString title;
        const QString& value;
    } fields[] = {
        {"IPAddressEdite_IP", QStringLiteral("IP :"), cardInfo.address},
        {"IPAddressEdite_Mask", gaLanStr[330][gLan], cardInfo.netmask},
        {"IPAddressEdite_Route", gaLanStr[611][gLan], cardInfo.gateway},
        {"IPAddressEdite_DNS", gaLanStr[612][gLan], cardInfo.dns},
    };
    for (const auto& f : fields) {
        auto* ip = new EditIP(f.title, 1, contentWidget);
        ip->setObjectName(QLatin1String(f.name));
        ip->setFixedWidth(550);
        ip->setAddress(f.value);
        newRow()->addWidget(ip);
    }

    // No window type is among these flags, so a form with a parent is laid inside it instead of
    // becoming a window of its own.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    setDefaultWgt(this, QStringLiteral("QDialog{background-color:rgb(110,110,110);border: 1px solid #BDBDBD;}"));
}

// Writes the widgets' values over the form's copy and returns that copy. Values without a widget,
// such as the card's name, pass through unchanged, and for a wired card so do the use flag,
// network name and password. The contents are not checked here.
stu_netinfo Network_CardItem_SetDia::getNetINfo()
{
    if (auto* tool = findChild<QComboBox*>(QStringLiteral("QComboBox_pComTool")))
        cardInfo.isdhcp = tool->currentIndex() == 1;
    const struct
    {
        const char* name;
        QString* field;
    } fields[] = {
        {"IPAddressEdite_IP", &cardInfo.address},
        {"IPAddressEdite_Mask", &cardInfo.netmask},
        {"IPAddressEdite_Route", &cardInfo.gateway},
        {"IPAddressEdite_DNS", &cardInfo.dns},
    };
    // The addresses are taken in DHCP mode too, so switching the mode does not drop them from the
    // record.
    for (const auto& f : fields)
        if (auto* ip = findChild<EditIP*>(QLatin1String(f.name)))
            *f.field = ip->getAddress();
    if (auto* use = findChild<QComboBox*>(QStringLiteral("QComboBox_pComUse")))
        cardInfo.use = use->currentIndex() == 0;
    if (auto* hotName = findChild<Edit*>(QStringLiteral("Edit_editHotName")))
        cardInfo.hotname = hotName->text();
    if (auto* passwd = findChild<Edit*>(QStringLiteral("Edit_editPasswd")))
        cardInfo.passwd = passwd->text();
    if (auto* metric = findChild<QCheckBox*>(QStringLiteral("RouteMetric")))
        cardInfo.ispriority = metric->isChecked();
    return cardInfo;
}
