// The camera functions' discovery over the discovery client: one round of
// discovery and address assignment, and the daemon restart.
#include <QByteArray>
#include <QString>

#include "camsdk/discoveryclient.h"
#include "camsdk/sdkdiscovery.h"

namespace {

class ClientDiscovery : public SdkDiscovery
{
public:
    QMap<QByteArray, QByteArray> enumerate() override
    {
        client.findCamera();
        client.ActForceIP();
        QMap<QByteArray, QByteArray> table;
        const auto cameras = client.cameraTable();
        for (const gvcp_discover_ack_payload& p : cameras) {
            table.insert(QByteArray(p.deviceId, sizeof(p.deviceId)),
                         QByteArray(reinterpret_cast<const char*>(&p), sizeof(p)));
        }
        return table;
    }

    void rebootDaemon(const QByteArray& deviceId) override
    {
        // The identity is the text before the field's first NUL.
        const int end = deviceId.indexOf('\0');
        client.ActRebootDaemon(QString::fromLatin1(end < 0 ? deviceId : deviceId.left(end)));
    }

private:
    UDP_ACam_Client client;
};

} // namespace

std::unique_ptr<SdkDiscovery> makeClientDiscovery()
{
    return std::make_unique<ClientDiscovery>();
}
