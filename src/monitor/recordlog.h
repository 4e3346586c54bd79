#pragma once
// The operation log on disk, in the working directory (the installation):
// "RECORD.db" holds the rows of one day (table RECORD), "time.txt" names
// that day ("yyyy-MM-dd", no line end), "./RECORD/<day>.db" keeps each past
// day, and "RECORDNULL.db" is the empty template a new day starts from.
// GUI thread only; the main window owns one (connection "dbRecord").

#include <QSqlDatabase>
#include <QString>

class RecordLog
{
public:
    struct Row
    {
        QString time;    // "hh.mm.ss"
        QString role;    // type name of the account logged in
        QString remarks; // the record text
        QString type;    // "info", "operate", "run" or "set"
        QString account; // name of the account logged in
    };

    static const QString kFile;     // "RECORD.db"
    static const QString kTemplate; // "RECORDNULL.db"
    static const QString kDayDir;   // "RECORD"
    static const QString kDateFile; // "time.txt"

    explicit RecordLog(const QString& connection = QStringLiteral("dbRecord"));
    // Closes the connection and removes it from the process.
    ~RecordLog();
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;

    // Opens the existing RECORD.db (a missing file is never created here)
    // and adds the columns "recordtype" and "accountName" when the table
    // lacks them. True when open; an open connection is kept as it is.
    bool open();
    void close();
    bool isOpen() const;

    // Stores one row, every value bound as text, opening the file first when
    // needed. False (and logged) when it cannot be opened or stored.
    bool insert(const Row& row);
    // Deletes every row of the current day. False when nothing could be done.
    bool clear();

    // The day the rows of RECORD.db belong to.
    QString date() const { return mDate; }
    // Reads the day from "time.txt" (its first word). A file that cannot be
    // read or holds no valid "yyyy-MM-dd" date gives `today`, which is then
    // written to it. The record answers of the HTTP API take the day from
    // here (OpenRecordDay) until the log goes.
    void loadDate(const QString& today);
    // When `today` differs from date(): closes the log and keeps the day in
    // "./RECORD/<date>.db" (moved there, or appended to a file of that day
    // that is there already, as after the clock was set back), puts a copy of
    // the template in place and makes `today` the date. A move or append
    // that fails leaves RECORD.db and the date as they were, to be tried at
    // the next check. True when a new day was started. Holds
    // OpenRecordDay::lock() while the day moves, so no record answer reads
    // it meanwhile.
    bool rotate(const QString& today);

    // "yyyy-MM-dd" naming a real date.
    static bool isValidDate(const QString& text);
    // Adds the columns "recordtype" and "accountName" that later versions
    // gave the table, when the open database `db` lacks them.
    static void upgradeTable(QSqlDatabase& db);

private:
    bool appendTo(const QString& dayFile);
    void readDate(const QString& today);
    bool writeDate(const QString& date);
    // Tells the record answers the day (holding OpenRecordDay::lock()).
    void tellDate() const;

    QString mConnection;
    QSqlDatabase mDb;
    QString mDate;
};
