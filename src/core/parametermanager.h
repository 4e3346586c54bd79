#pragma once
// Owns the parameter database PARAM.db (connection "dbIn") and the two
// parameter sets: the current one (gpWPara) and the working copy of the
// settings pages (gpWParaBak). Other parts use copies of `query` to save
// the set and their own tables in the same file.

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

    // Opens the database and loads the current set; creates the working copy.
    void init();
    // Makes sure PARAM.db exists (restoring it from the default group and
    // restarting the machine when it does not or cannot be read) and opens
    // the connection. A file that another program still holds after the
    // wait is no damaged one: the operator is told, the file is left as it
    // is and the connection stays closed, so that nothing is saved over it.
    void createDB();
    // Closes the connection; it is not opened again in this run.
    void releaseDB();

    // The set stored in `dbFile` read as it is, without waiting for a lock
    // another connection holds and without writing anything (the ranges
    // checked): for the program's first act, before anything else of the
    // start. Null, with the reason in `why`, when it cannot be read so.
    // gDNum is left as it was; `dnum` gets the set's step count.
    static std::unique_ptr<WizardPara> readStored(const QString& dbFile, int* dnum, QString* why);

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
    // Opens "dbIn" on the existing file; false when it cannot be used.
    bool openConnection();
    // The recovery for a missing or damaged PARAM.db: a warning, the copy
    // from the default group, "sync" and a restart. Runs once per run.
    void restoreAndRestart();
    // The warning for a file that is still busy after the wait.
    void tellBusy();
    bool mRestored = false;
    bool mBusy = false;
};
