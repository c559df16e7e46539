#pragma once

// A look inside the Linux desktop, for its tests: the widgets it made and the
// OpenAL names of the tone, found from outside the shipped library.

class QMainWindow;
class QWidget;

namespace toolkit::qt_inspect {

// Null while no main window is open.
QMainWindow* mainWindow();
// The drawing area: the main window's central widget.
QWidget* screenWidget();
// Whether startSound found an audio device: it then made an OpenAL context current.
bool audioDevice();
// The tone's OpenAL source, the one source of the current context, and its buffer;
// 0 while there is none.
unsigned toneSource();
unsigned toneBuffer();

} // namespace toolkit::qt_inspect
