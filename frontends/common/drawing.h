#pragma once

// The drawing screen's two buffers and the sprites, kept the same way by both
// toolkits: the hidden buffer, drawn on, and the picture the last flip showed. Every
// picture here is kept for a screen: its pixels carry raster::Opaque, so that the
// desktop hands the shown picture to Qt as it stands, without converting it.

#include <vector>

#include "frontends/common/raster.h"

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
// Where the picture that the last flip showed differs from the one shown before it:
// the places drawn on in either picture (each drawn on its cover), those whose pixels
// differ; the whole screen where the two are not known to share their cover. Empty
// when the picture is the same.
const std::vector<raster::Rect>& changedPlaces();
// Forgets every sprite and both buffers.
void releaseAll();

} // namespace toolkit::drawing
