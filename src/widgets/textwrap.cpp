#include "widgets/textwrap.h"

#include <QFontMetrics>
#include <QStringList>

namespace TextWrap {

namespace {

bool opens(QChar c)
{
    const QChar::Category k = c.category();
    return k == QChar::Punctuation_Open || k == QChar::Punctuation_InitialQuote;
}

bool closes(QChar c)
{
    const QChar::Category k = c.category();
    return k == QChar::Punctuation_Close || k == QChar::Punctuation_FinalQuote || k == QChar::Punctuation_Other;
}

// One line without its break, broken into pieces that fit where it can be.
QStringList wrapLine(const QString& line, int width, const std::function<int(const QString&)>& advance)
{
    if (advance(line) <= width)
        return {line};
    const QVector<Break> places = breaks(line);
    QStringList pieces;
    int from = 0;
    int i = 0; // the first break after `from`
    while (true) {
        while (i < places.size() && places[i].at <= from)
            ++i;
        const QString rest = line.mid(from);
        if (i == places.size() || advance(rest) <= width) {
            pieces << rest;
            break;
        }
        // The last break whose line fits; the first when none does.
        int take = i;
        for (int j = i + 1; j < places.size() && advance(line.mid(from, places[j].at - from)) <= width; ++j)
            take = j;
        pieces << line.mid(from, places[take].at - from);
        from = places[take].next;
        if (from >= line.size())
            break; // only spaces were left, and they went with the break
    }
    return pieces;
}

} // namespace

bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2e80 && u <= 0x9fff)     // radicals, punctuation, kana, ideographs
           || (u >= 0xf900 && u <= 0xfaff)  // compatibility ideographs
           || (u >= 0xfe30 && u <= 0xfe4f)  // compatibility forms
           || (u >= 0xff00 && u <= 0xffef); // full and half width forms
}

QVector<Break> breaks(const QString& line)
{
    QVector<Break> out;
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        if (line[i] == QLatin1Char(' ')) {
            int end = i;
            while (end < n && line[end] == QLatin1Char(' '))
                ++end;
            if (i > 0)
                out.append({i, end});
            i = end - 1;
        } else if (i > 0 && isCjk(line[i - 1]) && isCjk(line[i]) && !opens(line[i - 1]) && !closes(line[i])) {
            out.append({i, i});
        }
    }
    return out;
}

QString wrap(const QString& text, int width, const std::function<int(const QString&)>& advance)
{
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        const bool cr = line.endsWith(QLatin1Char('\r'));
        if (cr)
            line.chop(1);
        QStringList pieces = wrapLine(line, width, advance);
        if (cr)
            pieces.last() += QLatin1Char('\r');
        out << pieces;
    }
    return out.join(QLatin1Char('\n'));
}

QString wrap(const QString& text, int width, const QFontMetrics& metrics)
{
    return wrap(text, width, [&metrics](const QString& piece) { return metrics.horizontalAdvance(piece); });
}

} // namespace TextWrap
