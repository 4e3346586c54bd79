// The Modbus request handler: the byte stream of one connection is cut into
// requests by the header's length field, the way the server reads them
// (6 header bytes, then 2 to 254 bytes), and each request is answered. Every
// answer must be a whole Modbus TCP frame of its own: the transaction and
// protocol fields of the request and a length field that counts its rest;
// only protocol 0 is answered and no read runs past the last register.
#include "fuzzsupport.h"

#include <QVector>

#include <cstdlib>

#include "net/modbusserver.h"

namespace {

int be16(const QByteArray& b, int at)
{
    return (quint8(b.at(at)) << 8) | quint8(b.at(at + 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray stream = fuzz::bytes(data, size);
    const auto registers = []() { return QVector<quint16>{1, 2, 0xFFFF, 0x8000}; };
    int resets = 0;
    const auto reset = [&resets]() { return ++resets % 2 == 1; };
    while (stream.size() >= 6) {
        const int length = be16(stream, 4);
        if (length < 2 || length > 254 || stream.size() < 6 + length)
            break; // the server closes the connection or waits for more
        const QByteArray frame = stream.left(6 + length);
        stream.remove(0, 6 + length);
        const QByteArray reply = ModbusServer::analysis(frame, registers, reset);
        if (reply.isEmpty())
            continue;
        if (reply.size() < 9 || reply.left(4) != frame.left(4) || be16(reply, 4) != reply.size() - 6 ||
            reply.at(6) != frame.at(6))
            std::abort();
        // Only Modbus (protocol 0) is answered, and a read never runs past
        // register 65535.
        if (be16(frame, 2) != 0 || (reply.at(7) == 3 && be16(frame, 8) + be16(frame, 10) > 65536))
            std::abort();
    }
    return 0;
}
