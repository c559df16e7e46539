// The emulator on the Linux desktop (X11, Wayland). It reads no command line.
#include "shell/shell.h"

int main()
{
    return lumvexor::runEmulator();
}
