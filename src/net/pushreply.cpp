#include "net/pushreply.h"

#include "net/execobj.h"

qint64 PushReply::room() const
{
    return ended_ ? 0 : kMaxBytes - buffer_.size();
}

void PushReply::append(const QByteArray& bytes)
{
    buffer_ += bytes;
}

PushReply::Next PushReply::next(CTask_FormData* response)
{
    if (ended_)
        return Next::Ended;
    for (;;) {
        int pos = 0;
        QByteArray head;
        const Session::HeadCut cut = Session::cutHead(buffer_, &pos, &head);
        if (cut == Session::HeadCut::Skipped) {
            buffer_.remove(0, pos);
            continue;
        }
        if (cut == Session::HeadCut::TooLong) {
            ended_ = true;
            return Next::Ended;
        }
        if (cut == Session::HeadCut::NeedMore)
            break;
        SCI_ExecObj_Recv reply(head, -1);
        const int length = qMax(0, reply.content_length);
        if (length > kMaxBodyBytes) {
            ended_ = true;
            return Next::Ended;
        }
        if (buffer_.size() - pos < length)
            break;
        reply.addBody(buffer_.mid(pos, length));
        buffer_.remove(0, pos + length);
        if (reply.url.isEmpty() && reply.analysisIntegrality()) {
            *response = reply.getFormData();
            return Next::Response;
        }
    }
    if (buffer_.size() >= kMaxBytes) {
        ended_ = true;
        return Next::Ended;
    }
    return Next::NeedMore;
}
