/*
 * Keeps the network service's settings in a JSON file, found relative to the working directory.
 * load() copies known keys into the fields; save() reads the file again and lays the fields over
 * it, so keys it does not know survive.
 */
#include "net/serviceconfig.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/savefile.h"

namespace {

// On failure *out is left untouched. Valid JSON that is not an object gives an empty object and
// true.
bool readObject(QJsonObject* out)
{
    QFile f(NetServiceConfig::path());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    *out = doc.object();
    return true;
}

} // namespace

QString NetServiceConfig::path()
{
    return QStringLiteral("cnt_net/config.json");
}

bool NetServiceConfig::load()
{
    QJsonObject o;
    if (!readObject(&o))
        return false;
    // A key that is missing or of another type leaves its field as it was: a 1 for
    // device_workvideo is no bool and is ignored.
    const auto text = [&o](const char* key, QString& field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString())
            field = v.toString();
    };
    const auto flag = [&o](const char* key, bool& field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isBool())
            field = v.toBool();
    };
    text("devicename", devicename);
    text("serveraddr", serveraddr);
    flag("device_workapifunc", device_workapifunc);
    flag("device_worknetfunc", device_worknetfunc);
    flag("device_workvideo", device_workvideo);
    return true;
}

bool NetServiceConfig::save(QString* why) const
{
    QJsonObject o;
    // Without a readable file o stays empty and the new file is built from the fields alone.
    readObject(&o);
    o.insert(QStringLiteral("device_workapifunc"), device_workapifunc);
    o.insert(QStringLiteral("device_worknetfunc"), device_worknetfunc);
    o.insert(QStringLiteral("device_workvideo"), device_workvideo);
    o.insert(QStringLiteral("devicename"), devicename);
    o.insert(QStringLiteral("serveraddr"), serveraddr);
    o.insert(QStringLiteral("serverport"), serverport);
    // This key and workspace are written only when absent, so a value in the file wins over the
    // field.
    if (!o.contains(QStringLiteral("videoapp_dir")))
        o.insert(QStringLiteral("videoapp_dir"), videoapp_dir);
    if (!o.contains(QStringLiteral("workspace")))
        o.insert(QStringLiteral("workspace"), workspace);

    QString error;
    if (!writeWhole(path(), QJsonDocument(o).toJson(QJsonDocument::Indented), &error)) {
        qWarning().noquote() << "cannot write" << path() << error;
        if (why)
            *why = error;
        return false;
    }
    return true;
}
