#pragma once

// What the units of the page share: the functions of the page's script (page/*.js,
// each linked as a JavaScript library of the module's own) that they call, and the
// few moments that pass between units: the animation frame, the requester's answer,
// the keyboard's focus and the flips.
//
// The page calls the module back through the functions named lumvexor_* that each
// unit exports (EMSCRIPTEN_KEEPALIVE): key and focus changes, menu choices, chosen
// files, the animation frame.

#include <cstddef>
#include <cstdint>

extern "C" {
// Window and menus.
void lumvexor_page_setTitle(const char* title);
void lumvexor_page_openWindow();
// One entry of the menu bar, after those it goes into: its kind (MenuEntry::Kind:
// 0 a menu, 1 a sub-menu, 2 an item, 3 a separator), the index of its menu (-1 for
// the bar), an item's id, and its shown text around its mnemonic (empty for none).
void lumvexor_page_addMenuEntry(int kind, int parent, int id, const char* beforeMnemonic, const char* mnemonic,
                                const char* afterMnemonic);
void lumvexor_page_askRequesterFirst(int itemId, int largestFile);
void lumvexor_page_openAddress(const char* address);
void lumvexor_page_showEnded();
void lumvexor_page_alert(const char* message);
// The picture: width x height pixels, RGBA, of which the rectangle given is new.
void lumvexor_page_present(const std::uint8_t* rgba, int width, int height, int left, int top, int right,
                           int bottom);
void lumvexor_page_startAnimationFrames();
void lumvexor_page_stopAnimationFrames();
// Sound.
void lumvexor_page_startSound();
void lumvexor_page_loadTone(const std::uint8_t* samples, int byteCount, int channels, int bitsPerSample,
                            int samplesPerSecond);
void lumvexor_page_setToneRate(int samplesPerSecond);
void lumvexor_page_playTone(int volume);
void lumvexor_page_stopSound();
// Keyboard: the page's focus now, and the start of its key and focus events.
int lumvexor_page_hasFocus();
void lumvexor_page_startKeyboard();
// A key that the machine reads, by scan code: the browser's own use of it gives way.
void lumvexor_page_claimKey(int scanCode);
// A key of the page's keypad for touch: keypad key `key` (0 .. 16), held as the scan
// code of its place.
void lumvexor_page_addKeypadKey(int key, int scanCode);
// A ?seed=N of the page's address: 1 and the seed in *seed, or 0.
int lumvexor_page_seed(std::uint32_t* seed);
// Asks for the ROM image at ?rom=ADDRESS or #rom=ADDRESS, when the page's address has
// one (a shared link carries the image itself, as a data: address).
void lumvexor_page_openLinkedRom();
// Keeps the page's files for starts without a network (its service worker).
void lumvexor_page_keepOffline();
}

namespace toolkit::web {

// The animation frame: the moment it began, in milliseconds of the page's clock.
// False while the flip before it has not yet ended: the frame is skipped.
bool beginAnimationFrame(double time);
// Whether a flip has put a picture on in the current animation frame.
bool flippedThisFrame();

// While the file requester of the item that asks for it first is open, or its chosen
// file is still being read, the machine stands still.
bool requesterOpen();

// After a message box: every key is up until it goes down again, since the box took
// the key events while it was open.
void forgetHeldKeys();

// The menu item whose command opens the file requester: the page opens its chooser
// first and hands the command over once the chooser has answered. A file larger than
// `largestFile` bytes is not taken: the page says the machine cannot hold it, and the
// command hears a cancel.
void askRequesterFirst(int itemId, std::size_t largestFile);

} // namespace toolkit::web
