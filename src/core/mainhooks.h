#pragma once
// What the layers below the main window may ask of it. The main window
// registers itself in gpMainHooks when it is built and withdraws when it
// goes; until then (start-up, tests of single screens) the pointer is null
// and callers skip the call.

#include <QString>

class MainHooks
{
public:
    virtual ~MainHooks() = default;

    // One row of the operation log.
    virtual void InsertRecord(QString remark, QString type) = 0;
    // Before a planned reboot or power-off: releases the databases.
    virtual void FLushAll() = 0;
    // "Save every analysed frame" (a special feature kept only while the
    // program runs).
    virtual bool saveMode() const = 0;
    virtual void setSaveMode(bool on) = 0;
};

extern MainHooks* gpMainHooks;
