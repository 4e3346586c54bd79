/*
 * Sends a request through a curl process and splits its output into head, body and status; a body
 * that doesn't parse as JSON reads as an empty object.
 */
#include "apicall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>

QJsonObject ApiAnswer::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QJsonObject ApiAnswer::result() const
{
    return json().value(QStringLiteral("result")).toObject();
}

ApiCall::ApiCall(quint16 port, const QString& route, const QByteArray& body, int maxSeconds) : mMaxSeconds(maxSeconds)
{
    mCurl.start(QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"), QString::number(maxSeconds),
                 QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                 QStringLiteral("--data-binary"), QString::fromUtf8(body),
                 QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(route)});
}

ApiAnswer ApiCall::answer()
{
    QElapsedTimer t;
    t.start();
    // curl gives up by itself after mMaxSeconds; the 10 s on top are for a curl that hangs, which
    // is then killed.
    while (mCurl.state() != QProcess::NotRunning && t.elapsed() < mMaxSeconds * 1000 + 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ApiAnswer a;
    if (mCurl.state() != QProcess::NotRunning) {
        mCurl.kill();
        mCurl.waitForFinished();
        return a;
    }
    const QByteArray out = mCurl.readAllStandardOutput();
    const int e = out.indexOf("\r\n\r\n");
    a.head = out.left(e);
    // Without a blank line e is -1, and mid(3) would pass off part of the output as a body.
    a.body = e < 0 ? QByteArray() : out.mid(e + 4);
    // In "HTTP/1.1 200 OK" the code starts at index 9; an empty head gives 0.
    a.status = a.head.mid(9, 3).toInt();
    return a;
}
