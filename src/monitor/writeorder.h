#pragma once
// The order in which this program wrote the files of a folder, kept beside
// them in ".writeorder" (one file name a line, oldest first), so that the
// oldest file is the one written first whatever the clock did: after the
// clock is set back, modification times (and times in names) say that the
// newest files are the oldest. Used where a folder is kept to a number of
// files (the failure images) and where a new file replaces the oldest (the
// editor's templates).

#include <QDir>
#include <QFileInfoList>
#include <QString>
#include <QStringList>

namespace WriteOrder {

// The entries of `folder` that match `patterns` (of the kinds `filters`
// names), the one written first first: those the order file does not name
// (written before it was kept, or by others) by modification time, oldest
// first; then the named ones in the order they were written.
QFileInfoList oldestFirst(const QString& folder, const QStringList& patterns, QDir::Filters filters = QDir::Files);

// Notes that `name` (a file name in `folder`) was just written: one line
// appended. False, with a warning, when the order file cannot take it (the
// file then counts as written before the others).
bool noteWritten(const QString& folder, const QString& name);

// Rewrites the order file with the names of `kept` (the entries still
// there, oldest first) once it holds many lines for files that are gone;
// written beside and swapped in, the old file kept on a failure.
void compact(const QString& folder, const QFileInfoList& kept);

} // namespace WriteOrder
