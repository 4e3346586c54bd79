// A program that initialises the camera kit with its own discovery client
// and ends its application at once: it has to exit by itself. Prints
// "listening" when the discovery port was free before the initialisation
// and held after it (the listen loop runs), "port busy" when something else
// held it already, "not listening" otherwise.
//
// With "--no-app" it initialises the kit without an application object and
// prints the status it got.
#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "camsdk/camerasdk.h"
#include "camsdk/discoverypackets.h"

namespace {

bool ackPortFree()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(gvcp::kAckPort);
    addr.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return free;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--no-app") == 0) {
        std::printf("%d\n", VelkinCameraSdkInit(0));
        return 0;
    }
    QCoreApplication app(argc, argv);
    const bool freeBefore = ackPortFree();
    if (VelkinCameraSdkInit(0) != 0)
        return 2;
    std::puts(!freeBefore ? "port busy" : ackPortFree() ? "not listening" : "listening");
    std::fflush(stdout);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
