/*
 * Answers HTTP requests from the pages and files a test has filled in. A request gathers in
 * mBuffers until its head is complete, then its path is recorded and answer() picks the reply:
 * silent pages first, then pages, then files in the chosen mode, otherwise a 404. It all runs on
 * socket signals, so the test must keep its event loop running.
 */
#include "updateserverstandin.h"

#include <QTcpSocket>

QByteArray updateListing(const QString& path, const QStringList& entries)
{
    QByteArray page = "<html>\r\n<head><title>Index of " + path.toLatin1() +
                      "</title></head>\r\n<body>\r\n"
                      "<h1>Index of " +
                      path.toLatin1() + "</h1><hr><pre><a href=\"../\">../</a>\r\n";
    for (const QString& e : entries)
        page += "<a href=\"" + e.toLatin1() + "\">" + e.toLatin1() + "</a>      14-Dec-2026 10:00       -\r\n";
    return page + "</pre><hr></body>\r\n</html>\r\n";
}

UpdateServerStandIn::UpdateServerStandIn()
{
    connect(&mServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = mServer.nextPendingConnection()) {
            // As a child of this object the socket lives as long as it does, so its address stays
            // a unique key in mBuffers.
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        }
    });
}

void UpdateServerStandIn::release()
{
    // The mode changes first: under Held, answer() would append to mHeld again while this loop
    // walks it.
    mode = Mode::Whole;
    for (const auto& held : qAsConst(mHeld))
        if (held.first)
            answer(held.first, held.second);
    mHeld.clear();
}

void UpdateServerStandIn::read(QTcpSocket* s)
{
    mBuffers[s] += s->readAll();
    if (!mBuffers[s].contains("\r\n\r\n"))
        return;
    // "GET /a/b HTTP/1.1" split at the spaces gives "/a/b" as item 1.
    const QString path = QString::fromLatin1(mBuffers[s].split(' ').value(1));
    requested << path;
    answer(s, path);
}

void UpdateServerStandIn::answer(QTcpSocket* s, const QString& path)
{
    QByteArray reply;
    if (silentPages.contains(path))
        return;
    if (pages.contains(path)) {
        reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(pages[path].size()) +
            "\r\nConnection: close\r\n\r\n" + pages[path];
    } else if (files.contains(path)) {
        const QByteArray& file = files[path];
        const QByteArray half = file.left(file.size() / 2);
        // For a file of 1000 bytes, cutAt 0 sends 500, 300 sends 300 and -1 sends 999.
        const QByteArray cut = cutAt == 0 ? half : file.left(cutAt > 0 ? cutAt : file.size() + cutAt);
        auto chunked = [](const QByteArray& body) {
            QByteArray out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            for (int at = 0; at < body.size(); at += 1000) {
                const QByteArray chunk = body.mid(at, 1000);
                // Chunk sizes are hexadecimal: 2500 bytes go out as 3e8, 3e8 and 1f4. The closing
                // zero chunk is left to the caller, since ChunkedCut must end without it.
                out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            }
            return out;
        };
        switch (mode) {
        case Mode::Silent:
            return;
        case Mode::Held:
            mHeld.append({s, path});
            return;
        case Mode::Whole:
            reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file.size()) +
                    "\r\nConnection: close\r\n\r\n" + file;
            break;
        case Mode::Cut:
            reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file.size()) +
                    "\r\nConnection: close\r\n\r\n" + half;
            break;
        case Mode::NoLength:
            // With no length given, the close marks the end, so HTTP alone does not show the
            // client that bytes are absent.
            reply = "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + cut;
            break;
        case Mode::Endless:
            reply = "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + file;
            break;
        case Mode::Chunked:
            reply = chunked(file) + "0\r\n\r\n";
            break;
        case Mode::ChunkedCut:
            reply = chunked(cut);
            break;
        case Mode::Broken:
            // The length matches the half sent, so the transfer looks complete and only a check of
            // the content can tell.
            reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(half.size()) +
                    "\r\nConnection: close\r\n\r\n" + half;
            break;
        }
    } else {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    s->write(reply);
    // Qt sends what is still waiting to be written before it closes the connection.
    s->disconnectFromHost();
}
