/*
 * Turns the head and body bytes of one message into a CTask_FormData record. The constructor reads
 * the head; addBody then collects body bytes until getNeedLength is no longer positive, and
 * analysisIntegrality splits the query off the url and hands the body to the parser its content
 * type calls for. The parsers are static and write into the record they are given, which
 * getFormData returns. setDuplex_Info belongs before the analysis, because a JSON error is logged
 * under the peer's address.
 */
#include "net/execobj.h"

#include "core/lograte.h"
#include "net/peerbounds.h"
#include "net/peerjson.h"
#include "platform/clock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringList>

#include <climits>
#include <opencv2/core.hpp>

namespace {

// Text of bytes decoded as UTF-8 up to the first zero byte.
QString utf8UpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

// "Name: value" -> the value: split at ':', drop empty pieces and the name,
// join the rest with ':' again.
bool headerValue(const QString& line, QString* value)
{
    QStringList pieces = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // A line with nothing after its colon yields one piece and counts as having no value. The
    // blank after the colon stays in the value; the callers strip it.
    if (pieces.size() < 2)
        return false;
    pieces.removeFirst();
    *value = pieces.join(QLatin1Char(':'));
    return true;
}

QString withoutBlanks(QString s)
{
    // Inner blanks go as well: "multipart/form-data; boundary=x" becomes
    // "multipart/form-data;boundary=x".
    s.remove(QLatin1Char(' '));
    return s;
}

// The head's lines (its text split at CRLF, empty lines dropped).
QStringList headLines(const QString& head)
{
    return head.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The value of the last line naming "Content-Length"; 0 when there is none
// or it is not a number.
int contentLengthOfLines(const QStringList& lines)
{
    // Each matching line overwrites the one before, so a later line that is not a number sets an
    // earlier valid length back to 0.
    int length = 0;
    for (const QString& line : lines) {
        QString value;
        if (line.contains(QLatin1String("Content-Length")) && headerValue(line, &value)) {
            bool ok = false;
            // Read as 64 bits so that the range can be tested before narrowing: 3000000000 becomes
            // 2147483647 rather than a negative int.
            const qlonglong n = value.trimmed().toLongLong(&ok);
            // A length beyond an int is kept as the largest int so that the
            // connection's body cap refuses it instead of reading it as 0.
            length = !ok ? 0 : (n > INT_MAX ? INT_MAX : (n < INT_MIN ? 0 : static_cast<int>(n)));
        }
    }
    return length;
}

} // namespace

void SCI_ExecObj_Recv_Base::addBody(const QByteArray& bytes)
{
    body.append(bytes);
}

QByteArray SCI_ExecObj_Recv_Base::showBody() const
{
    return body;
}

QString SCI_ExecObj_Recv_Base::showHead() const
{
    return head;
}

SCI_ExecObj_Recv::SCI_ExecObj_Recv(const QByteArray& headBytes, int sessionIndex)
{
    session_index = sessionIndex;
    head = utf8UpToZero(headBytes);

    const QStringList lines = headLines(head);
    content_length = contentLengthOfLines(lines);
    for (const QString& line : lines) {
        QString value;
        if (line.contains(QLatin1String("HTTP/1.1"))) {
            const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A reply starts with the version and a request ends with it: "GET /a HTTP/1.1" gives
            // the method GET and the url /a. A request line of fewer than three words leaves both
            // empty.
            if (line.startsWith(QLatin1String("HTTP/1.1"))) {
                method = QStringLiteral("Response");
            } else if (pieces.size() >= 3) {
                method = pieces.at(0);
                url = pieces.at(1);
            }
        }
        // The sender's id travels in the User-Agent line, and replaces the generated one below.
        if (line.contains(QLatin1String("User-Agent")) && headerValue(line, &value))
            uuid = withoutBlanks(value);
        if (line.contains(QLatin1String("Content-Type")) && headerValue(line, &value))
            content_type = withoutBlanks(value);
        if (line.contains(QLatin1String("User-ID")) && headerValue(line, &value))
            user_id = withoutBlanks(value);
    }
    // A message without an id gets one from the time to the millisecond and the session index, so
    // two sessions served in the same millisecond still differ.
    if (uuid.isEmpty()) {
        uuid = QStringLiteral("defalut#") + Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")) +
               QLatin1Char('#') + QString::number(session_index);
    }
    // The record gets the url as received, query included; analysisIntegrality later shortens the
    // record's copy while the member keeps the full text.
    formdata.uuid = uuid;
    formdata.url = url;
    formdata.user_id = user_id;
    formdata.session_index = session_index;
}

int SCI_ExecObj_Recv::contentLengthOf(const QByteArray& headBytes)
{
    // Uses the same steps as the constructor, so a length asked for beforehand agrees with the one
    // the full object will hold.
    return contentLengthOfLines(headLines(utf8UpToZero(headBytes)));
}

void SCI_ExecObj_Recv::setDuplex_Info(const QHostAddress& address, quint16 port)
{
    QString text = address.toString();
    // An IPv4 peer on a dual-stack socket is reported in mapped form; without the prefix its text
    // is the plain dotted one.
    text.remove(QStringLiteral("::ffff:"));
    formdata.duplex_addr = text;
    formdata.duplex_port = port;
}

int SCI_ExecObj_Recv::getNeedLength() const
{
    // With 100 bytes announced and 40 received the answer is 60; it turns negative when more
    // arrived than announced. The subtraction is done in 64 bits so that it cannot overflow.
    return static_cast<int>(qBound<qint64>(INT_MIN, qint64(content_length) - body.size(), INT_MAX));
}

CTask_FormData SCI_ExecObj_Recv::getFormData() const
{
    return formdata;
}

bool SCI_ExecObj_Recv::analysisIntegrality()
{
    // Nothing has been parsed or changed at this point, so the call can be repeated after more
    // bytes are added.
    if (getNeedLength() > 0)
        return false;
    // Only these three requests need a url. A reply has none and passes.
    if ((method == QLatin1String("GET") || method == QLatin1String("PUT") || method == QLatin1String("POST")) &&
        url.isEmpty())
        return false;

    // "/a?x=1&y=2" gives the url "/a" and the query x=1, y=2. Further question marks are put back
    // into the query text, and percent escapes stay as sent.
    const QStringList parts = url.split(QLatin1Char('?'), Qt::SkipEmptyParts);
    if (parts.size() >= 2) {
        formdata.url = parts.first();
        const QString rest = parts.mid(1).join(QLatin1Char('?'));
        const QStringList pairs = rest.split(QLatin1Char('&'));
        for (const QString& pair : pairs) {
            const QStringList nv = pair.split(QLatin1Char('='), Qt::SkipEmptyParts);
            // A pair without a value, or with a second non-empty piece after another equals sign,
            // is passed over.
            if (nv.size() == 2)
                formdata.query.insert(nv.at(0), nv.at(1));
        }
    }

    // An empty body is complete whatever the content type says; the JSON parser would reject it.
    if (body.isEmpty())
        return true;
    if (content_type.contains(QLatin1String("application/json")))
        return analysisIntegrality_json(body, formdata);
    if (content_type.contains(QLatin1String("multipart/form-data"))) {
        // Everything after the first equals sign is the boundary, blanks already removed. Without
        // one the parts cannot be told apart and the message is refused.
        const int eq = content_type.indexOf(QLatin1Char('='));
        if (eq < 0)
            return false;
        return analysisIntegrality_multipart(content_type.mid(eq + 1).toUtf8(), body, formdata);
    }
    // These types must match exactly; with a parameter added, the body goes to the default parser
    // and is kept raw.
    if (content_type == QLatin1String("application/octet-stream") || content_type == QLatin1String("image/jpeg"))
        return analysisIntegrality_file(body, formdata);
    return analysisIntegrality_Default(body, formdata);
}

bool SCI_ExecObj_Recv::analysisIntegrality_json(const QByteArray& body, CTask_FormData& fd)
{
    QJsonParseError err;
    const QJsonDocument doc = peerJsonDocument(body, &err);
    if (err.error != QJsonParseError::NoError) {
        static LogRate rate("analysisIntegrality_json json error");
        if (rate.admit(peerText(QHostAddress(fd.duplex_addr), quint16(fd.duplex_port))))
            qWarning() << "analysisIntegrality_json"
                       << "json error:" << fd.url << err.errorString();
        return false;
    }
    // Valid JSON that is not an object, such as an array, is accepted but leaves an empty object.
    fd.json = doc.isObject() ? doc.object() : QJsonObject();
    return true;
}

bool SCI_ExecObj_Recv::analysisIntegrality_file(const QByteArray& body, CTask_FormData& fd)
{
    QMap<QString, QByteArray> files;
    // The empty name marks contents rather than a path, the same form carryPicture gives a picture
    // to be sent.
    files.insert(QString(), body);
    fd.files = files;
    return true;
}

bool SCI_ExecObj_Recv::analysisIntegrality_Default(const QByteArray& body, CTask_FormData& fd)
{
    fd.body = body;
    return true;
}

bool SCI_ExecObj_Recv::analysisIntegrality_multipart(const QByteArray& boundary, const QByteArray& body,
                                                     CTask_FormData& fd)
{
    static const QRegularExpression nameRe(QStringLiteral(".*name=\"(\\S+)\".*"));
    static const QByteArray kHeadEnd("\r\n\r\n");

    // Parts are gathered by kind first, because an image's description may stand before or after
    // the bytes it names.
    QMap<QString, QJsonObject> jsonParts;
    QMap<QString, QString> textParts;
    QMap<QString, QByteArray> byteParts;

    // An empty boundary would be found at every position, so the body is left unread.
    if (boundary.isEmpty())
        return true;
    int pos = 0;
    while (pos < body.size()) {
        const int at = body.indexOf(boundary, pos);
        if (at < 0)
            break;
        // A part is what lies between two boundaries; bytes after the last one are not read. With
        // a 38-character boundary at the very start the first part is empty, and the next begins
        // at 40, past the boundary's line end.
        const QByteArray part = body.mid(pos, at - pos);
        pos = at + boundary.size() + 2;

        const int headEnd = part.indexOf(kHeadEnd);
        if (part.isEmpty() || headEnd < 0)
            continue;
        const QByteArray partHead = part.left(headEnd);
        QByteArray content = part.mid(headEnd + kHeadEnd.size());
        // Takes off the line end that separates the contents from the next boundary; it is not
        // part of the data, and an image's size would not match with it.
        content.chop(2);

        QString name;
        QString type;
        bool named = false;
        const QStringList lines = QString::fromUtf8(partHead).split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            if (line.contains(QLatin1String("Content-Disposition"))) {
                // The first match in the part: the head is a prefix of the
                // part, so a match inside it is the part's first match.
                QRegularExpressionMatch m = nameRe.match(utf8UpToZero(partHead));
                if (!m.hasMatch())
                    m = nameRe.match(utf8UpToZero(part));
                if (m.hasMatch()) {
                    name = m.captured(1);
                    named = true;
                }
            } else if (line.contains(QLatin1String("Content-Type"))) {
                const QStringList pieces = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
                if (pieces.size() == 2)
                    type = pieces.at(1);
            }
        }
        // Without a name there is no key to store the part under, so it is dropped and the others
        // still count.
        if (!named)
            continue;
        if (type.contains(QLatin1String("application/json"))) {
            QJsonParseError err;
            const QJsonDocument doc = peerJsonDocument(content, &err);
            // A part with broken JSON is left out without failing the message, unlike a body that
            // is JSON as a whole.
            if (err.error == QJsonParseError::NoError)
                jsonParts.insert(name, doc.object());
        } else if (type.contains(QLatin1String("application/octet-stream"))) {
            byteParts.insert(name, content);
        } else {
            textParts.insert(name, utf8UpToZero(content));
        }
    }

