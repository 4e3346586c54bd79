#pragma once
// Files of one "[General]" section that QSettings (IniFormat) reads, written
// whole. QSettings swaps its new file in as QSaveFile does, so on a full
// disk it swaps in a file cut short and reports no error; such files are
// written through writeWhole instead, in the very text QSettings writes for
// the same keys, and read through QSettings as before.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The file QSettings writes for these keys (letters, digits, "_", "-" and
// "."), in their order: text, numbers and booleans as their text (a leading
// "@" doubled), a list of other than one value as "a, b", anything else (a
// map, one value in a list) as "@Variant(...)", each escaped and quoted as
// QSettings does. QSettings reads every value back as it was set.
QByteArray iniText(const QVariantMap& keys);

// Writes iniText(keys) to `path` through writeWhole: on any failure the old
// file is kept whole, `error` (when given) says why and the result is false.
bool writeIniWhole(const QString& path, const QVariantMap& keys, QString* error = nullptr);
