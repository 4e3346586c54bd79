#pragma once
// What a screen shows of its texts, found by painting it the way the screen
// paints it: every text that a visible widget under a root draws (captions,
// labels, check boxes, combo boxes, headers, texts painted by the widget
// itself), where it lands and what it is clipped to.
//
// textFaults() names each text that is cut (not wholly inside the area it
// is clipped to, that is its widget, the rectangle it was drawn into, or an
// ancestor) and each that overlaps what another widget draws (its fill,
// frame, picture or text), ancestors excepted: the texts a reader cannot
// read whole.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

struct ScreenText
{
    const QWidget* widget = nullptr;
    QString text;
    QFont font;
    QRect rect; // the text's box (advance x the ink's height), root coordinates
    QRect clip; // where it may be seen, root coordinates
};

// Every text drawn by the visible widgets under root (root included), each
// widget painted alone.
QVector<ScreenText> screenTexts(QWidget* root);

enum class TextCheck
{
    Cut = 1,
    Overlap = 2,
    Both = 3
};

// "cut" and "overlap" findings, one line each, naming the text, its widget
// and the sizes; empty when every text reads whole. Overlaps mean little
// on a screen smaller than the panel, where layouts squeeze their widgets
// into each other: a test there checks cuts only.
QStringList textFaults(QWidget* root, TextCheck check = TextCheck::Both);

// With MM_SCREEN_SHOTS set (a path prefix such as /tmp/shots/before-), saves
// widget as <prefix><name>.png.
void saveScreenShot(QWidget* widget, const QString& name);
