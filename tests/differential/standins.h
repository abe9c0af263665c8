// Read before the program's own sources in the Windows-side test program:
// the calls that start a program or end the process, the existence tests
// and directory changes go to stand-ins that record them (wine_side.cpp);
// they still reach the system, which starts the world's programs for real.
// Where Wine's ANSI call departs from Windows (the environment in code page
// 932, the module path on a share), a stand-in answers as Windows does. The
// heap of the launch services is the world's own, so that a world ended
// inside a start frees all it held.
#ifndef AUTORUN_DIFFERENTIAL_STANDINS_H
#define AUTORUN_DIFFERENTIAL_STANDINS_H

#include <windows.h>

#define CreateProcessA WorldCreateProcessA
#define CloseHandle WorldCloseHandle
#define ExitProcess WorldExitProcess
#define GetFileAttributesA WorldGetFileAttributesA
#define SetCurrentDirectoryA WorldSetCurrentDirectoryA
#define GetEnvironmentVariableA WorldGetEnvironmentVariableA
#define GetModuleFileNameA WorldGetModuleFileNameA
#define GetProcessHeap WorldGetProcessHeap
#define GetUserDefaultLangID WorldGetUserDefaultLangID

BOOL WINAPI WorldCreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                                LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION information);
BOOL WINAPI WorldCloseHandle(HANDLE handle);
__attribute__((noreturn)) void WINAPI WorldExitProcess(UINT code);
DWORD WINAPI WorldGetFileAttributesA(LPCSTR path);
BOOL WINAPI WorldSetCurrentDirectoryA(LPCSTR path);
DWORD WINAPI WorldGetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
DWORD WINAPI WorldGetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
HANDLE WINAPI WorldGetProcessHeap(void);
LANGID WINAPI WorldGetUserDefaultLangID(void);

#endif
