#pragma once
// The subscriber's side of one push connection, read as its bytes come:
// every whole response in them is handed out in turn (its head up to the
// empty line, its body by Content-Length); a head without an "HTTP/1.1"
// line is passed over. What one connection may bring is bounded: a head of
// Session::kMaxHeadBytes, a body of kMaxBodyBytes, kMaxBytes in all; beyond
// a bound the reply has ended without an answer.

#include <QByteArray>
#include <QString>

#include "net/session.h"
#include "net/taskformdata.h"

class PushReply
{
public:
    static constexpr qint64 kMaxBodyBytes = 64 * 1024;
    static constexpr qint64 kMaxBytes = Session::kMaxHeadBytes + kMaxBodyBytes;

    // How many more bytes it takes.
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
    QByteArray buffer_;
    bool ended_ = false;
};
