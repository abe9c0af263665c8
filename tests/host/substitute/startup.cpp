// The launcher's start-up inputs: its module path, the user's language, and
// the standard handles and handle table its parent handed it.
#include "internal.h"

#include <string.h>

// Keeps the launcher's start-up inputs in Host: tests set them here, and the API substitutes below
// read them back. These are the module path, the language, the three standard handles with a file
// type for each handle value, and the inherited handle table, which GetStartupInfoA exposes
// through lpReserved2.
void HostSetModulePath(const std::string &path)
{
    Host.modulePath = path;
}

void HostSetLanguage(LANGID language)
{
    Host.language = language;
}

DWORD WINAPI GetModuleFileNameA(HINSTANCE module, LPSTR buffer, DWORD size)
{
    HostCall call = {};
    call.op = OP_GetModuleFileNameA;
    call.handle = (uintptr_t)module;
    call.values[0] = (int)size;
    HostRecord(call);
    if (HostFailing(OP_GetModuleFileNameA))
        return 0;
    DWORD length = (DWORD)Host.modulePath.size();
    // Copies at most size bytes. A 300-byte path with size 260 returns 260, unterminated; a
    // 14-byte path with size 260 returns 14, followed by a zero.
    DWORD copied = length < size ? length : size;
    for (DWORD i = 0; i < copied; i++)
        buffer[i] = Host.modulePath[i];
    if (copied < size)
        buffer[copied] = '\0';
    return copied;
}

LANGID WINAPI GetUserDefaultLangID(void)
{
    HostCall call = {};
    call.op = OP_GetUserDefaultLangID;
    HostRecord(call);
    return Host.language;
}

static int StandardIndex(DWORD which)
{
    // Maps input, output and error to indexes 0, 1 and 2; any other value gives -1.
    static const DWORD order[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; i++) {
        if (order[i] == which)
            return i;
    }
    return -1;
}

void HostSetStdHandle(DWORD which, HANDLE handle, DWORD fileType)
{
    int index = StandardIndex(which);
    // An unknown stream is ignored.
    if (index < 0)
        return;
    Host.stdHandles[index] = handle;
    // Types are kept per handle value, so one handle set for two streams has a single type.
    Host.fileTypes[(uintptr_t)handle] = fileType;
}

void HostSetInheritedTable(const std::vector<BYTE> &bytes)
{
    Host.hasInheritedTable = true;
    Host.inheritedTable = bytes;
}

const BYTE *HostInheritedTable()
{
    return Host.hasInheritedTable ? Host.inheritedTable.data() : nullptr;
}

void WINAPI GetStartupInfoA(LPSTARTUPINFOA startupInfo)
{
    memset(startupInfo, 0, sizeof *startupInfo);
    startupInfo->cb = sizeof *startupInfo;
    if (Host.hasInheritedTable) {
        // The count is cut to a WORD. The pointer stays valid only until the table is replaced or
        // the state is reset.
        startupInfo->cbReserved2 = (WORD)Host.inheritedTable.size();
        startupInfo->lpReserved2 = Host.inheritedTable.data();
    }
}

HANDLE WINAPI GetStdHandle(DWORD which)
{
    int index = StandardIndex(which);
    // An unknown stream gives INVALID_HANDLE_VALUE with ERROR_INVALID_HANDLE.
    if (index < 0) {
        Host.lastError = ERROR_INVALID_HANDLE;
        return INVALID_HANDLE_VALUE;
    }
    return Host.stdHandles[index];
}

DWORD WINAPI GetFileType(HANDLE file)
{
    auto found = Host.fileTypes.find((uintptr_t)file);
    // A handle never given a type returns FILE_TYPE_UNKNOWN and leaves ERROR_INVALID_HANDLE.
    if (found == Host.fileTypes.end()) {
        Host.lastError = ERROR_INVALID_HANDLE;
        return FILE_TYPE_UNKNOWN;
    }
    return found->second;
}
