#pragma once
// Swapping a file in only when every byte reached the disk. QSaveFile
// swaps the new file in even when the disk took a write only in part (a
// full disk, a file size limit: the write is cut short and no error is
// set), so a "whole" file could be a cut one. A write cut short shows only
// in the count it returns (a large write, which goes to the disk at once)
// or when the bytes still buffered are pushed out (a small one).

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// Flushes `file`, then commits it. On any failure the new file is dropped,
// the file it was to replace is left as it was, `error` (when given) says
// why, and the result is false. Every write into `file` must have been
// checked for its count: a write cut short at its end sets no error.
bool commitWhole(QSaveFile& file, QString* error = nullptr);

// Writes `bytes` beside `path` (with `permissions`, when given) and swaps
// them in only when the disk took every one; otherwise as commitWhole.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                QFileDevice::Permissions permissions = {});

// One file of a set that writeAllWhole changes together.
struct WholeFile
{
    QString path;
    QByteArray bytes;
    QFileDevice::Permissions permissions = {};
};

// Writes every file beside its place and swaps them in only once all are
// whole there; when any could not be written none is swapped in, `failed`
// (when given) names it and `error` says why.
bool writeAllWhole(const QList<WholeFile>& files, QString* failed = nullptr, QString* error = nullptr);

// Removes what a killed write left beside a file swapped in whole: the new
// file "<name>.XXXXXX" (six letters, as QSaveFile and QSettings name it
// where the file system cannot hold it unnamed) beside a file that
// `swapped` names. Each entry is a path under `root` of the files one of our
// writers swaps in, where "*" and "?" stand for part of one name
// ("cnt_net/config.json", "cammer*/template*.bmp"); nothing outside the
// folders and names listed goes, however it is named. Called once at start,
// while nothing else writes; returns how many were removed.
int removeSwapLeftovers(const QString& root, const QStringList& swapped);
