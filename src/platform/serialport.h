#pragma once
// A small serial port on termios, with what the IO board link needs: open
// for reading and writing in polling mode, the five line settings, a read
// time-out, the count of bytes waiting, read and write.
//
// The descriptor is non-blocking: read() waits at most the time-out for the
// first byte and write() at most the time-out for room in the output queue,
// so a board (or a pseudo-terminal peer) that stops reading never hangs the
// caller. Settings made before open() are remembered and applied by it.
// One thread at a time may use an object.

#include <QString>
#include <QtGlobal>

class SerialPort
{
public:
    enum Parity
    {
        ParityNone,
        ParityOdd,
        ParityEven
    };
    enum FlowControl
    {
        FlowOff,
        FlowHardware,
        FlowXonXoff
    };

    explicit SerialPort(const QString& name);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    QString portName() const { return mName; }
    // Opens the device for reading and writing (raw line, no controlling
    // terminal). False with errorString() when it cannot be opened or is no
    // terminal.
    bool open();
    bool isOpen() const { return mFd >= 0; }
    void close();
    QString errorString() const { return mError; }

    // Each returns false when the value is not supported or the device
    // refuses it; on a closed port the value is only remembered.
    bool setBaudRate(int baud);
    bool setDataBits(int bits); // 5 to 8
    bool setParity(Parity parity);
    bool setStopBits(int bits); // 1 or 2
    bool setFlowControl(FlowControl flow);
    bool setTimeout(int ms);

    int baudRate() const { return mBaud; }
    int timeout() const { return mTimeoutMs; }

    // Bytes received and not read yet (0 on a closed port or an error).
    qint64 bytesAvailable() const;
    // Up to maxSize bytes; 0 when nothing arrived within the time-out, -1 on
    // an error or a closed port.
    qint64 read(char* data, qint64 maxSize);
    // Bytes written (possibly fewer than size when the queue stays full for
    // the time-out), -1 on an error or a closed port.
    qint64 write(const char* data, qint64 size);

private:
    bool apply();
    bool waitFor(short events);

    QString mName;
    QString mError;
    int mFd = -1;
    int mBaud = 9600;
    int mDataBits = 8;
    Parity mParity = ParityNone;
    int mStopBits = 1;
    FlowControl mFlow = FlowOff;
    int mTimeoutMs = 0;
};
