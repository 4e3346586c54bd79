/*
 * Maps functions over integer handles onto camera objects and one shared discovery client.
 * Initialisation installs the client, enumeration copies its acknowledgements into the caller's
 * records, and opening a camera from such a record puts it into HandleManager, where later calls
 * look it up by handle. Functions that look a camera up answer kUnknownHandle when there is none,
 * and otherwise hand on or translate the camera's result. Enumeration and reboot also need the
 * discovery client and answer kNotReady without it.
 */
#include "camsdk/camerasdk.h"

#include "camsdk/handlemanager.h"
#include "camsdk/sdkdiscovery.h"
#include "camsdk/velkincamera.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int kNotReady = -1;
constexpr int kNotUp = -2;
constexpr int kOpenFailed = -5;
constexpr int kUnknownHandle = -6;
// Byte offsets into a discovery acknowledgement, which ClientDiscovery hands out as a raw copy of
// gvcp_discover_ack_payload; they have to follow that struct's layout.
constexpr int kAckAddressOffset = 12;
constexpr int kAckNetmaskOffset = 16;
constexpr int kAckDeviceIdOffset = 168;
constexpr int kDeviceIdBytes = 32;
constexpr int kAddressTextMax = 32;

// A null result means an unregistered handle, so callers test it before use. The manager keeps
// ownership: the pointer must not be kept past VelkinCameraUnInit().
VelkinCamera* cameraOf(int handle)
{
    return HandleManager::instance()->getCamera(handle);
}

// Dotted text of a 4-byte field in network byte order.
QString ipv4At(const QByteArray& payload, int offset)
{
    if (payload.size() < offset + 4)
        return QString();
    // The bytes 1, 2, 3, 4 become 0x01020304 whatever the host's byte order, which is the form
    // QHostAddress takes.
    const quint32 value = qFromBigEndian<quint32>(payload.constData() + offset);
    return QHostAddress(value).toString();
}

// Sets one parameter; the integer of the reply's entry under its name.
int setOne(int handle, const QString& name, const QVariant& value)
{
    VelkinCamera* camera = cameraOf(handle);
    if (!camera)
        return kUnknownHandle;
    QMap<QString, QVariant> params;
    params.insert(name, value);
    bool ok = false;
    const QMap<QString, QVariant> answer = camera->requestSetParams(params, &ok);
    // A reply without an entry under name, or with one that does not convert to an integer, counts
    // as 0; a failed exchange gives kNotUp.
    return ok ? answer.value(name).toInt() : kNotUp;
}

} // namespace

VelkinCameraSdkStatus VelkinCameraSdkInit(int reserved)
{
    Q_UNUSED(reserved)
    qInfo() << "VelkinCameraSdkInit sdkinit";
    // The discovery client waits in event loops of the calling thread.
    if (!QCoreApplication::instance()) {
        qWarning() << "VelkinCameraSdkInit: no application object, the camera kit cannot run";
        return kNotReady;
    }
    // A second initialisation keeps the client of the first.
    if (sdkDiscovery())
        return 0;
    if (SdkDiscoveryFactory factory = sdkDiscoveryFactory()) {
        installSdkDiscovery(factory());
        // The client goes as the application ends, its listen loop with it.
        static const bool released = []() {
            // The static initialiser runs once in the process, so a later call that installs a
            // client again adds no second routine.
            qAddPostRoutine([]() { installSdkDiscovery(nullptr); });
            return true;
        }();
        Q_UNUSED(released)
    }
    return 0;
}

