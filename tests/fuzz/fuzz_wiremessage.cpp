// The messaging core's decoder: the byte stream of one connection cut into
// messages by the session's own head cutting (the head up to the empty
// line, stray lines before the first line holding "HTTP/1.1" skipped), then
// the body by Content-Length, and each whole message decoded: head fields,
// query, JSON, multipart parts with their images, file bodies.
#include "fuzzsupport.h"

#include <QHostAddress>

#include <cstdlib>

#include "net/execobj.h"
#include "net/session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stream = fuzz::bytes(data, size);
    int pos = 0;
    for (;;) {
        QByteArray head;
        const int before = pos;
        const Session::HeadCut cut = Session::cutHead(stream, &pos, &head);
        if (cut == Session::HeadCut::NeedMore || cut == Session::HeadCut::TooLong) {
            if (pos != before)
                std::abort();
            break;
        }
        if (pos <= before || pos > stream.size())
            std::abort();
        if (cut == Session::HeadCut::Skipped)
            continue;
        SCI_ExecObj_Recv message(head, 3);
        message.setDuplex_Info(QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 5000);
        if (message.content_length > Session::maxBodyBytes())
            break;
        const int need = message.getNeedLength();
        if (need > 0) {
            const int n = qMin(need, stream.size() - pos);
            message.addBody(stream.mid(pos, n));
            pos += n;
        }
        if (message.getNeedLength() > 0)
            break; // the session waits for the rest
        if (message.body.size() > qMax(0, message.content_length))
            std::abort();
        if (message.analysisIntegrality()) {
            const CTask_FormData record = message.getFormData();
            for (const cv::Mat& m : record.mats) {
                if (m.empty() || m.total() * m.elemSize() == 0)
                    std::abort();
            }
        }
    }
    return 0;
}
