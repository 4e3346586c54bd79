#pragma once
// The network-services manager: one object for the whole run.
//
// So far it reads the services' configuration and holds the region results
// of the current detection cycle, which the detection engine fills. The
// HTTP API, the cycle record and the peer link come with the rest of the
// network manager.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include "net/param_roi.h"
#include "net/viewwatch.h"

class ZORB_NETMN : public QObject
{
    Q_OBJECT
public:
    // The single manager, created on first use; it lives until the process ends.
    static ZORB_NETMN* getInstance();

    // Reads "cnt_net/config.json" ("devicename", "device_worknetfunc",
    // "device_workvideo", "device_workapifunc", "workspace", the last
    // created when missing) and empties the result cache; does nothing when
    // the file cannot be opened.
    void initStart();

    QString devicename;
    bool device_worknetfunc = false;
    bool device_workvideo = false;
    bool device_workapifunc = false;
    QString workspace;

    // Region results of the current cycle, keyed "<camera>;<step>;<region>".
    // Written on the GUI thread only; readers on other threads take
    // roiCacheMutex.
    QMap<QString, param_roi> roiCache;
    QMutex roiCacheMutex;

    // The record of one detection cycle. Until the HTTP API and the peer
    // link exist these only keep the region cache in step: opening and
    // clearing a record empty it, pictures are not published anywhere.
    void start_PeriodRecord();
    void finish_PeriodRecord();
    void clear_PeriodRecord();
    // camera and detection from 0; result true for an OK image; path of the saved JPEG.
    void add_PeriodRecord_Picture(int camera, int detection, bool result, QString path);

    // The peer link; lives as long as the manager.
    ViewWatch2XELTO* viewWatch = nullptr;

private:
    explicit ZORB_NETMN(QObject* parent = nullptr);
    static ZORB_NETMN* __instance;
};
