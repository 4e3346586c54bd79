#pragma once
// The lines that outside input causes (a request received or answered, a
// refused or malformed message, a datagram, an exchange of the peer link)
// pass the LogRate of their place in the code: a few lines a second are
// written, the rest of that second are counted, and one line says how many
// were left out and from which peer the last one came. A flood on a port
// thus adds a bounded amount to the log. The lines of the program's own
// events (cycles, alarms, saves, failures) pass no LogRate and are never
// dropped.
//
// A place is a static in the function that logs, or a member of the object
// whose lines it limits. Seconds are taken from the clock seam
// (Clock::nowMs). Thread-safe.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogRate
{
public:
    static const int kLinesPerSecond = 5;
    static const qint64 kWindowMs = 1000;

    // place names the lines in the count's line ("HTTP request received").
    explicit LogRate(const char* place, int linesPerSecond = kLinesPerSecond);
    // The count of what is left out is written first.
    ~LogRate();
    LogRate(const LogRate&) = delete;
    LogRate& operator=(const LogRate&) = delete;

    // True when the caller writes its line now; false when this second's
    // lines are used up: the line is counted and peer ("address:port", may
    // be empty) kept as the last one's. The first call of a new second
    // writes the count of the last one before it answers.
    bool admit(const QString& peer = QString());

    // Every place writes up to `lines` a second (0: each its own). For the
    // tests that follow connections by their lines.
    static void setLinesPerSecond(int lines);

    // Writes the count of every place whose second is over and that left
    // lines out, so a count is not held back until the next line of its
    // place. The log manager calls it once a second; harmless at any time.
    static void reportDue();

private:
    // The count's line, or empty when nothing was left out; starts a new
    // second at nowMs. Called under the registry's lock.
    QString closeWindow(qint64 nowMs);
    static void write(const QStringList& lines);

    const char* place_;
    int limit_;
    qint64 windowStartMs_ = 0;
    int used_ = 0;
    qint64 dropped_ = 0;
    QString lastPeer_;
};
