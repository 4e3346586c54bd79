#pragma once
// The board's side of the IO line on the master end of a pseudo-terminal.
//
// It reads 6-byte commands (0x5F, cmd, lo, hi, sum, 0xF5) and answers
//   command 2 with a reply of type 2 (input word, echo of the output word),
//   commands 3 and 4 with a reply of their type carrying a 32-bit counter,
//   command 1 by taking its value as the output word (no reply).
// Every command-1 frame is recorded. Line commands (from stdin, a script or
// the control socket) change the inputs and disturb the line; each command
// is answered with exactly one line.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

class BoardSim : public QObject
{
    Q_OBJECT
public:
    explicit BoardSim(QObject* parent = nullptr);
    ~BoardSim() override;

    // Opens the pseudo-terminal and, when linkPath is not empty, points a
    // symbolic link there at its slave side. False with a message on failure.
    bool start(const QString& linkPath, QString* error);
    QString slaveName() const { return mSlaveName; }

    // Runs one control line; returns the one-line answer (without newline).
    QString command(const QString& line);

    // Periodic pulse of one input bit (period 0 stops it).
    void setPulse(int bit, int periodMs, int widthMs);

private slots:
    void onMasterReadable();
    void onPulseTick();

private:
    void handleCommand(int cmd, int value);
    void sendReply(int type, quint32 data);
    // Sends bytes in line order: while a split reply is held back, they
    // queue behind it.
    void writeRaw(const QByteArray& bytes);
    void writeNow(const QByteArray& bytes);

    int mMaster = -1;
    int mSlaveKeep = -1; // keeps the line open while the monitor is away
    QString mSlaveName;
    QString mLinkPath;
    QSocketNotifier* mNotifier = nullptr;
    QByteArray mRx;

    int mInput = 0;
    int mOutput = 0;
    bool mMuted = false;
    int mRefuse = 0;       // command-1 frames still to ignore
    QByteArray mNoise;     // sent in front of the next reply
    int mSplitAt = 0;      // next reply is sent in two parts
    int mSplitGapMs = 30;  // time between the two parts
    bool mHolding = false; // the second part of a split reply is still due
    QByteArray mHeld;      // that part, and everything sent after it meanwhile
    quint32 mCount3 = 0;
    quint32 mCount4 = 0;

    // What was received.
    QList<int> mCmd1Values;
    int mCounts[5] = {};
    int mBadBytes = 0;
    QByteArray mTrace; // one digit per command, oldest first

    QTimer* mPulseTimer = nullptr;
    int mPulseBit = 0;
    int mPulseWidth = 0;
};
