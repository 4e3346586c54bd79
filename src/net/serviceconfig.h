#pragma once
// The operator's settings of the network services in "cnt_net/config.json"
// (working directory): the three service switches, this machine's name and
// the peer server's address. Saving keeps every other key of the file,
// always writes "serverport" "10432", and adds "videoapp_dir" and
// "workspace" when the file lacks them. The file is replaced atomically.

#include <QString>

struct NetServiceConfig
{
    QString devicename;
    QString serveraddr;
    QString serverport = QStringLiteral("10432");
    bool device_workapifunc = false;
    bool device_worknetfunc = false;
    bool device_workvideo = false;
    QString videoapp_dir = QStringLiteral("/root/bin-AOI/cnt_net/");
    QString workspace = QStringLiteral("/root/bin-AOI/cnt_net/workspace/");

    // Takes "devicename" and "serveraddr" (strings) and the three switches
    // (booleans) from the file; false (and nothing changed) when it cannot
    // be read or parsed.
    bool load();
    // Writes the settings into the file as described above; false when it
    // could not be written (the file then keeps its old content), with the
    // reason in `why` when given.
    bool save(QString* why = nullptr) const;

    static QString path();
};
