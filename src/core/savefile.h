#pragma once
// Committing a QSaveFile only when every byte reached the disk. QSaveFile
// swaps the new file in even when the disk took its last write only in
// part (a full disk, a file size limit: the write is cut short and no
// error is set), so a "whole" file could be a cut one; the bytes still
// buffered are pushed out first here, and a failure there is a failure.

#include <QSaveFile>
#include <QString>

// Flushes `file`, then commits it. On any failure the new file is dropped,
// the file it was to replace is left as it was, `error` (when given) says
// why, and the result is false.
bool commitWhole(QSaveFile& file, QString* error = nullptr);
