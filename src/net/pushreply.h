#pragma once
// The subscriber's side of one push connection, read as its bytes come:
// every whole response in them that may carry the awaited uuid is handed
// out in turn (its head up to the empty line, its body by Content-Length);
// a head without an "HTTP/1.1" line is passed over, and so is a message
// whose head does not hold the uuid (only its length is read, to pass over
// its body). What one connection may bring is bounded: a head of
// Session::kMaxHeadBytes, a body of kMaxBodyBytes, kMaxBytes in all; beyond
// a bound the reply has ended without an answer.
//
// Reading costs a fixed amount per byte however the bytes are cut: they are
// kept once, in the order they came, and passed over by an offset, never
// moved; the empty line ending a head is looked for only in what came
// since the last look, and a head is taken apart once.

#include <QByteArray>

#include <memory>

#include "net/session.h"
#include "net/taskformdata.h"

class SCI_ExecObj_Recv;

class PushReply
{
public:
    explicit PushReply(const QString& uuid);
    ~PushReply();
    PushReply(const PushReply&) = delete;
    PushReply& operator=(const PushReply&) = delete;

    static constexpr qint64 kMaxBodyBytes = 64 * 1024;
    static constexpr qint64 kMaxBytes = Session::kMaxHeadBytes + kMaxBodyBytes;

    // How many more bytes it takes (0 once it has ended).
    qint64 room() const;
    // Takes bytes as they came (at most room()).
    void append(const QByteArray& bytes);

    enum class Next
    {
        NeedMore, // no further whole response yet
        Response, // *response holds the next one
        Ended,    // beyond a bound: no answer can come any more
    };
    Next next(CTask_FormData* response);

private:
    QByteArray uuid_;
    QByteArray bytes_; // all that came, at most kMaxBytes
    int pos_ = 0;      // start of what is not taken yet
    int scan_ = 0;     // where the look for a head's end goes on
    // A head taken, waiting for its body of bodyLength_ bytes; head_ is
    // null for a message passed over.
    bool inBody_ = false;
    int bodyLength_ = 0;
    std::unique_ptr<SCI_ExecObj_Recv> head_;
    bool ended_ = false;
};
