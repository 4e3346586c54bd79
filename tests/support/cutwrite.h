#pragma once
// A write transaction on an SQLite file cut off by a kill (a power loss),
// as it leaves the file and its journal beside it: the transaction runs in
// a forked process (killpoint.h) on a connection of its own and is ended by
// SIGKILL at the chosen point.

#include <QSqlQuery>
#include <QString>
#include <functional>

enum class CutAt
{
    BeforeCommit, // a small page cache has spilled the changes into the file: half changed, its journal hot
    InCommit,     // while the commit writes the file (it may grow 64 KiB, no more), its journal whole
    AfterCommit,  // committed, nothing left to roll back
};

// Runs `write` (its statements on `query`; false: it failed) in one
// transaction on `file` and kills the process at `at`. For BeforeCommit the
// changes must outgrow a cache of 10 pages, for InCommit they must grow the
// file by more than 64 KiB. True when the process was killed there.
bool cutWrite(const QString& file, CutAt at, const std::function<bool(QSqlQuery& query)>& write);
