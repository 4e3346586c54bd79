/*
 * Cuts the bytes of one connection into messages and hands out the responses among them. One
 * append() can complete several, so next() has to be called until it gives something other than
 * Response. It alternates between looking for a head and waiting for its body, and the members
 * keep its place between calls. Once ended_ is set, room() is 0 and next() gives Ended.
 */
#include "net/pushreply.h"

#include "net/execobj.h"

namespace {
const QByteArray kHeadEnd("\r\n\r\n");
} // namespace

PushReply::PushReply(const QString& uuid) : uuid_(uuid.toUtf8())
{
}

PushReply::~PushReply() = default;

qint64 PushReply::room() const
{
    return ended_ ? 0 : kMaxBytes - bytes_.size();
}

void PushReply::append(const QByteArray& bytes)
{
    bytes_ += bytes.left(int(room()));
}

PushReply::Next PushReply::next(CTask_FormData* response)
{
    while (!ended_) {
        if (!inBody_) {
            const int end = bytes_.indexOf(kHeadEnd, scan_);
            // With 100 bytes held and no match, the next look starts at 97, so three bytes of the
            // empty line at the end still join a fourth that comes later.
            if (end < 0) {
                // An empty line cut by the read is found from here on.
                scan_ = qMax(pos_, bytes_.size() - (kHeadEnd.size() - 1));
                if (bytes_.size() - pos_ <= Session::kMaxHeadBytes && bytes_.size() < kMaxBytes)
                    return Next::NeedMore;
                ended_ = true;
                break;
            }
            QByteArray head;
            const Session::HeadCut cut = Session::cutHead(bytes_, &pos_, &head);
            scan_ = pos_;
            if (cut == Session::HeadCut::Skipped)
                continue;
            if (cut != Session::HeadCut::Head) {
                ended_ = true;
                break;
            }
            if (head.contains(uuid_)) {
                head_.reset(new SCI_ExecObj_Recv(head, -1));
                bodyLength_ = head_->content_length;
            } else {
                head_.reset();
                bodyLength_ = SCI_ExecObj_Recv::contentLengthOf(head);
            }
            bodyLength_ = qMax(0, bodyLength_);
            if (bodyLength_ > kMaxBodyBytes) {
                ended_ = true;
                break;
            }
            inBody_ = true;
        }
        if (bytes_.size() - pos_ < bodyLength_) {
            // With kMaxBytes held, room() is 0, so waiting could not bring the rest of the body.
            if (bytes_.size() < kMaxBytes)
                return Next::NeedMore;
            ended_ = true;
            break;
        }
        const int body = pos_;
        pos_ += bodyLength_;
        scan_ = pos_;
        inBody_ = false;
        // The move leaves head_ null for the next message.
        const std::unique_ptr<SCI_ExecObj_Recv> reply = std::move(head_);
        if (!reply)
            continue;
        reply->addBody(bytes_.mid(body, bodyLength_));
        if (reply->url.isEmpty() && reply->analysisIntegrality()) {
            *response = reply->getFormData();
            return Next::Response;
        }
    }
    return Next::Ended;
}
