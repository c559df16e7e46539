// The emulator on Windows: a program with windows and no console, whose entry point
// MinGW's runtime calls as a plain main. It reads no command line.
#include "shell/shell.h"

int main()
{
    return lumvexor::runEmulator();
}
