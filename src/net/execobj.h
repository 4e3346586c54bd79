#pragma once
// Wire codec of the messaging core: SCI_ExecObj_Send writes one record as
// an HTTP/1.1-like message (fixed head, body by Content-Length, a multipart
// layout of our own for images), SCI_ExecObj_Recv reads one back.

#include "net/taskformdata.h"

#include <QAtomicInt>
#include <QHostAddress>
#include <QMetaType>

#include <memory>

class QFile;
class QTcpSocket;

class SCI_ExecObj_Send
{
public:
    // The boundary of image messages (24 hyphens and "tcpservreactor"); the
    // delimiter line is the boundary itself.
    static const char* const kBoundary;

    SCI_ExecObj_Send();
    explicit SCI_ExecObj_Send(const CTask_FormData& record);

    enum class Written
    {
        Whole,     // the whole message is in the socket
        Streaming, // the head and the first steps of a file are: writeFileSteps goes on
        Failed,    // it could not be handed over whole
    };
    // Writes the message to the socket, in the socket's thread, without
    // waiting: a file body is streamed, a step at a time, as the socket
    // drains. Failed (no connected socket, a failed write, a file that
    // cannot be read whole) makes the caller close the connection, so the
    // peer never reads a truncated body as the start of the next message.
    Written SerializeWrite(QTcpSocket* socket);
    // The next steps of a streaming file: written while the socket holds
    // less than one step unsent. Call it each time the socket reports bytes
    // written until it no longer answers Streaming.
    Written writeFileSteps();

    bool Integrality_Empty(CTask_FormData& fd);
    bool Integrality_Json(CTask_FormData& fd);
    bool Integrality_Mat(CTask_FormData& fd);
    bool Integrality_BinaryStream(CTask_FormData& fd);
    // Opens the file and writes the head; writeFileSteps sends the body.
    bool Integrality_File(CTask_FormData& fd);

    // About the bytes the message puts into the socket: the body and a
    // head's worth (a file counts for its head alone, it is streamed).
    qint64 approxBytes() const;

    // Writes data in steps of at most 65536 bytes within 10000 ms.
    bool SendFixLand(const QByteArray& data);

    // Head of a message: first line, HOST, User-Agent, Content-Type (when
    // withType), Device-ID, Content-Length, the extra headers, empty line.
    // May set code and msg of a 404, 413 or 503 reply (see getResponseFirstLine).
    static QByteArray buildHead(CTask_FormData& fd, const QString& host, qint64 bodyLength, bool withType);
    // Compact reply wrapper {"code","msg","result"}.
    static QByteArray replyBody(const CTask_FormData& fd);
    // Body parts of an image message, in write order.
    static QList<QByteArray> multipartChunks(const CTask_FormData& fd);

    qint64 create_time = 0;
    CTask_FormData formdata;
    // Set while SerializeWrite runs and while a file streams.
    QTcpSocket* socket = nullptr;
    // Most bytes the socket may hold unsent while this message is written (0:
    // no bound). A write that would go beyond fails and sets overBound.
    qint64 maxBuffered = 0;
    bool overBound = false;

    static QAtomicInt _increase_index_task;

private:
    std::shared_ptr<QFile> file_; // the file body being streamed
    qint64 fileLeft_ = 0;

    bool canWrite() const;
    QString hostText() const;
    bool writeAll(const QByteArray& data);
    bool fitsBuffer(qint64 bytes);
    void recordImageSend(qint64 startMs, qint64 endMs);
};

Q_DECLARE_METATYPE(SCI_ExecObj_Send)

class SCI_ExecObj_Recv_Base
{
public:
    virtual ~SCI_ExecObj_Recv_Base() = default;
    virtual void addBody(const QByteArray& bytes);
    virtual QByteArray showBody() const;
    virtual QString showHead() const;
    virtual int getNeedLength() const = 0;
    virtual bool analysisIntegrality() = 0;
    virtual CTask_FormData getFormData() const = 0;

    int session_index = -1;
    QString head;
    QByteArray body;
};

class SCI_ExecObj_Recv : public SCI_ExecObj_Recv_Base
{
public:
    SCI_ExecObj_Recv(const QByteArray& headBytes, int sessionIndex);

    // content_length of a head, read alone (without the rest of the head).
    static int contentLengthOf(const QByteArray& headBytes);

    void setDuplex_Info(const QHostAddress& address, quint16 port);
    int getNeedLength() const override;
    bool analysisIntegrality() override;
    CTask_FormData getFormData() const override;

    static bool analysisIntegrality_json(const QByteArray& body, CTask_FormData& fd);
    static bool analysisIntegrality_file(const QByteArray& body, CTask_FormData& fd);
    static bool analysisIntegrality_Default(const QByteArray& body, CTask_FormData& fd);
    static bool analysisIntegrality_multipart(const QByteArray& boundary, const QByteArray& body, CTask_FormData& fd);

    QString method;
    QString url;
    QString uuid;
    QString user_id;
    QString content_type;
    int content_length = 0; // a length too large for an int reads as INT_MAX
    CTask_FormData formdata;
};