VelkinCameraSdkStatus VelkinCameraEnumerateDevice(tVelkinCameraDevInfo* records, int& count)
{
    // The capacity is read before count is cleared, since count is both input and output; a null
    // array counts as capacity 0. Clearing it ahead of the client check leaves 0 for a caller who
    // gets kNotReady.
    const int capacity = records ? count : 0;
    count = 0;
    SdkDiscovery* client = sdkDiscovery();
    if (!client)
        return kNotReady;
    const QMap<QByteArray, QByteArray> table = client->enumerate();
    // A QMap iterates in key order, which gives the ordering by device identity. Cameras beyond
    // the capacity are left out without an error.
    for (auto it = table.constBegin(); it != table.constEnd() && count < capacity; ++it) {
        const QByteArray& ack = it.value();
        const QString address = ipv4At(ack, kAckAddressOffset);
        qDebug() << "found camera:" << it.key() << address << ipv4At(ack, kAckNetmaskOffset);
        tVelkinCameraDevInfo& record = records[count];
        const QByteArray text = address.toLatin1().left(kAddressTextMax);
        std::memcpy(record.address, text.constData(), static_cast<size_t>(text.size()));
        // At most 32 characters were copied, so the NUL lands at index 32 or lower, inside the
        // 36-byte field.
        record.address[text.size()] = '\0';
        std::memset(record.deviceId, 0, sizeof record.deviceId);
        // mid() gives fewer bytes when the acknowledgement ends early; the cleared field then
        // keeps zeros in the rest.
        const QByteArray id = ack.mid(kAckDeviceIdOffset, kDeviceIdBytes);
        std::memcpy(record.deviceId, id.constData(), static_cast<size_t>(id.size()));
        ++count;
    }
    return 0;
}

VelkinCameraSdkStatus VelkinCameraInit(tVelkinCameraDevInfo* record, int reserved1, int reserved2, int& handle)
{
    Q_UNUSED(reserved1)
    Q_UNUSED(reserved2)
    if (!record)
        return kOpenFailed;
    std::unique_ptr<VelkinCamera> camera(new VelkinCamera(record));
    // A camera that did not connect is destroyed here with the unique_ptr and gets no handle; a
    // connected one moves into the manager, which owns it from then on.
    if (!camera->controlConnected())
        return kOpenFailed;
    return HandleManager::instance()->addHandle(std::move(camera), handle);
}

VelkinCameraSdkStatus VelkinCameraUnInit(int handle)
{
    // The result is 0 for an unregistered handle too.
    int copy = handle;
    HandleManager::instance()->deleteHandle(copy);
    return 0;
}

VelkinCameraSdkStatus VelkinCameraPlay(int handle)
{
    VelkinCamera* camera = cameraOf(handle);
    return camera ? camera->start() : kUnknownHandle;
}

VelkinCameraSdkStatus VelkinCameraStop(int handle)
{
    VelkinCamera* camera = cameraOf(handle);
    return camera ? camera->stop() : kUnknownHandle;
}

VelkinCameraSdkStatus VelkinCameraGetImageBuffer(int handle, cv::Mat& image, QJsonObject& imageHead,
                                                 unsigned int timeout)
{
    VelkinCamera* camera = cameraOf(handle);
    if (!camera)
        return kUnknownHandle;
    // Beyond the client's range the exchange fails at once.
    const int ms = timeout > 60000u ? 60001 : static_cast<int>(timeout);
    // A plain cast of 4294967295 would give -1; values above 60000 become 60001 instead, while
    // 60000 itself passes unchanged.
    return camera->requestImage(image, imageHead, ms);
}

VelkinCameraSdkStatus VelkinCameraImageProcess(int handle, unsigned char* in, unsigned char* out,
                                               tVelkinFrameHead* head)
{
    Q_UNUSED(handle)
    Q_UNUSED(in)
    Q_UNUSED(out)
    Q_UNUSED(head)
    return 0;
}

VelkinCameraSdkStatus VelkinCameraCommonCall(int handle, const char* name, char* out, unsigned int value)
{
    VelkinCamera* camera = cameraOf(handle);
    return camera ? camera->commonCall(name, out, value) : kUnknownHandle;
}

VelkinCameraSdkStatus VelkinCameraSetHDR(int handle, int on)
{
    VelkinCamera* camera = cameraOf(handle);
    return camera ? camera->setHDR(on != 0) : kUnknownHandle;
}

