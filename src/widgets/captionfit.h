#pragma once
// The widgets' side of fitting a text into its place (textfit.h): which
// place a caption has on its screen, and the opt-in of a screen's labels
// and buttons. The kit's check box, combo box and edit-box title always
// fit their texts; a screen turns fitting on for its own labels and
// buttons with one call.

#include <QRect>

class QAbstractButton;
class QLabel;
class QPainter;
class QString;
class QWidget;

// Every plain-text label, check box, radio button and ColorButton under
// root (root included) draws its text fitted from now on, whenever it does
// not fit its place; one that fits is drawn as before.
void fitCaptions(QWidget* root);
// The same for one label, and for one check box or radio button.
void fitLabel(QLabel* label);
void fitChoice(QAbstractButton* button);

// Draws text into room as QPainter::drawText does, fitted into room in the
// painter's font.
void drawFittedText(QPainter& painter, const QRect& room, int flags, const QString& text);

// A caption beside a field in a row layout: never narrower than it is
// now, and as wide as its text needs as far as the row has room (the room
// the field leaves).
void giveCaptionRoom(QLabel* caption);

// Where a caption drawn in rect (widget coordinates) may go: rect inside
// the parent's area, ending a few pixels before a visible sibling that
// begins to its right at the same height, and clear of siblings that reach
// into its upper or lower half.
QRect captionRoom(const QWidget* widget, const QRect& rect);
