/*
 * Loads the page images in the constructor and draws the one that gHelpC selects. The buttons only
 * change that index and ask for a repaint. Since the index is a global, the viewer reopens where
 * it was left, and currentPage() brings it into range before each use.
 */
#include "settings/helpwidget.h"

#include <QDir>
#include <QPainter>
#include <algorithm>

#include "core/main.h"
#include "monitor/pagehooks.h"
#include "widgets/indexbutton.h"

HelpWidget::HelpWidget(QWidget* parent) : QWidget(parent)
{
    setGeometry(0, 0, gShowW, gShowH);
    struct Button
    {
        int text;
        int x;
        void (HelpWidget::*slot)();
    };
    const Button buttons[] = {{146, 1300, &HelpWidget::SlotAlarm},
                              {339, 1455, &HelpWidget::SlotLast},
                              {340, 1610, &HelpWidget::SlotNext},
                              {58, 1765, &HelpWidget::SlotReturn}};
    for (const Button& b : buttons) {
        auto* button = new ColorButton(gaLanStr[b.text][gLan], this);
        button->setGeometry(b.x, 5, 150, 60);
        connect(button, &QPushButton::clicked, this, b.slot);
    }
    const QString folder = pageFolder(gLan);
    for (const QString& file : pageFiles(folder)) {
        // An image that fails to load is left out, and the pages after it move up by one.
        QPixmap page(folder + file);
        if (!page.isNull())
            mPages.push_back(page);
    }
}

QString HelpWidget::pageFolder(int language)
{
    return language == 0 ? QStringLiteral("./help/") : QStringLiteral("./help-en/");
}

QStringList HelpWidget::pageFiles(const QString& folder)
{
    // The order is that of the names as text: "10.png" comes before "2.png", so page numbers in
    // file names need leading zeros.
    QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files | QDir::Readable, QDir::Name);
    if (files.size() > kMaxPages)
        files.erase(files.begin() + kMaxPages, files.end());
    return files;
}

int HelpWidget::currentPage() const
{
    return mPages.isEmpty() ? 0 : std::clamp(gHelpC, 0, int(mPages.size()) - 1);
}

void HelpWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!mPages.isEmpty())
        p.drawPixmap(0, 0, mPages[currentPage()]);
    // Painted after the page, so the strip covers its top right corner and gives the four buttons,
    // x 1300 to 1915, a plain ground.
    p.fillRect(QRect(1290, 0, 630, 70), Qt::gray);
}

void HelpWidget::SlotNext()
{
    if (mPages.isEmpty())
        return;
    // Wraps at the end: with 10 pages, index 9 goes to 0.
    gHelpC = (currentPage() + 1) % mPages.size();
    update();
}

void HelpWidget::SlotLast()
{
    if (mPages.isEmpty())
        return;
    // Stepping back from page 0 gives -1, which wraps to the last page.
    gHelpC = currentPage() - 1;
    if (gHelpC < 0)
        gHelpC = mPages.size() - 1;
    update();
}

void HelpWidget::SlotAlarm()
{
    if (mPages.isEmpty())
        return;
    // The index counts from 0, so this is the seventh page; a shorter set shows its last page, for
    // example index 3 of 4 pages.
    gHelpC = std::min(int(kAlarmPage), int(mPages.size()) - 1);
    update();
}

void HelpWidget::SlotReturn()
{
    hide();
}
