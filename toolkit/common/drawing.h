#pragma once

// The drawing screen's hidden buffer and the sprites, kept the same way by both
// toolkits; each toolkit only presents the hidden buffer in its own flip. Every
// picture here is kept for a screen: its pixels carry raster::Opaque, so that the
// desktop hands the hidden buffer to Qt as it stands, without converting it.

#include "toolkit/common/raster.h"

namespace toolkit::drawing {

// Makes the hidden buffer width x height, black.
void resizeHiddenBuffer(int width, int height);
const raster::Image& hiddenBuffer();
// Hands the hidden buffer over to `shown` and takes the picture `shown` held in its
// place, as a flip between two buffers does: nothing is copied. A `shown` of another
// size is made black at the hidden buffer's size first.
void exchangeHiddenBuffer(raster::Image& shown);
// Forgets every sprite and the hidden buffer.
void releaseAll();

} // namespace toolkit::drawing
