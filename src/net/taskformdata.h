#pragma once
// The message record of the messaging core (CTask_FormData), the timing
// record of one network task (TcpTsk_Info) and a small mutex-guarded holder
// of one value (CVariant).

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <opencv2/core/mat.hpp>

#include <memory>

class OwnedFile;

// Holds at most one value of T under a mutex of its own. Every operation
// takes the mutex for its own duration only; the lock is not recursive.
template <typename T> class CVariant
{
public:
    CVariant() = default;

    CVariant(const CVariant& other)
    {
        QMutexLocker lock(&other.mutex);
        values = other.values;
    }

    CVariant& operator=(const CVariant& other)
    {
        if (this == &other)
            return *this;
        QMutexLocker own(&mutex);
        QMutexLocker src(&other.mutex);
        values = other.values;
        return *this;
    }

    ~CVariant()
    {
        QMutexLocker lock(&mutex);
        values.clear();
    }

    void setValue(const T& value)
    {
        QMutexLocker lock(&mutex);
        values.clear();
        values.append(value);
    }

    // The held value. The mutex is released before the caller uses the
    // reference: callers test isEmpty() first and guard writes themselves.
    // An empty holder gives a default value that belongs to no holder.
    T& getValue()
    {
        QMutexLocker lock(&mutex);
        if (values.isEmpty()) {
            thread_local T fallback;
            fallback = T();
            return fallback;
        }
        return values.first(); // first() detaches a shared list
    }

    bool isEmpty() const
    {
        QMutexLocker lock(&mutex);
        return values.isEmpty();
    }

    void clear()
    {
        QMutexLocker lock(&mutex);
        values.clear();
    }

    QList<T> values;      // empty or exactly one value
    mutable QMutex mutex; // guards values
};

// Timing of one network task, kept by the reactors while the task is open.
class TcpTsk_Info
{
public:
    explicit TcpTsk_Info(const QString& uuid = QString());
    TcpTsk_Info(const TcpTsk_Info& other) = default;
    TcpTsk_Info& operator=(const TcpTsk_Info& other) = default;

    // Takes the announced body length from the first element when it holds
    // an int; anything else leaves the length as it is.
    void tskup_chg_recvpacklength(const QList<QVariant>& args);

    // The eight "_tsk_" entries reported with a request.
    QMap<QString, QVariant> getReportParam() const;

    QString url;
    // Times in Clock::monotonicMs() (-1: not yet): the task's age and the
    // durations between them are measured by their differences, which a
    // set system clock does not move.
    qint64 create_timing = -1;
    qint64 firstrecv_timing = -1;
    qint64 finishrecv_timing = -1;
    qint64 finishact_timing = -1;
    qint64 recv_times = -1;
    QString uuid;
    int recvpacklength = -1;
};

// One message of the messaging core, request or reply, in either direction.
class CTask_FormData
{
public:
    // Payload kinds as getTaskPkgType() reports them.
    enum PkgType
    {
        PkgEmpty = 0,
        PkgJson = 1,
        PkgImage = 2,
        PkgFile = 3
    };

    CTask_FormData() = default;
    CTask_FormData(const CTask_FormData& other);
    // Takes over every field but the timing record, which is copied.
    CTask_FormData(CTask_FormData&& other) noexcept;
    CTask_FormData& operator=(const CTask_FormData& other);
    CTask_FormData& operator=(CTask_FormData&& other) noexcept;
    ~CTask_FormData();

    int getTaskPkgType() const;
    // First line of the message that carries this record. For a 404, 413 or
    // 503 reply it also sets code and msg.
    QString getResponseFirstLine();

    QString duplex_addr;
    int duplex_port = 0;
    QString method = QStringLiteral("POST");
    QString url; // empty: the record is a reply
    QString uuid;
    int session_index = -1;
    QString content_type;
    int status = 200;
    int code = 0;
    QString msg = QStringLiteral("OK");
    QString device_id;
    QString user_id;
    QMap<QString, QString> query;
    QMap<QString, QString> headers;
    QByteArray body;
    QJsonObject json;
    QMap<QString, QVariant> variants;
    QMap<QString, cv::Mat> mats;
    QMap<QString, QByteArray> files;
    // The file of the body in files when it was written beside for this
    // message alone: removed once no copy of the record holds it. Such a
    // body streams as long as the peer keeps taking it.
    std::shared_ptr<const OwnedFile> ownedFile;
    CVariant<TcpTsk_Info> tsk_info;

private:
    void takeFrom(CTask_FormData& other);
    void copyFrom(const CTask_FormData& other);
};

Q_DECLARE_METATYPE(CTask_FormData)

// Registers "CTask_FormData" for queued signals (safe to call repeatedly).
void registerNetMetaTypes();
