// The program at every program's place in a world: it writes how it was
// started (its command line, its folder and that folder's per-drive
// variable, each a wide text ended by a zero) to the file the variable
// AUTORUN_DIFFERENTIAL_REPORT names, and ends with the exit code that is its
// own file's last byte. No C run-time: a few kilobytes, copied into every
// world.
#include <windows.h>

#define TEXT_SIZE 1024

static WCHAR Report[3 * TEXT_SIZE];
static WCHAR Text[TEXT_SIZE];

static DWORD Put(DWORD at, const WCHAR *text)
{
    for (DWORD i = 0; text[i] != 0 && at + 1 < 3 * TEXT_SIZE; i++)
        Report[at++] = text[i];
    Report[at++] = 0;
    return at;
}

static BYTE OwnExitCode(void)
{
    BYTE code = 1;
    // Loaded from a share, Wine names the file "UNC\server\share\...":
    // "\\?\" before it makes the path it opens.
    Text[0] = '\\';
    Text[1] = '\\';
    Text[2] = '?';
    Text[3] = '\\';
    if (GetModuleFileNameW(NULL, Text + 4, TEXT_SIZE - 4) == 0)
        return code;
    bool network = Text[4] == 'U' && Text[5] == 'N' && Text[6] == 'C' && Text[7] == '\\';
    HANDLE file = CreateFileW(network ? Text : Text + 4, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return code;
    DWORD read = 0;
    if (SetFilePointer(file, -1, NULL, FILE_END) != INVALID_SET_FILE_POINTER)
        ReadFile(file, &code, 1, &read, NULL);
    CloseHandle(file);
    return code;
}

extern "C" void WINAPI ProgramEntry(void)
{
    DWORD at = Put(0, GetCommandLineW());
    DWORD length = GetCurrentDirectoryW(TEXT_SIZE, Text);
    at = Put(at, length != 0 && length < TEXT_SIZE ? Text : L"");
    WCHAR name[] = {'=', Text[0], ':', 0};
    if (name[1] >= 'a' && name[1] <= 'z')
        name[1] = (WCHAR)(name[1] - 'a' + 'A');
    length = Text[1] == ':' ? GetEnvironmentVariableW(name, Text, TEXT_SIZE) : 0;
    at = Put(at, length != 0 && length < TEXT_SIZE ? Text : L"");
    if (GetEnvironmentVariableW(L"AUTORUN_DIFFERENTIAL_REPORT", Text, TEXT_SIZE) != 0) {
        HANDLE file = CreateFileW(Text, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        DWORD written;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, Report, at * sizeof(WCHAR), &written, NULL);
            CloseHandle(file);
        }
    }
    ExitProcess(OwnExitCode());
}
