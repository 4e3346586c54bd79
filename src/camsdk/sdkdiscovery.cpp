/*
 * Holds the one process-wide discovery client and the factory for making it. Installing a client
 * destroys the previous one.
 */
#include "camsdk/sdkdiscovery.h"

std::unique_ptr<SdkDiscovery> makeClientDiscovery(); // clientdiscovery.cpp

namespace {

SdkDiscoveryFactory gFactory = makeClientDiscovery;

// Lives until the application object goes (see VelkinCameraSdkInit).
std::unique_ptr<SdkDiscovery>& holder()
{
    // The holder is never deleted, so static destruction at exit does not run the client's
    // destructor.
    static auto* const h = new std::unique_ptr<SdkDiscovery>;
    return *h;
}

} // namespace

void setSdkDiscoveryFactory(SdkDiscoveryFactory factory)
{
    gFactory = factory;
}

SdkDiscoveryFactory sdkDiscoveryFactory()
{
    return gFactory;
}

SdkDiscovery* sdkDiscovery()
{
    return holder().get();
}

void installSdkDiscovery(std::unique_ptr<SdkDiscovery> client)
{
    holder() = std::move(client);
}

void resetSdkDiscoveryForTest()
{
    holder().reset();
}
