#pragma once
// What the Modbus server reads and resets of the main window: the run and
// alarm state and the step of the cycle from the window itself; the
// production counters through three functions the window hands over
// (unset: registers 2 and 3 read 0 and a reset request resets nothing and
// is not confirmed).

#include <QVector>
#include <functional>

#include "net/modbusserver.h"

class MoJuWizard;

class MainWindowModbusState : public ModbusState
{
public:
    explicit MainWindowModbusState(const MoJuWizard* window);

    int runState() const override;
    int alarmState() const override;
    int curDetect() const override;
    QVector<int> allCounts() const override;
    int syncNGCount() const override;
    bool resetCounts() override;

    std::function<QVector<int>()> counts; // evaluated steps per camera
    std::function<int()> syncNG;          // steps with an NG on any camera
    std::function<bool()> resetAndStore;  // counts to 0, counter file written

private:
    const MoJuWizard* window_;
};
