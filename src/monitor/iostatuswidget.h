#pragma once
// The bottom IO status bar: a lamp with its name for every machine input
// and output that matters in the current machine mode, the parameter group,
// the login and USB-disk icons, and the clock with the last cycle time. It
// keeps no state: every paint reads the IO link, the parameters, the
// account manager and the copy queue afresh.

#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>

struct WizardPara;

// One lamp of the bar: which signal, where (relative to the bar) and the
// name under it.
struct IOLamp
{
    bool output = false;
    int signal = 0; // input or output number
    QPoint pos;     // top left of the 70 x 80 lamp
    QString name;
    int nameY = 0; // top of the 70 x 18 name box
};

// The lamps of a machine mode in paint order (inputs, outputs, the four
// extra outputs) for a bar of the given height, with the names of
// gaName; screens wider than 1024 px.
QVector<IOLamp> ioLamps(const WizardPara& p, int barHeight);

// The clock line: text 110 with the local time and the cycle time in
// seconds, one decimal, at least 4 characters wide.
QString ioClockText(const QString& now, int cycleTimeTenths);

class IOStatusWidget : public QWidget
{
public:
    explicit IOStatusWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