VelkinCameraSdkStatus VelkinCameraRegisterImageCallBack(int handle, VelkinImageCallback callback, void* user)
{
    VelkinCamera* camera = cameraOf(handle);
    if (!camera)
        return kUnknownHandle;
    camera->setImageCallback(callback, user);
    return 0;
}

VelkinCameraSdkStatus VelkinCameraRegisterConnectionStatusCallback(int handle, VelkinConnectionCallback callback,
                                                                   void* user)
{
    VelkinCamera* camera = cameraOf(handle);
    if (!camera)
        return kUnknownHandle;
    camera->setConnectionCallback(callback, user);
    return 0;
}

VelkinCameraSdkStatus VelkinCameraRebootProcess(int handle)
{
    VelkinCamera* camera = cameraOf(handle);
    if (!camera)
        return kUnknownHandle;
    SdkDiscovery* client = sdkDiscovery();
    if (!client)
        return kNotReady;
    const tVelkinCameraDevInfo& record = camera->deviceRecord();
    // The whole 32-byte field goes over, NUL padding included; ClientDiscovery cuts the identity
    // at the first NUL.
    client->rebootDaemon(
        QByteArray(reinterpret_cast<const char*>(record.deviceId), static_cast<int>(sizeof record.deviceId)));
    return 0;
}

VelkinCameraSdkStatus VelkinCameraGetParams(int handle, QStringList keys, QMap<QString, QVariant>& out, bool full)
{
    VelkinCamera* camera = cameraOf(handle);
    return camera ? camera->requestGetParams(keys, out, full) : kUnknownHandle;
}

VelkinCameraSdkStatus VelkinCameraGetParam(int handle, QString key, QVariant& value, bool full)
{
    VelkinCamera* camera = cameraOf(handle);
    if (!camera)
        return kUnknownHandle;
    QMap<QString, QVariant> out;
    const int result = camera->requestGetParams(QStringList() << key, out, full);
    // value changes only when the read succeeded and the reply has the key; a reply without the
    // key still returns 0 and leaves the caller's value as it was.
    if (result == 0 && out.contains(key))
        value = out.value(key);
    return result;
}

VelkinCameraSdkStatus VelkinCameraSetParams(int handle, QMap<QString, QVariant> params)
{
    VelkinCamera* camera = cameraOf(handle);
    if (!camera)
        return kUnknownHandle;
    bool ok = false;
    camera->requestSetParams(params, &ok);
    // The camera's answers per parameter are dropped: 0 means that the exchange took place, while
    // most single setters return the answer itself.
    return ok ? 0 : kNotUp;
}

VelkinCameraSdkStatus VelkinCameraSetSharpness(int handle, int value)
{
    return setOne(handle, QStringLiteral("sharp"), value);
}

VelkinCameraSdkStatus VelkinCameraSetContrast(int handle, int value)
{
    return setOne(handle, QStringLiteral("contrast"), value);
}

VelkinCameraSdkStatus VelkinCameraSetAnalogGain(int handle, double value)
{
    return setOne(handle, QStringLiteral("gain"), value);
}

VelkinCameraSdkStatus VelkinCameraSetExposureTime(int handle, double value)
{
    return setOne(handle, QStringLiteral("exposure"), value);
}

VelkinCameraSdkStatus VelkinCameraSetGamma(int handle, int value)
{
    return setOne(handle, QStringLiteral("gamma"), value);
}

VelkinCameraSdkStatus VelkinCameraSetIspOutFormat(int handle, unsigned int value)
{
    const int result = setOne(handle, QStringLiteral("ispOutFormat"), value);
    // The camera's own answer is reduced to success: 1 or 7 returns 0, and the codes for an
    // unknown handle and a failed exchange pass through.
    return result == kUnknownHandle || result == kNotUp ? result : 0;
}
