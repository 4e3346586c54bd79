#pragma once
// Line breaking for the kit's boxes and fitted captions, which draw a text
// in a rectangle and would clip a line wider than it.

#include <QString>
#include <QVector>
#include <functional>

class QFontMetrics;

namespace TextWrap {

// Chinese, Japanese and their punctuation: written without spaces between
// words, so a line may be broken between two of them.
bool isCjk(QChar c);

// A place where a line may be broken: the first line ends before `at`, the
// next begins at `next` (after the spaces the break drops).
struct Break
{
    int at = 0;
    int next = 0;
};

// The places where line may be broken, in order: at every run of spaces
// that has text before it, and between two CJK characters unless the
// second is a closing or other punctuation mark (no line begins with "，"
// or "）") or the first an opening one. The line holds no line break.
QVector<Break> breaks(const QString& line);

// The text with every line wider than `width` broken at its last break that
// still fits, the spaces at a break dropped; `advance` gives a piece's width
// in pixels. The line breaks the text holds stay ("\r\n" or "\n"), and a
// line that fits stays as it is. A piece without a break narrower than the
// width (a long word) is kept whole on a line of its own.
QString wrap(const QString& text, int width, const std::function<int(const QString&)>& advance);

// The same, measured in a font.
QString wrap(const QString& text, int width, const QFontMetrics& metrics);

} // namespace TextWrap
