#pragma once
// The camera's parameter document (CameraParam) and its media type with the
// conversion of received YUV 4:2:0 images to grey (CameraImage). The
// document holds one object per parameter: {"value", "max", "min"}.

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <opencv2/core/mat.hpp>

struct tVelkinCameraCapbility;

class CameraParam
{
public:
    CameraParam() = default;

    // Ignores its argument; 1.
    int initParams(const QJsonObject& params);
    // Sets "expose" to {"value": 100, "max": 200, "min": 50}; other entries stay.
    void genDefaultConfig();
    // 1 and value := the entry when the document holds key, else 0 with value untouched.
    int getParam(const QString& key, QVariant& value) const;
    // out[key] := the entry for every key the document holds; 1.
    int getParams(const QStringList& keys, QMap<QString, QVariant>& out) const;
    // For every key the document holds, in list order: out[key] := the whole
    // entry as a map (full) or its "value" member (a null QVariant when it
    // has none). Keys the document lacks are skipped.
    void checkParams(const QStringList& keys, QMap<QString, QVariant>& out, bool full) const;
    // Replaces whole entries the document holds by the given values; keys it
    // lacks are ignored; 1.
    int setParams(const QMap<QString, QVariant>& params);
    // True when every value is an int, a double or a string.
    static bool checkParamsType(const QMap<QString, QVariant>& params);
    // Fills nothing; 1.
    int getCapability(tVelkinCameraCapbility* capability) const;

    const QJsonObject& document() const { return document_; }
    void setDocument(const QJsonObject& document) { document_ = document; }

private:
    QJsonObject document_;
};

class CameraImage
{
public:
    CameraImage() = default;

    // Takes "mediaType" when info has it (0 when it is not a whole number).
    void setMediaType(const QJsonObject& info);
    int mediaType() const { return mediaType_; }
    // The luminance plane of a YUV 4:2:0 buffer (planar or semi-planar) of
    // rows x 3/2 rows as a one-channel grey image; any other buffer gives an
    // empty dst.
    static void tranImageType(const cv::Mat& src, cv::Mat& dst);

private:
    int mediaType_ = 0;
};
