// A network camera's replies as the control client takes them: one reply
// message (head, then a JSON body or the multipart picture layout with its
// picture-information parts and image parts) decoded as the client's
// session decodes it, then read the way each exchange reads it: the
// parameter document, the per-parameter answers, the picture information,
// the picture a request takes and the images.
#include "fuzzsupport.h"

#include <QJsonArray>

#include <cstdlib>

#include "camsdk/cameraparams.h"
#include "camsdk/controlclient.h"
#include "net/execobj.h"
#include "net/session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const int end = input.indexOf("\r\n\r\n");
    if (end < 0 || end > Session::kMaxHeadBytes)
        return 0;
    SCI_ExecObj_Recv message(input.left(end), 0);
    if (message.content_length > Session::maxBodyBytes())
        return 0;
    message.addBody(input.mid(end + 4, qMax(0, message.getNeedLength())));
    if (message.getNeedLength() > 0 || !message.analysisIntegrality())
        return 0;
    const CTask_FormData reply = message.getFormData();

    const QList<QJsonObject> parts = TcpManager_Client::jsonParts(reply);
    QJsonObject params;
    for (const QJsonObject& part : parts) {
        params = part.value(QStringLiteral("result")).toObject();
        part.value(QStringLiteral("result")).toObject().toVariantMap();
    }
    CameraParam document;
    document.setDocument(params);
    QMap<QString, QVariant> out;
    document.checkParams(params.keys(), out, true);
    document.checkParams(params.keys(), out, false);
    document.getParams(params.keys(), out);
    CameraParam::checkParamsType(out);

    // The picture a request takes: one of the images, or none.
    const cv::Mat picture = TcpManager_Client::pictureOf(reply);
    if (picture.empty() != (reply.mats.isEmpty() || reply.mats.last().empty()))
        std::abort();

    CameraImage image;
    if (!parts.isEmpty())
        image.setMediaType(parts.last());
    for (const cv::Mat& mat : reply.mats) {
        const QImage shown = Mat2QImage(mat);
        if (!shown.isNull() && (shown.width() != mat.cols || shown.height() != mat.rows))
            std::abort();
        cv::Mat grey;
        CameraImage::tranImageType(mat, grey);
    }
    return 0;
}
