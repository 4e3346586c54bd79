#pragma once
// A request to the HTTP API as its clients send it (curl), while the
// calling thread's event loop, where the API's handlers run, keeps running.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include "waits.h"

struct ApiAnswer
{
    int status = 0; // 0: no answer
    QByteArray head;
    QByteArray body;
    QJsonObject json() const;
    QJsonObject result() const;
};

// The request goes out when made; answer() waits for the reply.
class ApiCall
{
public:
    ApiCall(quint16 port, const QString& route, const QByteArray& body, int maxSeconds = kWaitMs / 1000);
    ApiCall(const ApiCall&) = delete;
    ApiCall& operator=(const ApiCall&) = delete;
    // Pumps the calling thread's events until curl ends.
    ApiAnswer answer();

private:
    QProcess mCurl;
    int mMaxSeconds;
};

inline ApiAnswer callApi(quint16 port, const QString& route, const QByteArray& body, int maxSeconds = kWaitMs / 1000)
{
    return ApiCall(port, route, body, maxSeconds).answer();
}
