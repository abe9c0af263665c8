// The module handed to start-up in place of the launcher's own file: copied
// to the world's module path and loaded without running it, so that
// GetModuleFileNameA reports that path as the system spells it.
#include <windows.h>

extern "C" BOOL WINAPI ModuleEntry(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
