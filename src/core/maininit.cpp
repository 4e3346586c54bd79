#include "core/maininit.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QString>
#include <QTranslator>
#include <memory>
#include <vector>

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

namespace {

// The pictures the pointers above show; a new main_init replaces them.
std::vector<std::unique_ptr<QPixmap>>& pictures()
{
    static std::vector<std::unique_ptr<QPixmap>> all;
    return all;
}

QPixmap* load(const QString& path)
{
    pictures().push_back(std::make_unique<QPixmap>(path));
    return pictures().back().get();
}

// The English translator, made at its first use and kept to the end of
// the program (the application may hold it that long).
QTranslator* english()
{
    static const std::unique_ptr<QTranslator> translator = std::make_unique<QTranslator>();
    return translator.get();
}

bool englishInstalled = false;

} // namespace

void useLanguage(int language)
{
    gLan = language;
    const bool wanted = language == 1;
    if (wanted == englishInstalled)
        return;
    if (!wanted) {
        QCoreApplication::removeTranslator(english());
        englishInstalled = false;
        return;
    }
    const QString file = QStringLiteral("./Translator/trans_en_US.qm");
    if (!QFile::exists(file))
        return;
    // Read each time it is installed: the installation's file as it is now.
    if (english()->load(file) && QCoreApplication::installTranslator(english()))
        englishInstalled = true;
}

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
    pictures().clear();
    gpPixmapLogo = load(QStringLiteral("./images/logo.bmp"));
    gpPixmapBG = load(QStringLiteral("./images/background.png"));
    gpPixmapTitle = load(QStringLiteral("./images/title.png"));
    gpPixmapLine = load(QStringLiteral("./images/line.png"));
    gpPixmapEdit = load(QStringLiteral("./images/edit.png"));
    gpPixmapSlideru = load(QStringLiteral("./images/slideru.png"));
    gpPixmapSliderd = load(QStringLiteral("./images/sliderd.png"));
    gpPixmapSlidert = load(QStringLiteral("./images/slidert.png"));
    gpPixmapButton[0] = load(QStringLiteral("./images/buttonu.png"));
    gpPixmapButton[1] = load(QStringLiteral("./images/buttond.png"));
    gpPixmapOUT[0] = load(QStringLiteral("./images/OUT1.png"));
    gpPixmapOUT[1] = load(QStringLiteral("./images/OUT0.png"));
    static const char* const kMove[7] = {"Origin",    "MoveUp",       "MoveDown",      "MoveLeft",
                                         "MoveRight", "EnlargeScale", "ReductionScale"};
    for (int i = 0; i < 7; ++i)
        gpPixmapMove[i] = load(QStringLiteral("./images/%1.png").arg(QLatin1String(kMove[i])));
}
