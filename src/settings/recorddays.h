#pragma once
// The days of the operation log as the records page offers them, and the
// table model of one day. Today's rows are in the main window's open log
// ("dbRecord"); each earlier day is "<day dir>/<yyyy-MM-dd>.db" with the
// same table RECORD, possibly without the later columns "recordtype" and
// "accountName", which are added when the day is opened.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

class QObject;
class QSqlTableModel;

namespace RecordDays {

// `today` first, then the entries "*.db" of dayDir (sorted by name) from the
// last to the first with ".db" taken out: with day names the newest day
// comes first. A file named after today is listed again as an older day.
QStringList list(const QString& today, const QString& dayDir);

// Points `db` (a "QSQLITE" connection) at the file of `day` in dayDir,
// opens it and upgrades its table. False, with `db` closed, when the file
// does not exist (it is never created here) or cannot be opened.
bool openDay(QSqlDatabase& db, const QString& dayDir, const QString& day);

// A read-only model of the table RECORD of `db`, newest time first, with
// the page's column headers; empty when the table is missing.
std::unique_ptr<QSqlTableModel> model(const QSqlDatabase& db, QObject* parent = nullptr);

} // namespace RecordDays
