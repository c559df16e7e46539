#pragma once

// The services the machine core calls, and nothing else: a message box, a random
// byte, the keyboard's poll and keys, and the tone's rate and play. Declared once,
// beside the core; each executable links one implementation (a frontend's under
// frontends/, or the tests' double in tests/scripted/), and the core never knows
// which. Starting the keyboard and the sound is the shell's (shell/desktop_services.h).

#include <string_view>

namespace toolkit {

// A modal message box with one OK button; returns once the user has dismissed it.
void showMessageBox(std::string_view caption, std::string_view text);

// A random byte, uniform over 0 .. 255.
int randomByte();

// Keyboard, once started (startKeyboard). Takes a snapshot of all keys; false while
// the main window is not the active one.
bool pollKeyboard();
// From the last snapshot; every key is up while the last poll failed.
bool isScanCodeDown(int scanCode);

// The tone, once loaded (loadTone). The playback rate in samples per second takes
// effect at once, also on a playing tone; a play restarts the tone from its first
// sample and returns at once. Volume 0 .. 100, 100 being full level on every channel
// of a stereo output; no spatial effect. Without an audio device both are silently
// without effect.
void setToneRate(int samplesPerSecond);
void playTone(int volume);

} // namespace toolkit
