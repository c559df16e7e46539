#pragma once

// Qt on Wayland loads its hardware buffer integration (EGL, and through Mesa a
// graphics driver: on a machine without a graphics card LLVM's llvmpipe, some 50 MB
// resident) only to learn whether it may draw window decorations of its own, though
// a raster window never draws with it. Where the compositor draws the decorations
// itself (it offers xdg-decoration, as wlroots compositors and KWin do), Qt would not
// draw its own anyway: it is told so before it starts, and loads nothing of that.
// Where the compositor leaves decorations to the program (GNOME's), Qt draws them and
// the integration stays.

namespace toolkit::qt {

// Before the QApplication is made; leaves QT_WAYLAND_DISABLE_WINDOWDECORATION alone
// where the user set it.
void leaveDecorationsToCompositor();

} // namespace toolkit::qt
