// "cnt_net/config.json" as the network settings read and write it and as
// the start writes the version into it. After a save the settings read back
// as they were saved.
#include "fuzzsupport.h"

#include <cstdlib>

#include "core/main.h"
#include "net/serviceconfig.h"
#include "testinstall.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!TestInstall::writeFile(NetServiceConfig::path(), fuzz::bytes(data, size)))
        std::abort();
    NetServiceConfig config;
    config.load();
    if (!config.save())
        std::abort();
    writeVersionToJson();
    NetServiceConfig again;
    if (!again.load() || again.devicename != config.devicename || again.serveraddr != config.serveraddr ||
        again.device_workapifunc != config.device_workapifunc ||
        again.device_worknetfunc != config.device_worknetfunc || again.device_workvideo != config.device_workvideo)
        std::abort();
    return 0;
}
