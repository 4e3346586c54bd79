#pragma once
// The application object: every touch is user activity. A press restarts
// the automatic logout and the screen-off timer and wakes a dark screen
// (that press reaches no widget). In simulated-camera mode a press held
// for 5 s arms the touch calibration; the release then runs the
// calibration tool and restarts the machine.

#include <QApplication>
#include <QString>

class QTimer;

class MApplication : public QApplication
{
public:
    MApplication(int& argc, char** argv);
    ~MApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
    // Stops the long-press timer.
    void manualStopTscTimeup();

    static MApplication* _instance;

    QTimer* tscTimer = nullptr; // long-press timer, 5000 ms
    bool isTscArmed = false;

private:
    void onLongPress();
};

// Time stamps and count written by the calibration log line.
extern QString ts_create;
extern QString ts_firstpress;
extern QString ts_calibrate;
extern int ts_calibrate_times;
