#include "core/maininit.h"

#include <QPixmap>
#include <QString>

#include "core/main.h"
#include "core/textstable.h"

QPixmap* gpPixmapLogo = nullptr;
QPixmap* gpPixmapBG = nullptr;
QPixmap* gpPixmapTitle = nullptr;
QPixmap* gpPixmapLine = nullptr;
QPixmap* gpPixmapEdit = nullptr;
QPixmap* gpPixmapSlideru = nullptr;
QPixmap* gpPixmapSliderd = nullptr;
QPixmap* gpPixmapSlidert = nullptr;
QPixmap* gpPixmapButton[2] = {};
QPixmap* gpPixmapOUT[2] = {};
QPixmap* gpPixmapMove[7] = {};

void main_init()
{
    // Texts: id by id in rising order, columns 0..3 within an id (the
    // generated table is in id order).
    for (int i = 0; i < kUiTextCount; ++i) {
        const UiTextRow& row = kUiTexts[i];
        for (int lan = 0; lan < 4; ++lan)
            gaLanStr[row.id][lan] = QString::fromUtf8(row.text[lan]);
    }

    // Pictures, relative to the working directory (the installation).
    gpPixmapLogo = new QPixmap(QStringLiteral("./images/logo.bmp"));
    gpPixmapBG = new QPixmap(QStringLiteral("./images/background.png"));
    gpPixmapTitle = new QPixmap(QStringLiteral("./images/title.png"));
    gpPixmapLine = new QPixmap(QStringLiteral("./images/line.png"));
    gpPixmapEdit = new QPixmap(QStringLiteral("./images/edit.png"));
    gpPixmapSlideru = new QPixmap(QStringLiteral("./images/slideru.png"));
    gpPixmapSliderd = new QPixmap(QStringLiteral("./images/sliderd.png"));
    gpPixmapSlidert = new QPixmap(QStringLiteral("./images/slidert.png"));
    gpPixmapButton[0] = new QPixmap(QStringLiteral("./images/buttonu.png"));
    gpPixmapButton[1] = new QPixmap(QStringLiteral("./images/buttond.png"));
    gpPixmapOUT[0] = new QPixmap(QStringLiteral("./images/OUT1.png"));
    gpPixmapOUT[1] = new QPixmap(QStringLiteral("./images/OUT0.png"));
    static const char* const kMove[7] = {"Origin", "MoveUp", "MoveDown", "MoveLeft",
                                         "MoveRight", "EnlargeScale", "ReductionScale"};
    for (int i = 0; i < 7; ++i)
        gpPixmapMove[i] = new QPixmap(QStringLiteral("./images/%1.png").arg(QLatin1String(kMove[i])));
}
