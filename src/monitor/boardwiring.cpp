/*
 * Turns a parameter set into a small record of IO port and output wiring, compares such records
 * and keeps one in an ini file. BoardWiring::of derives the record, keysOf gives its ini form, and
 * readBoardWiring returns it only when the range checks pass, else an unknown wiring.
 * storeKeepingWiring uses these around a save: it marks the file, runs the store, then writes the
 * wiring that holds, which removes the mark.
 */
#include "monitor/boardwiring.h"

#include <QJsonObject>
#include <QSettings>
#include <QVariantList>
#include <QtDebug>
#include <algorithm>
#include <iterator>

#include "core/inifile.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "cycle/cyclerules.h"
#include "monitor/cycleconfig.h"

namespace {

constexpr int kMaxPort = 100; // the parameters' own range of isCom

QVariantList listOf(const int* values, int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list << values[i];
    return list;
}

// `count` integers from low to high of the key; false when the key is
// missing or any value is not one of them.
bool readList(const QSettings& file, const char* key, int* out, int count, int low, int high)
{
    const QVariant value = file.value(QLatin1String(key));
    if (!value.isValid())
        return false;
    const QVariantList list = value.toList();
    if (list.size() != count)
        return false;
    // Values go straight into out, so a bad one leaves the array partly filled; readBoardWiring
    // drops the whole record then.
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = list.at(i).toInt(&ok);
        if (!ok || out[i] < low || out[i] > high)
            return false;
    }
    return true;
}

bool readInt(const QSettings& file, const char* key, int* out, int low, int high)
{
    bool ok = false;
    const QVariant value = file.value(QLatin1String(key));
    *out = value.toInt(&ok);
    return value.isValid() && ok && *out >= low && *out <= high;
}

QVariantMap keysOf(const BoardWiring& w)
{
    return {{QStringLiteral("port"), w.port},
            {QStringLiteral("polarity"), listOf(w.polarity, 9)},
            {QStringLiteral("mirrorOn3"), w.mirrorOn3},
            {QStringLiteral("shieldAlarm"), w.shieldAlarm},
            {QStringLiteral("alarmOutputs"), listOf(w.alarmOutputs, 8)},
            {QStringLiteral("stepOutputs"), w.stepOutputs}};
}

} // namespace

// storeKeepingWiring skips the mark when two records are equal, so a field left out here could
// change in PARAM.db without the file following.
bool BoardWiring::operator==(const BoardWiring& o) const
{
    return port == o.port && std::equal(std::begin(polarity), std::end(polarity), std::begin(o.polarity)) &&
           mirrorOn3 == o.mirrorOn3 && shieldAlarm == o.shieldAlarm &&
           std::equal(std::begin(alarmOutputs), std::end(alarmOutputs), std::begin(o.alarmOutputs)) &&
           stepOutputs == o.stepOutputs;
}

BoardWiring BoardWiring::of(const WizardPara& p, int dnum)
{
    BoardWiring w;
    w.port = p.isCom;
    // A nonzero trigOut becomes 1, so that it passes the 0 to 1 check on reading and compares
    // equal to the stored value.
    for (int n = 0; n < 9; ++n)
        w.polarity[n] = p.trigOut[n] ? 1 : 0;
    w.mirrorOn3 = p.isUseBackOut;
    w.shieldAlarm = p.isShieldAlarm ? 1 : 0;
    const Cycle::Settings settings = cycleSettingsOf(p, dnum, 1);
    for (int d = 0; d < 8; ++d)
        w.alarmOutputs[d] = Cycle::CycleRules::alarmOutputs(settings, d, dnum);
    // Outside sysFun 3 the field keeps its 0, so records of the other modes do not differ by it.
    if (settings.sysFun == 3)
        w.stepOutputs = Cycle::CycleRules::stepOutputs(settings, dnum);
    return w;
}

BoardWiring BoardWiring::ofStored(const WizardPara& p)
{
    // The set goes through JSON and back, so the wiring comes from the loaded copy and the
    // loader's own detection count, not from p as it stands in memory.
    QJsonObject document;
    p.GetParamstoJson(document);
    int dnum = 0;
    const std::unique_ptr<WizardPara> loaded = ParameterManager::asLoaded(document, &dnum);
    return of(*loaded, dnum);
}

std::unique_ptr<WizardPara> BoardWiring::asParameters() const
{
    std::unique_ptr<WizardPara> p = ParameterManager::asLoaded(QJsonObject(), nullptr);
    p->isCom = port;
    std::copy(std::begin(polarity), std::end(polarity), p->trigOut);
    p->isUseBackOut = mirrorOn3;
    p->isShieldAlarm = shieldAlarm;
    return p;
}

QString boardWiringPath(const QString& root)
{
    return root + QStringLiteral("/cnt_net/workspace/boardwiring.ini");
}

BoardWiring readBoardWiring(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    BoardWiring w;
    // QSettings reports no error for a missing file, which fails at the port key instead. The mere
    // presence of unsettled rejects a file, whatever its value. 0x1FF allows bits 0 to 8.
    const bool whole = file.status() == QSettings::NoError && !file.contains(QStringLiteral("unsettled")) &&
                       readInt(file, "port", &w.port, 0, kMaxPort) && readList(file, "polarity", w.polarity, 9, 0, 1) &&
                       readInt(file, "mirrorOn3", &w.mirrorOn3, 0, 9) &&
                       readInt(file, "shieldAlarm", &w.shieldAlarm, 0, 1) &&
                       readList(file, "alarmOutputs", w.alarmOutputs, 8, 0, 0x1FF);
    // Written by every version that knows the steps; a file from before
    // them names none (its start holds no step's output).
    if (whole && file.contains(QStringLiteral("stepOutputs")) &&
        !readInt(file, "stepOutputs", &w.stepOutputs, 0, 0x1FF))
        return BoardWiring();
    return whole ? w : BoardWiring();
}

bool writeBoardWiring(const QString& path, const BoardWiring& wiring, QString* error)
{
    return writeIniWhole(path, keysOf(wiring), error);
}

bool storeKeepingWiring(const QString& path, const BoardWiring& next, const std::function<bool()>& store,
                        QString* error)
{
    const BoardWiring before = readBoardWiring(path);
    // An unsettled file reads as unknown and so differs from a known next, which makes a later
    // save try to settle it again.
    if (before == next)
        return store();
    // With port 1 in the file and 2 in next, the file now holds port=1 and unsettled=1. A
    // successful store then leads to port=2, a failed one back to port=1, both without the mark.
    // If nothing was known before, only the mark is written.
    QVariantMap unsettled = before.known() ? keysOf(before) : QVariantMap();
    unsettled.insert(QStringLiteral("unsettled"), 1);
    QString why;
    if (!writeIniWhole(path, unsettled, &why)) {
        qWarning("parameters not stored: %s cannot be written: %s", qPrintable(path), qPrintable(why));
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    }
    const bool stored = store();
    const BoardWiring now = stored ? next : before;
    if (!now.known() || !writeBoardWiring(path, now, &why))
        qWarning("%s left unsettled (%s): a start that cannot read PARAM.db sends the IO board nothing until it can",
                 qPrintable(path), now.known() ? qPrintable(why) : "no wiring known before");
    return stored;
}
