#pragma once
// What the camera functions need of the discovery client: one discovery
// and address-assignment round, and a daemon restart. VelkinCameraSdkInit
// makes the process-wide client through the factory set here (by default
// one over UDP_ACam_Client); while the factory is unset (nullptr) it makes
// none, and enumeration and restart answer as before the initialisation.

#include <QByteArray>
#include <QMap>

#include <memory>

class SdkDiscovery
{
public:
    virtual ~SdkDiscovery() = default;

    // Discovery then address assignment; afterwards the client's table: the
    // 216-byte acknowledgement payload of every answering camera, keyed by
    // its 32-byte device identity (payload offset 168) exactly as received.
    virtual QMap<QByteArray, QByteArray> enumerate() = 0;
    // Restarts the daemon of the camera with this device identity.
    virtual void rebootDaemon(const QByteArray& deviceId) = 0;
};

using SdkDiscoveryFactory = std::unique_ptr<SdkDiscovery> (*)();

// Sets the factory VelkinCameraSdkInit uses (nullptr: none; tests set their own).
void setSdkDiscoveryFactory(SdkDiscoveryFactory factory);
// The process-wide client, null before VelkinCameraSdkInit made one.
SdkDiscovery* sdkDiscovery();
// Drops the client (tests; the kit itself drops it as the application ends).
void resetSdkDiscoveryForTest();

// Used by VelkinCameraSdkInit.
SdkDiscoveryFactory sdkDiscoveryFactory();
void installSdkDiscovery(std::unique_ptr<SdkDiscovery> client);
