#include "monitor/standingstate.h"

#include <QSettings>

#include "core/inifile.h"

QString standingStatePath(const QString& root)
{
    return root + QStringLiteral("/cnt_net/workspace/alarmstate.ini");
}

bool writeStandingState(const QString& path, const StandingState& state, QString* error)
{
    return writeIniWhole(path,
                         {{QStringLiteral("productOKCount"), state.productOKCount},
                          {QStringLiteral("productAlarm"), state.productAlarm},
                          {QStringLiteral("ngDetect"), state.ngDetect},
                          {QStringLiteral("ngCameras"), state.ngCameras},
                          {QStringLiteral("leftSide"), state.leftSide}},
                         error);
}

StandingState readStandingState(const QString& path)
{
    StandingState s;
    const QSettings file(path, QSettings::IniFormat);
    auto value = [&file](const char* key, int fallback, int low, int high) {
        bool ok = false;
        const int v = file.value(QLatin1String(key), fallback).toInt(&ok);
        return ok && v >= low && v <= high ? v : fallback;
    };
    s.productOKCount = value("productOKCount", 0, 0, 100000000);
    s.productAlarm = value("productAlarm", 0, 0, 1);
    s.ngDetect = value("ngDetect", -1, -1, 7);
    s.ngCameras = value("ngCameras", 0, 0, 0xFF);
    s.leftSide = value("leftSide", 1, 0, 1);
    return s;
}
