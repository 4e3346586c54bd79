#pragma once
// The operation log on disk, in the working directory (the installation):
// "RECORD.db" holds the rows of one day (table RECORD), "time.txt" names
// that day ("yyyy-MM-dd", no line end), "./RECORD/<day>.db" keeps each past
// day, and "RECORDNULL.db" is the empty template a new day starts from.
// GUI thread only; the main window owns one (connection "dbRecord").
//
// Nothing is lost to a full disk or a power cut at any step: the new day's
// file is made beside ("RECORD.db.new") before the ended day moves, and
// takes RECORD.db's place after "time.txt" names the new day; a day added
// to a day file of the same date leaves RECORD.db empty in the same
// transaction; rows go into RECORD.db only while "time.txt" names its day;
// a row that cannot be stored waits in memory (kMaxHeldRows) and a step
// that failed is tried again at the next row or check.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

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
    static const QString kNextFile; // "RECORD.db.new": the new day's file while a move is under way
    // Rows that wait in memory for a file that can take them (a few MB);
    // beyond them a row is lost, and that is logged.
    static constexpr int kMaxHeldRows = 10000;

    explicit RecordLog(const QString& connection = QStringLiteral("dbRecord"));
    // Stores the rows still held when it can, logs how many are lost when
    // it cannot, closes the connection and removes it from the process.
    ~RecordLog();
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;

    // Opens the existing RECORD.db (a missing file is never created here)
    // and adds the columns "recordtype" and "accountName" when the table
    // lacks them. True when open; an open connection is kept as it is.
    bool open();
    void close();
    bool isOpen() const;

    // Stores one row, every value bound as text, under `day` ("yyyy-MM-dd",
    // the clock's day when it was written; empty: the day the log holds),
    // after the rows held before it. A log whose day was never loaded loads
    // it first (loadDate(day)); a `day` other than date() moves the log to
    // it first (rotate(day)), so the row never goes under another day. A
    // row that cannot be stored now (RECORD.db missing and not yet made
    // again, a full disk, "time.txt" not yet naming the day, the move to
    // its day not yet made) waits in memory with its day and goes in with
    // the next row, check or flush that can store it: into RECORD.db while
    // that holds its day, else into its day file; beyond kMaxHeldRows it is
    // lost. Each state is logged once. True when the row is in a file.
    bool insert(const Row& row, const QString& day = QString());
    // Stores the held rows; true when none is left.
    bool flush();
    // flush() before the program ends, after the move to the day of the
    // last held row when that waits: the rows it cannot store are logged as
    // lost ("N records could not be stored and are lost").
    bool flushBeforeEnd();
    int heldRows() const { return mHeld.size(); }
    // True once at the start of each stretch in which rows wait in memory,
    // for the caller to tell the user.
    bool takeHoldBegun();
    // Why the rows of the stretch wait, as found when it began: for the
    // advice the user is given.
    enum class HoldCause
    {
        NoRoom,  // the disk took no write (full, read-only)
        Unusable // RECORD.db is no log, or the template it is made from is missing or no log
    };
    HoldCause holdCause() const { return mHoldCause; }
    // Deletes every row of the current day, held ones too. False when the
    // file could not be emptied.
    bool clear();

    // The day the rows of RECORD.db belong to.
    QString date() const { return mDate; }
    // Reads the day from "time.txt" (its first word). A file that cannot be
    // read or holds no valid "yyyy-MM-dd" date gives `today`, which is then
    // written to it (tried again until it goes through). The record answers
    // of the HTTP API take the day from here (OpenRecordDay) until the log
    // goes.
    void loadDate(const QString& today);
    // First what an earlier step left undone: a missing RECORD.db made (the
    // new file of a cut move, else a copy of the template), the date
    // written, held rows stored. Then, when `today` differs from date():
    // the new day's file is made beside; the day is kept in
    // "./RECORD/<date>.db" (moved there, or added to a file of that day
    // that is there already, as after the clock was set back); "time.txt"
    // names `today`; the new file takes RECORD.db's place. A step that fails
    // leaves the day where it is, to be tried at the next check or row
    // (moveDue()). True when a new day was started. Holds
    // OpenRecordDay::lock() while the day moves, so no record answer reads
    // it meanwhile.
    bool rotate(const QString& today);
    // A rotate to a new day did not go through and waits.
    bool moveDue() const { return mMoveDue; }
    // At a start: the new day's file that a cut move left beside takes
    // RECORD.db's place when that is missing, and is removed when it is
    // there. True when RECORD.db is there afterwards.
    static bool finishMove();
    // At a start: a day file whose write a kill cut off (its journal lies
    // beside it) is opened for writing once, which rolls the cut write back.
    // The record answers open day files read-only and cannot do that: until
    // then they could not read the day.
    static void settleDayFiles();

    // "yyyy-MM-dd" naming a real date.
    static bool isValidDate(const QString& text);
    // Adds the columns "recordtype" and "accountName" that later versions
    // gave the table, when the open database `db` lacks them.
    static void upgradeTable(QSqlDatabase& db);

    // Test seam: runs at each step of the daily move (unset: nothing).
    enum class MoveStep
    {
        DayKept,      // the ended day's rows are in its day file
        NextFileMade, // the new day's file is made from the template
        DateWritten   // "time.txt" names the new day; the new file is not in place yet
    };
    static void setMoveSeam(std::function<void(MoveStep)> seam);

private:
    struct HeldRow
    {
        QString day; // the day the row was written on
        Row row;
    };
    // What a step left undone; true when RECORD.db can take rows of date().
    bool settle();
    // Copies the template to `target` once it is a usable log file.
    static bool copyTemplate(const QString& target, QString* why);
    bool storeHeld();
    // Why rows cannot be stored, from the files as they are now.
    HoldCause causeNow() const;
    bool storeRows(QSqlDatabase& db, const QList<Row>& rows, QString* why);
    bool storeInDayFile(const QString& day, const QList<Row>& rows, QString* why);
    bool mergeInto(const QString& dayFile, QString* why);
    void readDate(const QString& today);
    bool writeDate(const QString& date);
    // Tells the record answers the day (holding OpenRecordDay::lock()).
    void tellDate() const;

    QString mConnection;
    QSqlDatabase mDb;
    QString mDate;
    QList<HeldRow> mHeld;
    bool mDateOwed = false; // "time.txt" does not name mDate yet
    bool mMoveDue = false;
    // Logged once until it goes through: rows held, the file missing, the move.
    bool mToldHeld = false;
    bool mToldFile = false;
    bool mToldMove = false;
    bool mHoldBegun = false; // a stretch of held rows began and is not told yet
    HoldCause mHoldCause = HoldCause::NoRoom;
    int mLost = 0; // rows lost beyond kMaxHeldRows since the last told
};
