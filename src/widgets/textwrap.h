#pragma once
// Line breaking for the kit's boxes, which draw a message centred in a
// fixed rectangle and would clip a line wider than it.

#include <QString>
#include <functional>

class QFontMetrics;

namespace TextWrap {

// The text with every line wider than `width` broken at its last space
// that still fits, the space dropped; `advance` gives a piece's width in
// pixels. The line breaks the text holds stay ("\r\n" or "\n"). A word
// wider than the width is kept whole on a line of its own, so text without
// spaces (Chinese, Japanese) comes back as it was.
QString atSpaces(const QString& text, int width, const std::function<int(const QString&)>& advance);

// The same, measured in a font.
QString atSpaces(const QString& text, int width, const QFontMetrics& metrics);

} // namespace TextWrap
