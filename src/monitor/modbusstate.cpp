/*
 * Answers the Modbus server's queries by reading the window's fields directly and by calling the
 * three counter functions where they are set.
 */
#include "monitor/modbusstate.h"

#include "monitor/mojuwizard.h"

MainWindowModbusState::MainWindowModbusState(const MoJuWizard* window) : window_(window)
{
}

int MainWindowModbusState::runState() const
{
    return window_->runState;
}

int MainWindowModbusState::alarmState() const
{
    return window_->alarmState;
}

int MainWindowModbusState::curDetect() const
{
    return window_->curDetect;
}

QVector<int> MainWindowModbusState::allCounts() const
{
    // Calling an empty std::function would throw, hence the test.
    return counts ? counts() : QVector<int>();
}

int MainWindowModbusState::syncNGCount() const
{
    return syncNG ? syncNG() : 0;
}

bool MainWindowModbusState::resetCounts()
{
    return resetAndStore ? resetAndStore() : false;
}
