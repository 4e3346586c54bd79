/*
 * Keeps camera parameters in one JSON document and turns received 4:2:0 buffers into grey
 * pictures. The readers and setParams() work only on keys the document already has; new keys come
 * from genDefaultConfig() or setDocument(), so one of these has to run before a read finds
 * anything. The two classes share no state.
 */
#include "camsdk/cameraparams.h"

#include <QJsonValue>

#include <cmath>
#include <opencv2/imgproc.hpp>

int CameraParam::initParams(const QJsonObject& params)
{
    Q_UNUSED(params)
    return 1;
}

void CameraParam::genDefaultConfig()
{
    QJsonObject expose;
    expose.insert(QStringLiteral("value"), 100);
    expose.insert(QStringLiteral("max"), 200);
    expose.insert(QStringLiteral("min"), 50);
    document_.insert(QStringLiteral("expose"), expose);
}

int CameraParam::getParam(const QString& key, QVariant& value) const
{
    if (!document_.contains(key))
        return 0;
    value = document_.value(key).toVariant();
    return 1;
}

int CameraParam::getParams(const QStringList& keys, QMap<QString, QVariant>& out) const
{
    for (const QString& key : keys) {
        if (document_.contains(key))
            out.insert(key, document_.value(key).toVariant());
    }
    return 1;
}

void CameraParam::checkParams(const QStringList& keys, QMap<QString, QVariant>& out, bool full) const
{
    for (const QString& key : keys) {
        if (!document_.contains(key))
            continue;
        // An entry that is no object, such as a bare number, reads as an empty one: full gives an
        // empty map, otherwise a null QVariant.
        const QJsonObject entry = document_.value(key).toObject();
        if (full)
            out.insert(key, entry.toVariantMap());
        else
            out.insert(key, entry.contains(QStringLiteral("value")) ? entry.value(QStringLiteral("value")).toVariant()
                                                                    : QVariant());
    }
}

int CameraParam::setParams(const QMap<QString, QVariant>& params)
{
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        // The given value takes the place of the whole entry, so "max" and "min" stay only when
        // the value is a map that carries them.
        if (document_.contains(it.key()))
            document_.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    return 1;
}

bool CameraParam::checkParamsType(const QMap<QString, QVariant>& params)
{
    for (const QVariant& v : params) {
        // The type ids must match exactly: a bool or a qint64 is refused although it would convert
        // to int. An empty map passes.
        const int type = v.userType();
        if (type != QMetaType::Int && type != QMetaType::Double && type != QMetaType::QString)
            return false;
    }
    return true;
}

int CameraParam::getCapability(tVelkinCameraCapbility* capability) const
{
    Q_UNUSED(capability)
    return 1;
}

void CameraImage::setMediaType(const QJsonObject& info)
{
    if (!info.contains(QStringLiteral("mediaType")))
        return;
    // Text or null falls back to NaN and ends as 0, as do 2.5 and 3000000000; 3.0 gives 3. The
    // range is checked before the cast because converting a double outside int's range is
    // undefined.
    const double v = info.value(QStringLiteral("mediaType")).toDouble(std::nan(""));
    mediaType_ = (std::isfinite(v) && v == std::floor(v) && std::fabs(v) <= 2147483647.0) ? static_cast<int>(v) : 0;
}

void CameraImage::tranImageType(const cv::Mat& src, cv::Mat& dst)
{
    // A 4:2:0 buffer is one 8-bit plane of even width and 3/2 the height.
    if (src.empty() || src.type() != CV_8UC1 || src.cols % 2 != 0 || src.rows % 3 != 0) {
        dst.release();
        return;
    }
    // A 1920 x 1080 picture arrives as 1920 columns by 1620 rows, and the result has 1620 * 2 / 3
    // = 1080 rows.
    cv::cvtColor(src, dst, cv::COLOR_YUV2GRAY_420);
}
