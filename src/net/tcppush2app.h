#pragma once
// One push of one message to one subscriber: connects, sends, waits for the
// reply that carries the message's uuid and deletes itself on that reply or
// 3000 ms after it was made, whichever comes first. It lives on the API's
// push thread, so connecting never holds up the GUI thread.

#include <QTimer>

#include "net/httpmanager.h"

class Tcp_Push2APP : public HttpManager
{
    Q_OBJECT
public:
    Tcp_Push2APP();

    // Connects to the subscriber and sends the message (push thread).
    void push(const QString& address, int port, const CTask_FormData& message);

public slots:
    void SlotRecvResponse(CTask_FormData reply, bool stashed) override;
    void SlotRecvRequest(CTask_FormData request) override;

private:
    QTimer* lifeTimer;
};
