#pragma once
// The main window: owns the screens, the timers and the moulding cycle.

#include <QWidget>

class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    explicit MoJuWizard(QWidget* parent = nullptr);

    // --- used by the parameter set (special features) ---
    // While true the cycle saves every analysed frame as a test image;
    // not stored with the parameters, so off at every start.
    bool isSaveMode = false;
    // --- end parameter set ---

    // --- operation log and flush (used by the camera manager) ---
    // Appends one row to the operation log (table RECORD of RECORD.db):
    // time "hh.mm.ss", the account's type name, the remark, the type, the
    // account name. The account fields stay empty until accounts exist.
    // Nothing is written when RECORD.db cannot be opened.
    void InsertRecord(QString remark, QString type);
    // Before a planned reboot, power-off or exit: releases the parameter
    // database, closes the operation-log connection and waits 500 ms.
    void FLushAll();
    // --- end operation log ---
};
