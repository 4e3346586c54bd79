/*
 * Reads default passwords from an ini file in the installation folder, or in the working directory
 * when no folder is given. The file is opened anew at each call, so an edit counts from the next
 * one.
 */
#include "core/paramdefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace ParamDefaults {

QString fileName()
{
    return QStringLiteral("defaults.ini");
}

QString lockPassword(const QString& installDir)
{
    static const char* const kBuiltIn = "5917";
    const QString file = installDir.isEmpty() ? fileName() : QDir(installDir).filePath(fileName());
    if (!QFileInfo::exists(file))
        return QString::fromLatin1(kBuiltIn);
    QSettings ini(file, QSettings::IniFormat);
    const QString value = ini.value(QStringLiteral("param/lockPassword")).toString();
    // An empty or missing entry counts as not set and gives the built-in value.
    return value.isEmpty() ? QString::fromLatin1(kBuiltIn) : value;
}

QString builtInAccountPassword(const QString& account, const QString& installDir)
{
    static const QStringList kBuiltIns = {QStringLiteral("operator"), QStringLiteral("admin"), QStringLiteral("root"),
                                          QStringLiteral("fac")};
    // Other names end here, before the file is touched. Unlike lockPassword(), nothing built in
    // steps in: an empty result also means a missing file or entry.
    if (!kBuiltIns.contains(account))
        return QString();
    const QString file = installDir.isEmpty() ? fileName() : QDir(installDir).filePath(fileName());
    if (!QFileInfo::exists(file))
        return QString();
    QSettings ini(file, QSettings::IniFormat);
    return ini.value(QStringLiteral("accounts/%1Password").arg(account)).toString();
}

} // namespace ParamDefaults
