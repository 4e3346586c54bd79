#include "camsdk/sdkdiscovery.h"

namespace {

SdkDiscoveryFactory gFactory = nullptr;

// Lives until the process ends: the discovery client is never released.
std::unique_ptr<SdkDiscovery>& holder()
{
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
