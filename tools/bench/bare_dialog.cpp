// The yardstick of tools/bench/run: the menu's dialog template with nothing
// in it, built with the same toolchain and compile options (CMakeLists.txt),
// ending on a press.
#include <windows.h>

static INT_PTR CALLBACK BareDialogProc(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)
        EndDialog(window, 0);
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    DialogBoxParamA(instance, "DLG_MASTER", NULL, BareDialogProc, 0);
    return 0;
}
