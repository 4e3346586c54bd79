#include "core/paramdefaults.h"

#include <QFileInfo>
#include <QSettings>

namespace ParamDefaults {

QString fileName()
{
    return QStringLiteral("defaults.ini");
}

QString lockPassword()
{
    static const char* const kBuiltIn = "5917";
    if (!QFileInfo::exists(fileName()))
        return QString::fromLatin1(kBuiltIn);
    QSettings ini(fileName(), QSettings::IniFormat);
    const QString value = ini.value(QStringLiteral("param/lockPassword")).toString();
    return value.isEmpty() ? QString::fromLatin1(kBuiltIn) : value;
}

} // namespace ParamDefaults
