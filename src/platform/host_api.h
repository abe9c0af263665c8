// Our own declarations of the Win32 types, constants and calls the program
// uses, for the host build. Sizes follow Win32: DWORD and LONG are 32 bits,
// handles and message parameters are pointer-sized. The calls themselves
// are implemented in memory by tests/host/substitute.
#ifndef AUTORUN_HOST_API_H
#define AUTORUN_HOST_API_H

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define WINAPIV
#define CALLBACK

// BOOL is a plain int and success is any nonzero value, so callers compare a result with FALSE, as
// ReadWorkArea does, and never with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
// Fixed-width types keep WORD at 16 bits and DWORD, LONG and ULONG at 32 on an LP64 host, where
// long is 64 bits; the menu splits lParam into two signed 16-bit halves, so WORD must be exactly
// 16 bits.
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef char CHAR;
typedef WORD LANGID;
typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
// LPARAM is signed and pointer-sized, so the menu first casts a packed lParam to DWORD before it
// takes the two halves apart.
typedef INT_PTR LPARAM;
typedef INT_PTR LRESULT;
typedef CHAR *LPSTR;
typedef const CHAR *LPCSTR;
typedef BYTE *LPBYTE;
typedef DWORD *LPDWORD;
typedef void *LPVOID;
typedef void *HANDLE;

// Each handle type points to a struct type of its own, so passing an HDC where an HWND is expected
// fails to compile, while NULL still converts to every handle type.
#define HOST_DECLARE_HANDLE(name) \
    struct name##__ { int unused; }; \
    typedef struct name##__ *name
HOST_DECLARE_HANDLE(HWND);
HOST_DECLARE_HANDLE(HDC);
HOST_DECLARE_HANDLE(HINSTANCE);
HOST_DECLARE_HANDLE(HKEY);
HOST_DECLARE_HANDLE(HBITMAP);
HOST_DECLARE_HANDLE(HMONITOR);
// HMODULE is the same type as HINSTANCE, so GetModuleHandleA's result goes straight into WinMain's
// instance parameter, as ProgramEntry passes it.
typedef HINSTANCE HMODULE;
// FARPROC takes no arguments, so ReadWorkArea casts GetProcAddress's result through void (*)(void)
// into its own typed pointers before calling them.
typedef INT_PTR(WINAPI *FARPROC)(void);
// HGDIOBJ is untyped, so an HBITMAP reaches SelectObject and DeleteObject through the implicit
// conversion to a void pointer.
typedef void *HGDIOBJ;
typedef HKEY *PHKEY;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// Only the low 16 bits of the number survive, turned into a pointer, so a resource ID rides in the
// name argument: 70000 would arrive as 4464.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))

// System error codes.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_BAD_NETPATH 53L
#define ERROR_BAD_NET_NAME 67L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_ELEVATION_REQUIRED 740L
#define ERROR_CANCELLED 1223L

// Registry.
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

// Window messages.
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_ERASEBKGND 0x0014u
#define WM_NCHITTEST 0x0084u
#define WM_KEYDOWN 0x0100u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u

#define SRCCOPY 0x00CC0020u
#define SPI_GETWORKAREA 48u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define MONITOR_DEFAULTTONULL 0u
#define MONITOR_DEFAULTTOPRIMARY 1u
// With MONITOR_DEFAULTTONEAREST, MonitorFromPoint gives the closest monitor even for a point that
// lies on no screen.
#define MONITOR_DEFAULTTONEAREST 2u
#define MONITORINFOF_PRIMARY 1u

// Base services.
#define INFINITE 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
// All bits set at pointer width, which is a different value from NULL.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
// Each standard handle selector is a small negative number wrapped into a DWORD: -10 becomes
// 0xFFFFFFF6.
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define FILE_TYPE_UNKNOWN 0u
#define FILE_TYPE_DISK 1u
#define FILE_TYPE_CHAR 2u
#define FILE_TYPE_PIPE 3u
#define HEAP_ZERO_MEMORY 0x08u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SW_SHOWNORMAL 1

typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// RECT stores right and bottom, not a width and height, so the menu derives each size as right
// minus left; a client rectangle starts at 0,0, so its right and bottom give the client size.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

// What GetMonitorInfoA fills; the program looks the call up at run time.
typedef struct tagMONITORINFO {
    // cbSize must hold sizeof the structure before GetMonitorInfoA fills it, and ReadWorkArea sets
    // it first.
    DWORD cbSize;
    RECT rcMonitor;
    // rcWork leaves out the taskbar and other reserved edges, while rcMonitor covers the whole
    // screen; the window is placed by rcWork.
    RECT rcWork;
    DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

// CreateProcessA fills both handles, and the caller must close each one; the host side counts any
// that stay open as process and thread handles left behind.
typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct _SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void *lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;

// USER32
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init);
// EndDialog only marks the dialog to end, and DialogBoxParamA returns once the procedure itself
// has returned, so PressButton returns normally after calling it.
BOOL WINAPI EndDialog(HWND window, INT_PTR result);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL WINAPI SystemParametersInfoA(UINT action, UINT parameter, LPVOID data, UINT update);
// Each DC from GetDC is paired with a ReleaseDC on the same window, as DrawSlotBitmap does before
// it returns.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
// wsprintfA is variadic, so it is marked WINAPIV rather than WINAPI; both expand to nothing here.
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);
// CharNextA steps over one character, which can be two bytes in a double-byte code page such as
// 932.
LPSTR WINAPI CharNextA(LPCSTR position);

// GDI32
HDC WINAPI CreateCompatibleDC(HDC dc);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL WINAPI DeleteDC(HDC dc);
BOOL WINAPI DeleteObject(HGDIOBJ object);

// ADVAPI32
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// If the buffer is too small, the call returns ERROR_MORE_DATA and writes the needed size back
// through size; type receives one of the REG_ codes.
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS WINAPI RegCloseKey(HKEY key);

// KERNEL32
DWORD WINAPI GetModuleFileNameA(HINSTANCE module, LPSTR buffer, DWORD size);
LANGID WINAPI GetUserDefaultLangID(void);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
DWORD WINAPI GetFileAttributesA(LPCSTR path);
BOOL WINAPI CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                           LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                           LPPROCESS_INFORMATION processInformation);
// With INFINITE, the wait blocks until the started process ends, after which GetExitCodeProcess
// can read its code.
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL WINAPI CloseHandle(HANDLE handle);
// Marked noreturn so that ProgramEntry needs no return statement after the call.
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);
void WINAPI GetStartupInfoA(LPSTARTUPINFOA startupInfo);
HANDLE WINAPI GetStdHandle(DWORD which);
DWORD WINAPI GetFileType(HANDLE file);
HANDLE WINAPI GetProcessHeap(void);
// HEAP_ZERO_MEMORY makes HeapAlloc return zeroed bytes, so no memset is needed, and the program
// defines none.
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
HMODULE WINAPI LoadLibraryA(LPCSTR name);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
// GetProcAddress returns NULL for a name the module does not export; that is how ReadWorkArea
// finds the monitor calls missing and falls back to SPI_GETWORKAREA.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);

// SHELL32
BOOL WINAPI ShellExecuteExA(LPSHELLEXECUTEINFOA info);

#endif
