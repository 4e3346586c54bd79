#pragma once
// A small HTTP server of ours on 127.0.0.1 standing in for the update
// server: canned directory pages and package files, the files answered in
// a chosen way (whole, cut, chunked, never, or held until released).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A directory page as the update server writes it.
QByteArray updateListing(const QString& path, const QStringList& entries);

class UpdateServerStandIn : public QObject
{
public:
    enum class Mode
    {
        Whole,      // Content-Length and the whole file
        Cut,        // Content-Length of the whole file, then half of it and close
        NoLength,   // the first cutAt bytes without Content-Length, then close
        Endless,    // the whole file without Content-Length, ended by the close
        Broken,     // the first half of the file announced as the whole
        Chunked,    // the whole file in chunks, without Content-Length
        ChunkedCut, // the first cutAt bytes in chunks, then close before the last chunk
        Silent,     // never answers
        Held        // the whole file once release() is called
    };

    UpdateServerStandIn();

    bool listen() { return mServer.listen(QHostAddress::LocalHost, 0); }
    int port() const { return mServer.serverPort(); }
    // Answers the held file requests with the whole file; later ones too.
    void release();

    QMap<QString, QByteArray> pages;
    QMap<QString, QByteArray> files;
    QStringList silentPages; // listings that never answer
    Mode mode = Mode::Whole;
    // Where NoLength and ChunkedCut stop: the bytes sent, or when negative
    // that many short of the whole file; 0: half of it.
    int cutAt = 0;
    QStringList requested; // the paths asked for, in order

private:
    void read(QTcpSocket* s);
    void answer(QTcpSocket* s, const QString& path);

    QTcpServer mServer;
    QHash<QTcpSocket*, QByteArray> mBuffers;
    QList<QPair<QPointer<QTcpSocket>, QString>> mHeld;
};
