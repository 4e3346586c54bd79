#include "widgets/textfit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <QVector>
#include <algorithm>

#include "widgets/textwrap.h"

namespace {

const QString kEllipsis = QStringLiteral("...");

QStringList linesOf(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    return t.split(QLatin1Char('\n'));
}

QFont sized(QFont font, int px)
{
    font.setPixelSize(px);
    return font;
}

QSize blockSize(const QStringList& lines, const QFont& font)
{
    const QFontMetrics fm(font);
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return {width, fm.height() + fm.lineSpacing() * int(lines.size() - 1)};
}

// Whether lines fit room. Across, their advance; up and down, their ink: a
// block centred in a room lower than the font's height is still seen whole
// while the overhang stays in the space the font keeps above its highest
// and below its lowest strokes.
bool fits(const QStringList& lines, const QFont& font, const QSize& room)
{
    const QSize b = blockSize(lines, font);
    if (b.width() > room.width())
        return false;
    if (b.height() <= room.height())
        return true;
    const QFontMetrics fm(font);
    const int above = fm.ascent() + fm.tightBoundingRect(lines.first()).top();
    const int below = fm.descent() - fm.tightBoundingRect(lines.last()).bottom() - 1;
    return b.height() - 2 * std::max(0, std::min(above, below)) <= room.height();
}

// The largest pixel size from `from` down to `floor` at which lines fit
// room; 0 when none does.
int largestFitting(const QStringList& lines, const QFont& font, int from, int floor, const QSize& room)
{
    for (int px = from; px >= floor; --px)
        if (fits(lines, sized(font, px), room))
            return px;
    return 0;
}

// Two lines of a text joined into one: with a space between words, with
// nothing between CJK characters (which are written without spaces).
QString joined(const QString& a, const QString& b)
{
    const QString left = a.trimmed();
    const QString right = b.trimmed();
    if (left.isEmpty() || right.isEmpty())
        return left + right;
    if (TextWrap::isCjk(left.back()) || TextWrap::isCjk(right.front()))
        return left + right;
    return left + QLatin1Char(' ') + right;
}

QString joinedLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text = joined(text, line);
    return text;
}

// The ways of putting text on two lines: its own lines gathered in two
// groups (the first *own forms), and the break (at a space or between two
// CJK characters) that makes the wider of the two lines the narrowest.
QVector<QStringList> twoLineForms(const QStringList& given, const QString& flat, const QFont& font, int* own)
{
    QVector<QStringList> forms;
    for (int at = 1; at < given.size(); ++at)
        forms.append({joinedLines(given.mid(0, at)), joinedLines(given.mid(at))});
    *own = int(forms.size());
    const QFontMetrics fm(font);
    QStringList best;
    int bestWidth = 0;
    for (const TextWrap::Break& b : TextWrap::breaks(flat)) {
        const QStringList lines{flat.left(b.at).trimmed(), flat.mid(b.next).trimmed()};
        const int width = std::max(fm.horizontalAdvance(lines[0]), fm.horizontalAdvance(lines[1]));
        if (best.isEmpty() || width < bestWidth) {
            best = lines;
            bestWidth = width;
        }
    }
    if (!best.isEmpty())
        forms.append(best);
    return forms;
}

// The longest start of text that, followed by "...", is at most width wide.
QString elided(const QString& text, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    int lo = 0;
    int hi = int(text.size());
    while (lo < hi) { // the longest length whose elided form fits
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid).trimmed() + kEllipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo).trimmed() + kEllipsis;
}

} // namespace

int fontPixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

FittedText fitText(const QString& text, const QFont& font, const QSize& room)
{
    const QStringList given = linesOf(text);
    if (text.isEmpty() || fits(given, font, room))
        return {text, font, FittedText::AsGiven};
    const int base = fontPixelSize(font);
    const int oneFloor = (base * 4 + 4) / 5; // four fifths, rounded up
    const int twoFloor = (base * 2 + 2) / 3; // two thirds, rounded up

    if (const int px = largestFitting(given, font, base - 1, oneFloor, room))
        return {given.join(QLatin1Char('\n')), sized(font, px), FittedText::Smaller};

    const QString flat = joinedLines(given).simplified();
    // The form that fits in the largest size; of equal ones the text's own
    // lines before a break of ours, then the best balanced.
    int own = 0;
    const QVector<QStringList> forms = twoLineForms(given, flat, font, &own);
    QStringList two;
    int twoPx = 0;
    int twoWidth = 0;
    bool twoOwn = false;
    for (int i = 0; i < forms.size(); ++i) {
        const int px = largestFitting(forms[i], font, base, std::max(twoFloor, twoPx), room);
        const int width = blockSize(forms[i], font).width();
        const bool isOwn = i < own;
        const bool better =
            px > twoPx || (px == twoPx && px > 0 && (isOwn > twoOwn || (isOwn == twoOwn && width < twoWidth)));
        if (better) {
            two = forms[i];
            twoPx = px;
            twoWidth = width;
            twoOwn = isOwn;
        }
    }
    if (twoPx > 0)
        return {two.join(QLatin1Char('\n')), sized(font, twoPx), FittedText::TwoLines};

    // Elided: on two lines in the largest size whose two lines fit the
    // height, the first broken where it may be; else on one line.
    const bool breakable = !TextWrap::breaks(flat).isEmpty();
    for (int px = oneFloor; px >= twoFloor && breakable; --px) {
        const QFont f = sized(font, px);
        const QFontMetrics fm(f);
        if (fm.height() + fm.lineSpacing() > room.height())
            continue;
        const QString first = TextWrap::wrap(flat, room.width(), fm).section(QLatin1Char('\n'), 0, 0);
        if (fm.horizontalAdvance(first) > room.width())
            break; // not even the first word fits a line
        return {first + QLatin1Char('\n') + elided(flat.mid(first.size()).trimmed(), fm, room.width()), f,
                FittedText::Elided};
    }
    const QFont f = sized(font, oneFloor);
    return {elided(flat, QFontMetrics(f), room.width()), f, FittedText::Elided};
}
