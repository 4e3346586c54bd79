#pragma once
// The Modbus TCP server: five holding registers with the monitor's state
// and production counts, read with function 3, and a control register
// (4) whose write of 1 with function 16 resets the counts.
//
//   register  function 3                                   function 16
//   0         1 while detecting, 0 while stopped           ignored
//   1         0; NG alarm shown: 1 on step 0, 2 otherwise  ignored
//   2         largest per-camera count, low 16 bits        ignored
//   3         steps with an NG on any camera, low 16 bits  ignored
//   4         0                                            1 resets the counts
//   5 and up  0                                            not served
//
// A write of function 16 that does not reach register 4, or starts above
// it, is answered with exception 02 (illegal data address); one that writes
// a value other than 1 to register 4 with exception 03 (illegal data value);
// a reset that could not be done with exception 04 (server device failure).
// A read past register 65535 is answered with exception 02. A request whose
// protocol identifier is not 0 is no Modbus request: it gets no answer.
//
// Bounds: at most maxConnections connections; one more makes the connection
// idle the longest go (of those accepted in the same millisecond, the first
// accepted), so a quiet connection stays open while the table has room. A
// connection whose replies wait unsent for maxPendingBytes is not read until
// they drain.
//
// The network work runs on a thread of its own; every read of the state and
// the reset run on the owner's (GUI) thread through ModbusState, while the
// server thread waits for them.

#include <QAtomicInt>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QVector>

#include "net/peerbounds.h"

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QThread;

// What the server reads and changes of the monitor; called on the thread
// that owns the server only.
class ModbusState
{
public:
    virtual ~ModbusState() = default;
    virtual int runState() const = 0;           // 3 while detection is stopped
    virtual int alarmState() const = 0;         // 2 while the NG alarm is shown
    virtual int curDetect() const = 0;          // step the alarm belongs to
    virtual QVector<int> allCounts() const = 0; // evaluated steps per camera
    virtual int syncNGCount() const = 0;        // steps with an NG on any camera
    // Sets every camera's evaluated and failed counts to 0 and stores them;
    // false when that could not be done.
    virtual bool resetCounts() = 0;
};

class ModbusServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 502;
    // 502, or the port in MM_MODBUS_PORT (tests and the demo: 0 for any
    // free port).
    static quint16 configuredPort();

    // Starts listening on every interface at once (port 0: any free port,
    // see boundPort). Without a listening socket the server stays idle.
    explicit ModbusServer(std::unique_ptr<ModbusState> state, QObject* parent = nullptr, quint16 port = kDefaultPort);
    ~ModbusServer() override;

    // Stops, then listens on another address and port; true when listening.
    bool reAction(const QHostAddress& address, quint16 port);
    bool isRunning() const;
    quint16 boundPort() const { return quint16(boundPort_.loadAcquire()); }

    // Limits of every server started afterwards (tests set small ones).
    struct Limits
    {
        int maxConnections = 32;
        qint64 maxPendingBytes = 64 * 1024;
    };
    static Limits limits();
    static void setLimits(const Limits& limits);
    // Open connections (server thread's count, readable anywhere).
    int connectionCount() const { return connections_.loadAcquire(); }

    // Registers 0 to 3 from the state (owner's thread).
    static QVector<quint16> registersOf(const ModbusState& state);

    // The answer to one whole request frame (header length field included);
    // empty for no answer. readRegisters gives registers 0 to 3, reset does
    // the counter reset and says whether it happened.
    static QByteArray analysis(const QByteArray& frame, const std::function<QVector<quint16>()>& readRegisters,
                               const std::function<bool()>& reset);

signals:
    void readyToClose();

private:
    bool initialize();
    void deinitialize();
    bool onStart(const QHostAddress& address, quint16 port);
    void onFinish();
    // One connection's state, on the server thread.
    struct Connection
    {
        QByteArray buffer; // bytes not yet taken as requests
        // Last complete request or reply bytes taken by the peer (on the
        // monotonic clock), and the place in the order of acceptance.
        PeerStamp stamp;
        bool paused = false; // replies wait unsent at the cap: not read
        int logged = 0;      // bounds already logged
    };

    void acceptPending();
    void readFrom(QTcpSocket* socket);
    void onBytesWritten(QTcpSocket* socket);
    void dropConnection(QTcpSocket* socket, const char* why);
    void logBound(QTcpSocket* socket, Connection& c, int bit, const char* what);
    // Runs fn on the owner's thread and waits for it; false when the server
    // stopped meanwhile.
    bool runOnOwner(const std::function<void()>& fn);

    std::unique_ptr<ModbusState> state_;
    QHostAddress listenAddress_;
    quint16 listenPort_ = kDefaultPort;
    std::unique_ptr<QThread> thread_;
    // Server thread only:
    std::unique_ptr<QTcpServer> tcpServer_;
    QHash<QTcpSocket*, Connection> connectionsOf_;
    quint64 accepted_ = 0; // connections accepted so far
    Limits limits_;
    QAtomicInt connections_{0};
    QAtomicInt boundPort_{0};
    QAtomicInt running_{0};
    QAtomicInt stopping_{0};
};