    for (auto it = textParts.constBegin(); it != textParts.constEnd(); ++it)
        fd.variants.insert(it.key(), it.value());

    for (auto it = jsonParts.constBegin(); it != jsonParts.constEnd(); ++it) {
        const QJsonObject& o = it.value();
        // Only an object with a data_type, in a part whose name contains "-info", describes an
        // image; other objects are passed on as plain values.
        if (!o.contains(QLatin1String("data_type")) || !it.key().contains(QLatin1String("-info"))) {
            fd.variants.insert(it.key(), o);
            continue;
        }
        // A field that is missing or not a number reads as 0 and is refused by the range test
        // below.
        const qint64 channels = o.value(QLatin1String("channels")).toInt();
        const qint64 width = o.value(QLatin1String("size_width")).toInt();
        const qint64 height = o.value(QLatin1String("size_height")).toInt();
        const QString datakey = o.value(QLatin1String("datakey")).toString();
        const auto bytes = byteParts.constFind(datakey);
        // An image that cannot be built is skipped, and its bytes are not passed on in another
        // form.
        if (bytes == byteParts.constEnd() || channels < 1 || channels > 4 || width < 1 || height < 1)
            continue;
        // Dimensions come from the peer: each factor is held to what the
        // bytes received allow before anything is multiplied, so no product
        // can overflow, and only an exact match is taken.
        const qint64 size = bytes->size();
        // For 640 x 480 with 3 channels and 921600 bytes: 640 is within 307200, 480 is within
        // 921600 / 1920 = 480, and the product matches. One byte more or less and the image is
        // refused.
        if (width > size / channels || height > size / (width * channels) || width * height * channels != size)
            continue;
        // The matrix allocates its own memory in one continuous block, so a single copy fills all
        // rows and the image does not depend on the received bytes afterwards.
        cv::Mat img(static_cast<int>(height), static_cast<int>(width), CV_8UC(static_cast<int>(channels)));
        memcpy(img.data, bytes->constData(), static_cast<size_t>(bytes->size()));
        fd.mats.insert(it.key(), img);
    }
    // True even when parts were passed over: the caller learns what arrived from the record, not
    // from this result.
    return true;
}
