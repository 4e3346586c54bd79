// mm_peerbench --push-replies: what reading a subscriber's reply on a push
// connection costs (PushReply, the push thread's share), for replies a
// careless or hostile subscriber sends, each cut into reads of a given size.
#include "pushreplies.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "net/pushreply.h"

namespace {

const QByteArray kUuid("bench-uuid");

// A pad of header lines of exactly bytes (at least 7).
QByteArray padLines(int bytes)
{
    QByteArray out;
    const QByteArray line("X-Pad: 0123456789abcdef0123456789abcdef0123456789abcdef\r\n");
    while (bytes - out.size() >= 2 * line.size())
        out += line;
    return out + "X-P: " + QByteArray(qMax(0, bytes - out.size() - 7), 'p') + "\r\n";
}

QByteArray repeated(const QByteArray& piece, int bytes)
{
    QByteArray out;
    out.reserve(bytes + piece.size());
    while (out.size() + piece.size() <= bytes)
        out += piece;
    return out;
}

// One whole reply carrying the push's uuid, the largest a push takes: a head
// and a body at their caps.
QByteArray wholeReply(int bytes)
{
    const int body = int(qMin<qint64>(PushReply::kMaxBodyBytes, bytes / 2));
    const QByteArray start = "HTTP/1.1 200 OK\r\nUser-Agent: " + kUuid + "\r\nContent-Type: application/json\r\n";
    const QByteArray end = "Content-Length: " + QByteArray::number(body) + "\r\n\r\n";
    const QByteArray json = R"({"code":0,"msg":"OK","result":{"pad":")";
    return start + padLines(bytes - body - start.size() - end.size()) + end + json +
           QByteArray(body - json.size() - 3, 'b') + "\"}}";
}

// A head of another reply as large as a head may be, then a body one byte
// short of what it announced.
QByteArray endlessBody(int bytes)
{
    const int body = int(qMin<qint64>(PushReply::kMaxBodyBytes, bytes / 2));
    const QByteArray start = "HTTP/1.1 200 OK\r\nUser-Agent: other\r\n";
    const QByteArray end = "Content-Length: " + QByteArray::number(body) + "\r\n\r\n";
    return start + padLines(bytes - body - start.size() - end.size()) + end + QByteArray(body - 1, 'b');
}

struct Run
{
    qint64 taken = 0;
    bool answered = false;
    double seconds = 0;
};

// Feeds stream in reads of cut bytes (at most what the reply still takes),
// each followed by the reading of every whole response, until it ends.
Run feed(const QByteArray& stream, int cut)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    PushReply reply(QString::fromLatin1(kUuid));
    CTask_FormData response;
    for (int at = 0; at < stream.size() && reply.room() > 0;) {
        const int n = int(qMin<qint64>(qMin(cut, stream.size() - at), reply.room()));
        reply.append(stream.mid(at, n));
        at += n;
        run.taken = at;
        PushReply::Next next;
        while ((next = reply.next(&response)) == PushReply::Next::Response)
            run.answered = run.answered || response.uuid == QString::fromLatin1(kUuid);
        if (next == PushReply::Next::Ended || run.answered)
            break;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// The best of several feeds (at least 3, and about a second's worth).
Run best(const QByteArray& stream, int cut)
{
    Run out = feed(stream, cut);
    double spent = out.seconds;
    for (int i = 1; i < 3 || (spent < 1.0 && i < 1000); ++i) {
        const Run r = feed(stream, cut);
        spent += r.seconds;
        out.seconds = std::min(out.seconds, r.seconds);
    }
    return out;
}

} // namespace

int pushReplies(int kib)
{
    if (kib < 8 || kib * 1024 > PushReply::kMaxBytes) {
        std::fprintf(stderr, "--push-replies: KIB from 8 to %lld\n",
                     static_cast<long long>(PushReply::kMaxBytes / 1024));
        return 2;
    }
    const int bytes = kib * 1024;
    struct Kind
    {
        const char* name;
        QByteArray stream;
    };
    const std::vector<Kind> kinds = {
        {"whole reply", wholeReply(bytes)},
        {"empty heads", repeated("\r\n\r\n", bytes)},
        {"stray lines", repeated("X-Flood: 0123456789\r\n\r\n", bytes)},
        {"header lines", "HTTP/1.1 200 OK\r\n" + repeated("X-Flood: 0123456789\r\n", bytes - 17)},
        {"bare replies", repeated("HTTP/1.1 200 OK\r\n\r\n", bytes)},
        {"broken replies", repeated("HTTP/1.1 200 OK\r\nUser-Agent: " + kUuid +
                                        "\r\nContent-Type: application/json\r\nContent-Length: 1\r\n\r\n{",
                                    bytes)},
        {"other replies", repeated("HTTP/1.1 200 OK\r\nUser-Agent: other\r\nContent-Length: 2\r\n\r\n{}", bytes)},
        {"endless body", endlessBody(bytes)},
    };
    const int cuts[] = {0, 1460, 64, 4};
    const double reference = best(kinds.front().stream, bytes).seconds;
    std::printf("reading %d KiB of a subscriber's reply, cut into reads; x: against the whole reply read at once "
                "(%.1f us)\n",
                kib, reference * 1e6);
    std::printf("%-14s %6s %8s %9s %10s %9s\n", "reply", "read", "taken", "answered", "ns/byte", "x");
    for (const Kind& kind : kinds) {
        for (int cut : cuts) {
            const Run r = best(kind.stream, cut > 0 ? cut : bytes);
            std::printf("%-14s %6s %8lld %9s %10.2f %9.1f\n", kind.name,
                        cut > 0 ? QByteArray::number(cut).constData() : "all", static_cast<long long>(r.taken),
                        r.answered ? "yes" : "no", r.seconds * 1e9 / qMax<qint64>(1, r.taken), r.seconds / reference);
            std::fflush(stdout);
        }
    }
    return 0;
}
