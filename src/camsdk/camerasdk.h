#pragma once
// Entry points of the network camera kit: plain functions over integer
// camera handles. Call them from one thread, the one that called
// VelkinCameraSdkInit; image callbacks run on each camera's image thread.
//
// Results (VelkinCameraSdkStatus):
//    0  success
//   -1  the needed client is not there: the image connection is not up
//       (GetImageBuffer), or the SDK is not initialised (EnumerateDevice,
//       RebootProcess before VelkinCameraSdkInit); VelkinCameraSdkInit
//       without an application object (QCoreApplication) to run its waits
//   -2  the connection is not up or the exchange with the camera failed
//       (no reply in time): Play, Stop, SetHDR, CommonCall, SetParams and
//       the setters; Stop also when the image connection is not up
//   -5  the control connection could not be opened (VelkinCameraInit)
//   -6  the handle is not registered
//  -12  a parameter read got no reply in time (GetParams, GetParam,
//       GetImageBuffer); GetImageBuffer also when the reply held no
//       usable image, and the caller's image is then empty
// Other values are the camera's own answers (the integer of the reply's
// entry under the name that was set or commanded).

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <opencv2/core/mat.hpp>

using VelkinCameraSdkStatus = int;

// One camera as enumeration fills it and VelkinCameraInit takes it
// (292 bytes, the stride of the caller's array).
struct tVelkinCameraDevInfo
{
    unsigned char reserved[224]; // left as the caller provides it
    unsigned char deviceId[32];  // device identity as received, NUL-padded
    char address[36];            // dotted IPv4 text, NUL-terminated
};
static_assert(sizeof(tVelkinCameraDevInfo) == 292, "device record is 292 bytes");

// Taken by pointer and never read or written by the kit.
struct tVelkinFrameHead
{
    unsigned int reserved[16];
};
struct tVelkinCameraCapbility
{
    unsigned int reserved[16];
};

using VelkinImageCallback = void (*)(cv::Mat, void*);
using VelkinConnectionCallback = void (*)(unsigned int, unsigned int, void*);

VelkinCameraSdkStatus VelkinCameraSdkInit(int reserved);
// Discovers the cameras, moves them into the local subnet and fills one
// record per camera, ordered by device identity. count is in and out: on
// entry the number of records the array holds (nothing is written beyond
// it; 0 or less writes nothing), on return the number of records written.
VelkinCameraSdkStatus VelkinCameraEnumerateDevice(tVelkinCameraDevInfo* records, int& count);
VelkinCameraSdkStatus VelkinCameraInit(tVelkinCameraDevInfo* record, int reserved1, int reserved2, int& handle);
VelkinCameraSdkStatus VelkinCameraUnInit(int handle);
VelkinCameraSdkStatus VelkinCameraPlay(int handle);
VelkinCameraSdkStatus VelkinCameraStop(int handle);
VelkinCameraSdkStatus VelkinCameraGetImageBuffer(int handle, cv::Mat& image, QJsonObject& imageHead,
                                                 unsigned int timeout);
VelkinCameraSdkStatus VelkinCameraImageProcess(int handle, unsigned char* in, unsigned char* out,
                                               tVelkinFrameHead* head);
VelkinCameraSdkStatus VelkinCameraCommonCall(int handle, const char* name, char* out, unsigned int value);
VelkinCameraSdkStatus VelkinCameraSetHDR(int handle, int on);
VelkinCameraSdkStatus VelkinCameraRegisterImageCallBack(int handle, VelkinImageCallback callback, void* user);
VelkinCameraSdkStatus VelkinCameraRegisterConnectionStatusCallback(int handle, VelkinConnectionCallback callback,
                                                                   void* user);
VelkinCameraSdkStatus VelkinCameraRebootProcess(int handle);
VelkinCameraSdkStatus VelkinCameraGetParams(int handle, QStringList keys, QMap<QString, QVariant>& out, bool full);
VelkinCameraSdkStatus VelkinCameraGetParam(int handle, QString key, QVariant& value, bool full);
VelkinCameraSdkStatus VelkinCameraSetParams(int handle, QMap<QString, QVariant> params);
VelkinCameraSdkStatus VelkinCameraSetSharpness(int handle, int value);
VelkinCameraSdkStatus VelkinCameraSetContrast(int handle, int value);
VelkinCameraSdkStatus VelkinCameraSetAnalogGain(int handle, double value);
VelkinCameraSdkStatus VelkinCameraSetExposureTime(int handle, double value);
VelkinCameraSdkStatus VelkinCameraSetGamma(int handle, int value);
VelkinCameraSdkStatus VelkinCameraSetIspOutFormat(int handle, unsigned int value);
