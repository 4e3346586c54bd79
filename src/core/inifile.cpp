/*
 * Turns a map of settings into one-section INI text that QSettings can read, and hands it to
 * writeWhole() as a single block. iniText() walks the map in key order, valueText() gives each
 * value its QSettings text form, and appendEscaped() adds that with escapes and quotes. Escaping
 * is done per list element, so the commas between elements stay bare while one inside an element
 * is quoted. Keys go out unescaped and therefore have to pass isPlainKey().
 */
#include "core/inifile.h"

#include <QDataStream>
#include <QStringList>

#include "core/savefile.h"

namespace {

bool isHexDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One value as QSettings turns it into text before escaping it.
QString valueText(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            break; // kept whole only in a stream
        // A leading '@' introduces special forms such as @Variant, so the text "@home" is written
        // as "@@home" to be read back as text.
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    default:
        break;
    }
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // QSettings decodes @Variant data with this stream version; another one could make the
        // bytes unreadable to it.
        stream.setVersion(QDataStream::Qt_4_0);
        stream << value;
    }
    // Latin-1 turns each byte into the character of the same code, so none is lost before the
    // escaping.
    return QStringLiteral("@Variant(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

// The escapes QSettings reads: a "\x" or "\0" escape takes every hex or
// octal digit after it, so a digit right after one is escaped too; the
// value is quoted when it holds a separator or starts or ends with a space.
void appendEscaped(const QString& text, QByteArray& out)
{
    const int start = out.size();
    bool quote = false;
    bool escapeDigit = false;
    for (const QChar qc : text) {
        const uint c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            quote = true;
        // After "\x1" the letter a is written as "\x61", or it would read as "\x1a". The flag
        // stays set, because this escape would swallow a following digit as well.
        if (escapeDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeDigit = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            // Anything outside printable ASCII becomes hex, so the text does not depend on a
            // codec: U+00E9 is written as "\xe9".
            if (c <= 0x1F || c >= 0x7F) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeDigit = true;
            } else {
                out += char(c);
            }
        }
    }
    // `start` marks where this value begins in the shared buffer; the size test keeps an empty
    // value from being indexed.
    if (quote || (out.size() > start && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

bool isPlainKey(const QString& key)
{
    for (const QChar qc : key) {
        const uint c = qc.unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    }
    return !key.isEmpty();
}

} // namespace

QByteArray iniText(const QVariantMap& keys)
{
    QByteArray out("[General]\n");
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        Q_ASSERT(isPlainKey(it.key()));
        out += it.key().toLatin1() + '=';
        const QVariant& value = it.value();
        // A list of one QVariant goes to valueText() and is stored as @Variant, since a single
        // bare element would read back as a plain value.
        if (value.userType() == QMetaType::QStringList ||
            (value.userType() == QMetaType::QVariantList && value.toList().size() != 1)) {
            const QVariantList list = value.toList();
            // Reads back as an invalid QVariant, which converts to an empty list.
            if (list.isEmpty())
                out += "@Invalid()";
            for (int i = 0; i < list.size(); ++i) {
                if (i > 0)
                    out += ", ";
                appendEscaped(valueText(list.at(i)), out);
            }
        } else {
            appendEscaped(valueText(value), out);
        }
        out += '\n';
    }
    return out;
}

bool writeIniWhole(const QString& path, const QVariantMap& keys, QString* error)
{
    return writeWhole(path, iniText(keys), error);
}
