#pragma once
// Draws the picture a camera sees of an opened mold: the mold half with its
// guide pillars, ejector pins, runner and cavities, either empty or holding
// a moulded part. The demo's cameras serve these pictures, so that a
// detection taught on the empty mold passes on it and fails on a part left
// behind.

#include <QImage>
#include <QSize>

namespace MoldPicture {

// layout 0: one large box-shaped cavity; layout 1: two round cavities.
// The same arguments always give the same picture.
QImage draw(const QSize& size, bool withPart, int layout = 0);

} // namespace MoldPicture
