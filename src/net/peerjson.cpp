/*
 * Parses JSON from a peer, but first scans the raw bytes and refuses text in which one object
 * names a key twice. The scan follows only strings, nesting and commas; other syntax errors are
 * left to Qt's parser, which runs when no repeat was found.
 */
#include "net/peerjson.h"

#include <QJsonArray>
#include <QSet>
#include <QVector>

namespace {

// Qt's parser refuses deeper nesting; nothing below it is read.
constexpr int kMaxDepth = 1024;

struct Level
{
    bool object = false;
    // Set after an opening brace and after each comma of the object, so string values are not
    // taken for keys.
    bool expectKey = false;
    QSet<QByteArray> keys;
};

// The key text with its escapes undone (an array of one string holds no
// object, so parsing it cannot lose memory).
QByteArray keyText(const QByteArray& raw)
{
    if (!raw.contains('\\'))
        return raw;
    const QJsonDocument doc = QJsonDocument::fromJson("[\"" + raw + "\"]");
    return doc.array().at(0).toString().toUtf8();
}

} // namespace

// Returns the offset of the repeated key's opening quote, or -1: {"a":1,"a":2} gives 7.
int repeatedJsonKeyAt(const QByteArray& text)
{
    QVector<Level> stack;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '"') {
            int end = i + 1;
            bool escaped = false;
            for (; end < n; ++end) {
                if (escaped)
                    escaped = false;
                else if (text.at(end) == '\\')
                    escaped = true;
                else if (text.at(end) == '"')
                    break;
            }
            if (end >= n)
                return -1; // unterminated: the parser refuses it
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey) {
                Level& level = stack.last();
                const QByteArray key = keyText(text.mid(i + 1, end - i - 1));
                // Keys are compared within one object only, so {"a":{"a":1}} passes.
                if (level.keys.contains(key))
                    return i;
                level.keys.insert(key);
                level.expectKey = false;
            }
            // Jumps to the closing quote, so braces and commas inside strings are not counted.
            i = end;
        } else if (c == '{' || c == '[') {
            if (stack.size() >= kMaxDepth)
                return -1;
            Level level;
            level.object = c == '{';
            level.expectKey = level.object;
            stack.append(level);
        } else if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (c == ',' && !stack.isEmpty() && stack.last().object) {
            stack.last().expectKey = true;
        }
    }
    return -1;
}

QJsonDocument peerJsonDocument(const QByteArray& text, QJsonParseError* error)
{
    const int at = repeatedJsonKeyAt(text);
    if (at < 0)
        return QJsonDocument::fromJson(text, error);
    if (error) {
        error->error = QJsonParseError::IllegalValue;
        error->offset = at;
    }
    return QJsonDocument();
}
