#pragma once
// Runs a blocking client call (a libmodbus exchange, say) on a thread of its
// own while the calling thread keeps its event loop going, for servers whose
// work needs this thread's loop.
#include <QCoreApplication>

#include <chrono>
#include <future>

template <class F> auto onClientThread(F f) -> decltype(f())
{
    auto future = std::async(std::launch::async, f);
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}
