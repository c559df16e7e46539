#pragma once

// The drawing screen's two buffers and the sprites, kept the same way by both
// toolkits: the hidden buffer, drawn on, and the picture the last flip showed. Every
// picture here is kept for a screen: its pixels carry raster::Opaque, so that the
// desktop hands the shown picture to Qt as it stands, without converting it.

#include "toolkit/common/raster.h"

namespace toolkit::drawing {

// Makes the hidden buffer and the shown picture width x height, black.
void resizeHiddenBuffer(int width, int height);
const raster::Image& hiddenBuffer();
// What the last flip of the buffers showed; black before the first. Nothing draws
// on it.
const raster::Image& shownPicture();
// The flip between two buffers: the hidden buffer becomes the shown picture, and
// the picture shown so far becomes the hidden buffer, to be drawn on anew. Nothing
// is copied. Returns the shown picture.
const raster::Image& flipBuffers();
// Forgets every sprite and both buffers.
void releaseAll();

} // namespace toolkit::drawing
