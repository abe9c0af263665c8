// Read before the program's own sources in the Windows-side test program:
// the calls that start a program or end the process go to stand-ins that
// record them (wine_side.cpp), as do the existence tests and directory
// changes, which still reach the system. The heap of the launch services is
// the world's own, so that a world ended inside a start frees all it held.
#ifndef AUTORUN_DIFFERENTIAL_STANDINS_H
#define AUTORUN_DIFFERENTIAL_STANDINS_H

#include <windows.h>

#define CreateProcessA WorldCreateProcessA
#define ExitProcess WorldExitProcess
#define GetFileAttributesA WorldGetFileAttributesA
#define SetCurrentDirectoryA WorldSetCurrentDirectoryA
#define GetProcessHeap WorldGetProcessHeap
#define GetUserDefaultLangID WorldGetUserDefaultLangID

BOOL WINAPI WorldCreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                                LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION information);
__attribute__((noreturn)) void WINAPI WorldExitProcess(UINT code);
DWORD WINAPI WorldGetFileAttributesA(LPCSTR path);
BOOL WINAPI WorldSetCurrentDirectoryA(LPCSTR path);
HANDLE WINAPI WorldGetProcessHeap(void);
LANGID WINAPI WorldGetUserDefaultLangID(void);

#endif
