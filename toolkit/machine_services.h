#pragma once

// The services the machine calls: a message box, a random byte, the keyboard and
// the tone. Declared once; each executable links one implementation, the desktop
// (toolkit/qt) or the scripted one (toolkit/headless), and the machine core never
// knows which. The shell starts the keyboard and the sound, and loads the tone.

#include <cstdint>
#include <span>
#include <string_view>

namespace toolkit {

// A modal message box with one OK button; returns once the user has dismissed it.
void showMessageBox(std::string_view caption, std::string_view text);

// A random byte, uniform over 0 .. 255.
int randomByte();

// Keyboard. Started once, before the main window opens.
void startKeyboard();
// Takes a snapshot of all keys; false while the main window is not the active one.
bool pollKeyboard();
// From the last snapshot; every key is up while the last poll failed.
bool isScanCodeDown(int scanCode);

// Sound. Started once, before the main window opens; then the tone is loaded from a
// RIFF/WAVE image (format from its "fmt " chunk, samples from its "data" chunk).
// Without an audio device every call is silently without effect.
void startSound();
void loadTone(std::span<const std::uint8_t> wave);
// The playback rate in samples per second takes effect at once, also on a playing
// tone; a play restarts the tone from its first sample and returns at once.
// Volume 0 .. 100, 100 being full level on every channel of a stereo output; no
// spatial effect.
void setToneRate(int samplesPerSecond);
void playTone(int volume);

} // namespace toolkit
