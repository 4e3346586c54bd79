#pragma once
// Fitting a text into the place a screen gives it, for captions and labels
// that an English (or other longer) text would overrun. A text that fits is
// left as it is, so a screen whose texts fit looks exactly as without it.
// One that does not is, in this order of preference:
//   1. drawn smaller on its lines, down to four fifths of the font's size;
//   2. broken where it may be (at a space, or between two Chinese or
//      Japanese characters, TextWrap) so that the lines balance best, onto
//      two lines in the largest size at which both fit, down to two thirds
//      of the size;
//   3. elided with "..." at its end, in four fifths of the size (on two
//      lines, the first broken where it may be, when two lines of two thirds
//      of the size fit the height).
// A text with its own line breaks keeps them while shrinking; on two lines
// its own lines are gathered in two groups first (words joined by a space,
// Chinese and Japanese without one), and it is elided as one line of text.

#include <QFont>
#include <QSize>
#include <QString>

struct FittedText
{
    enum Form
    {
        AsGiven,
        Smaller,
        TwoLines,
        Elided
    };
    QString text; // lines joined by "\n"
    QFont font;
    Form form = AsGiven;
};

// The pixel size of font (the size its point size gives on the screen when
// it has none of its own).
int fontPixelSize(const QFont& font);

FittedText fitText(const QString& text, const QFont& font, const QSize& room);
