#pragma once
// One statistics day file opened on a named connection for one operation:
// the existing file only (a missing file is never created empty), closed
// and its connection removed when the object goes. Queries on it must end
// before it does. A connection name belongs to one thread at a time. A
// file that another connection holds is asked again for up to
// DbRecovery::kBusyWaitMs (clock seam), as every store does.

#include <QSqlDatabase>
#include <QString>

class StatsDbFile
{
public:
    // readOnly: opened for reading only (such as the template).
    StatsDbFile(const QString& connection, const QString& path, bool readOnly = false);
    ~StatsDbFile();
    StatsDbFile(const StatsDbFile&) = delete;
    StatsDbFile& operator=(const StatsDbFile&) = delete;

    bool isOpen() const { return mOpen; }
    QSqlDatabase database() const;
    QString error() const { return mError; }
    // Not open only because another connection still held the file.
    bool busy() const { return mBusy; }
    // Not open only because its disk is read-only while a write cut short
    // waits beside it (its journal) to be rolled back, which needs a write.
    bool readOnly() const { return mReadOnly; }

private:
    QString mConnection;
    bool mOpen = false;
    bool mBusy = false;
    bool mReadOnly = false;
    QString mError;
};
