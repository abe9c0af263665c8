// The process's entry point in the Windows builds. The program links no C
// run-time: a bare Windows 95 has no MSVCRT.DLL, and the menu is the first
// program the disc runs, before any setup could install one. All the process
// needs before WinMain is its module handle; WinMain's result ends it.
#include "program/program.h"

extern "C" void WINAPI ProgramEntry(void)
{
    char noArguments[] = "";
    ExitProcess((UINT)WinMain(GetModuleHandleA(NULL), NULL, noArguments, SW_SHOWDEFAULT));
}
