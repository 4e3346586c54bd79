#pragma once
// Owns the parameter database PARAM.db (connection "dbIn") and the two
// parameter sets: the current one (gpWPara) and the working copy of the
// settings pages (gpWParaBak). Other parts use copies of `query` to save
// the set and their own tables in the same file.

#include <QJsonObject>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>

#include "core/wizardpara.h"

class ParameterManager : public QObject
{
    Q_OBJECT
public:
    static ParameterManager* getInstance();

    explicit ParameterManager(QObject* parent = nullptr);
    ~ParameterManager() override;

    // Opens the database and loads the current set; creates the working
    // copy. A set that cannot be read is never replaced by the defaults:
    // a missing or damaged file is restored from the default group (the
    // machine restarts); a file that another program still holds after
    // the wait, or whose cut write a read-only disk keeps from being rolled
    // back, is no damaged one and is left as it is. Until the set is read
    // the start waits: a box says why (with the machine note) and the file
    // is asked again every kRetryMs; while the file is damaged and no
    // restore went through, the box offers the restore again.
    void init();
    // Makes sure PARAM.db exists (restoring it from the default group and
    // restarting the machine when it does not or cannot be read) and opens
    // the connection; a file left as it is (see init) keeps it closed.
    void createDB();
    // Closes the connection; it is not opened again in this run.
    void releaseDB();

    // The set stored in `dbFile` (the ranges checked), read without waiting
    // for a lock another connection holds: for the program's first act,
    // before anything else of the start. Nothing is written, but for the
    // rollback of a write that a kill or a power loss cut short (a hot
    // journal), which SQLite makes as the file is read. Null, with the
    // reason in `why`, when it cannot be read so. gDNum is left as it was;
    // `dnum` gets the set's step count.
    static std::unique_ptr<WizardPara> readStored(const QString& dbFile, int* dnum, QString* why);
    // The set a start loads from the stored document `document` (ranges
    // checked, values derived), with its step count in `dnum`; the globals
    // the loading sets (gDNum, gLan) are left as they were.
    static std::unique_ptr<WizardPara> asLoaded(const QJsonObject& document, int* dnum);

    // What the wait for a set that cannot be read says about the machine
    // meanwhile (the IO board's start sets it); empty: nothing.
    static void setMachineNote(const QString& note);
    // How often that wait asks the file again.
    static constexpr int kRetryMs = 1000;

    // Writes the default parameter set into the sysparam table of an
    // existing database file (used when the installation in installDir is
    // laid out; its defaults file gives the lock password).
    static bool writeDefaultSet(const QString& dbFile, const QString& installDir, QString* error = nullptr);

    QSqlDatabase dataBase;
    QSqlQuery query;
    std::unique_ptr<WizardPara> pWPara;
    std::unique_ptr<WizardPara> pWParaBak;

    static ParameterManager* instance;

private:
    // Opens "dbIn" on the existing file, waiting for a lock another
    // connection holds up to `busyWaitMs`; false when it cannot be used.
    bool openConnection(int busyWaitMs);
    // Opens and loads the current set; false, with the connection closed
    // (nothing is saved over the file) and the reason noted
    // (DbRecovery::problem, leftAsItIs), when it cannot be read.
    bool load(int busyWaitMs);
    // The recovery for a missing or damaged PARAM.db: a warning, the copy
    // from the default group, "sync" and a restart. True when the restore
    // went through.
    bool restoreAndRestart();
    // The start's wait until the set is read (see init).
    void waitUntilRead();
    bool mRestored = false;
};
