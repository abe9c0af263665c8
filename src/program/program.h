// The program as a whole, on top of every other part: WinMain (winmain.cpp)
// runs start-up, then the menu dialog, and in the Windows builds the
// process's entry point (entry.cpp) calls it. Nothing of the program
// includes this header; the tests call WinMain as the entry does.
#ifndef AUTORUN_PROGRAM_H
#define AUTORUN_PROGRAM_H

#include "platform/platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

#endif
