#pragma once
// The answer of the record route: the operation-log rows of a time window,
// read day by day from the day files, written as the one-piece JSON reply
// {"code":0,"msg":"OK","result":{"record":[[time, operator, remarks, type],
// ...]}} would carry them, a batch of rows at a time. The answer of a busy
// year is far larger than memory may hold, so it goes to a device (a file
// beside) and never whole into memory.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <atomic>

class QIODevice;

struct RecordWindow
{
    QDateTime start;
    QDateTime end;
    QString type; // null: every record type
    QString oper; // null: every operator
    QDate today;  // read from RECORD.db, the other days from RECORD/<date>.db
};

// Writes the whole reply body for the window to out: days in ascending
// date, rows in table order. A day file that does not open or whose query
// fails is logged and left out, as a day without a file. False when out did
// not take every byte or stop was raised (checked between batches).
bool writeRecordReply(const RecordWindow& window, QIODevice& out, const std::atomic<bool>* stop = nullptr);
