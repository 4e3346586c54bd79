#include "widgets/textwrap.h"

#include <QFontMetrics>
#include <QStringList>

namespace TextWrap {

namespace {

// One line without its break, broken into pieces that fit where it can be.
QStringList wrapLine(const QString& line, int width, const std::function<int(const QString&)>& advance)
{
    if (advance(line) <= width)
        return {line};
    const QStringList words = line.split(QLatin1Char(' '));
    QStringList pieces;
    QString current = words.first();
    for (int i = 1; i < words.size(); ++i) {
        const QString longer = current + QLatin1Char(' ') + words.at(i);
        if (advance(longer) <= width) {
            current = longer;
        } else {
            pieces << current;
            current = words.at(i);
        }
    }
    pieces << current;
    return pieces;
}

} // namespace

QString atSpaces(const QString& text, int width, const std::function<int(const QString&)>& advance)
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

QString atSpaces(const QString& text, int width, const QFontMetrics& metrics)
{
    return atSpaces(text, width, [&metrics](const QString& piece) { return metrics.horizontalAdvance(piece); });
}

} // namespace TextWrap
