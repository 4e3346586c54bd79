/*
 * Enters the screens' font name in Qt's substitution table before the application's default font
 * is built from that name.
 */
#include "core/uifont.h"

#include <QFont>
#include <QGuiApplication>
#include <QString>

const char* const kUiFontName = "wqy-microhei";
const char* const kUiFontFamily = "WenQuanYi Micro Hei";

void mapUiFontName()
{
    QFont::insertSubstitution(QLatin1String(kUiFontName), QLatin1String(kUiFontFamily));
}

void useUiFont()
{
    mapUiFontName();
    QGuiApplication::setFont(QFont(QLatin1String(kUiFontName)));
}
