/*
 * Reads a text file once, in the constructor, and lays its rows out as pairs of labels with a
 * confirm button below. Later changes to the file do not reach the labels; only the row named
 * "Count" is refreshed, with the current camera number at each show. Confirming hides the list and
 * brings up the settings panel.
 */
#include "settings/hardwareconfigurationwidget.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTextStream>

#include "core/main.h"
#include "core/maininit.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "widgets/indexbutton.h"

HardwareConfigurationWidget::HardwareConfigurationWidget(MoJuWizard* parent) : QWidget(parent)
{
    // Centres the 1500 x 800 panel: a screen 1920 wide gives x = 960 - 750 = 210.
    setGeometry(gShowW / 2 - 750, gShowH / 2 - 400, 1500, 800);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(30);
    setFont(font);
    auto* grid = new QGridLayout(this);
    QList<QPair<QString, QString>> rows;
    loadConfiguration(rows);
    int r = 0;
    for (const auto& row : rows) {
        auto* key = new QLabel(row.first, this);
        auto* value = new QLabel(row.second, this);
        // A row without a value is coloured cyan, which sets it apart from the yellow key and
        // value rows like a heading.
        const QString colour = row.second.isEmpty() ? QStringLiteral("cyan") : QStringLiteral("yellow");
        key->setStyleSheet(QStringLiteral("color:") + colour);
        value->setStyleSheet(QStringLiteral("color:") + colour);
        // Remembers the label for showEvent(). If several rows are named "Count", the last one is
        // kept.
        if (row.first == QLatin1String("Count"))
            mCount = value;
        grid->addWidget(key, r, 0);
        grid->addWidget(value, r, 1);
        ++r;
    }
    mConfirm = new ColorButton(gaLanStr[121][gLan], this, 3);
    grid->addWidget(mConfirm, r, 0, 1, 2);
    connect(mConfirm, &QPushButton::clicked, this, &HardwareConfigurationWidget::slotConfirm);
}

// Appends to the list it is given; when the file cannot be opened the list stays as it was and no
// error is reported.
void HardwareConfigurationWidget::loadConfiguration(QList<QPair<QString, QString>>& rows)
{
    QFile file(QStringLiteral("conf.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        // value() yields an empty string for a field that is not there, so a line without a tab
        // becomes a key with no value. Fields after the second are dropped. "Frame_rate", a tab
        // and "25" give "Frame rate" and "25".
        const QStringList fields = line.split(QLatin1Char('\t'));
        QString key = fields.value(0);
        QString value = fields.value(1);
        rows.append(
            {key.replace(QLatin1Char('_'), QLatin1Char(' ')), value.replace(QLatin1Char('_'), QLatin1Char(' '))});
    }
}

void HardwareConfigurationWidget::loadConfiguration(QMap<QString, QString>& rows)
{
    QList<QPair<QString, QString>> list;
    loadConfiguration(list);
    // insert() replaces an existing entry, so of several rows with the same key the last one
    // stays, and the map orders by key instead of by file position.
    for (const auto& row : list)
        rows.insert(row.first, row.second);
}

void HardwareConfigurationWidget::slotConfirm()
{
    hide();
    if (gpPageHooks && gpPageHooks->settingsPanel())
        gpPageHooks->settingsPanel()->show();
}

void HardwareConfigurationWidget::showEvent(QShowEvent* event)
{
    // Null when the file had no "Count" row or could not be read.
    if (mCount)
        mCount->setText(QString::number(numCamera));
    QWidget::showEvent(event);
}

void HardwareConfigurationWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (gpPixmapBG)
        p.drawPixmap(rect(), *gpPixmapBG);
}
