// The Windows side of the differential check: each world made for real under
// Wine (files and folders on C: and on D:, the scratch folder run.sh maps as
// the disc drive; the environment; the current folder; the uninstall entry;
// the launcher's file at the module path), the program's own code run on it
// (compiled with standins.h, so that no program starts and the process does
// not end), and the record printed for the host side to compare.
//
// differential-test.exe FIRST COUNT CODE_PAGE MODULE_DLL
// differential-test.exe --exit CODE   (run by itself: a process that ended with CODE)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/install.h"
#include "world.h"

#define UNINSTALL_PARENT "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
#define UNINSTALL_KEY_NAME "Tervalon"
// Either width writes the entry where the program reads it: in the 32-bit view.
#define WRITE_ACCESS (KEY_ALL_ACCESS | KEY_WOW64_32KEY)
#define TEXT_SIZE 1024

static const World *Current;
static HANDLE WorldHeap;
static void *ExitJump[5];
// A process that has ended with each of the program files' exit codes: a
// started program is handed copies of its handles, so the wait and the
// exit code are the system's own.
static PROCESS_INFORMATION Ended[WORLD_EXIT_CODES];

// A variable as the system holds it: read with the wide call, since Wine's
// GetEnvironmentVariableA cuts double-byte values short.
static void ReadVariable(const char *name, char *value, int size)
{
    WCHAR wideName[16];
    WCHAR wide[TEXT_SIZE];
    value[0] = '\0';
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 16);
    DWORD length = GetEnvironmentVariableW(wideName, wide, TEXT_SIZE);
    if (length != 0 && length < TEXT_SIZE)
        WideCharToMultiByte(CP_ACP, 0, wide, -1, value, size, NULL, NULL);
}

static void DriveVariableOf(const char *directory, char *value, int size)
{
    value[0] = '\0';
    if (directory[0] == '\0' || directory[1] != ':')
        return;
    char drive = directory[0] >= 'a' && directory[0] <= 'z' ? (char)(directory[0] - 'a' + 'A') : directory[0];
    char name[] = {'=', drive, ':', '\0'};
    ReadVariable(name, value, size);
}

BOOL WINAPI WorldCreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                                BOOL, DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION information)
{
    char directory[TEXT_SIZE];
    char variable[TEXT_SIZE];
    GetCurrentDirectoryA(sizeof directory, directory);
    DriveVariableOf(directory, variable, sizeof variable);
    // What the system would start: the file the name opens, if it is one of
    // the world's programs ("MZP" and its exit code).
    HANDLE file = CreateFileA(application, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    DWORD error = ERROR_SUCCESS;
    BYTE head[4] = {0, 0, 0, 0};
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
    } else {
        DWORD read = 0;
        ReadFile(file, head, sizeof head, &read, NULL);
        CloseHandle(file);
        if (read != sizeof head || memcmp(head, "MZP", 3) != 0)
            error = ERROR_BAD_EXE_FORMAT;
    }
    RecordStart(application, commandLine != NULL ? commandLine : "", directory, variable, error == ERROR_SUCCESS,
                error == ERROR_SUCCESS ? head[3] : error);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    for (int i = 0; i < WORLD_EXIT_CODES; i++) {
        if (WorldExitCodes[i] != head[3])
            continue;
        HANDLE self = GetCurrentProcess();
        DuplicateHandle(self, Ended[i].hProcess, self, &information->hProcess, 0, FALSE, DUPLICATE_SAME_ACCESS);
        DuplicateHandle(self, Ended[i].hThread, self, &information->hThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
        information->dwProcessId = Ended[i].dwProcessId;
        information->dwThreadId = Ended[i].dwThreadId;
    }
    return TRUE;
}

void WINAPI WorldExitProcess(UINT code)
{
    RecordExit(code);
    __builtin_longjmp(ExitJump, 1);
}

DWORD WINAPI WorldGetFileAttributesA(LPCSTR path)
{
    DWORD attributes = GetFileAttributesA(path);
    DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    RecordProbe(path, attributes, error);
    SetLastError(error);
    return attributes;
}

BOOL WINAPI WorldSetCurrentDirectoryA(LPCSTR path)
{
    BOOL done = SetCurrentDirectoryA(path);
    DWORD error = done ? 0 : GetLastError();
    RecordChangeDirectory(path, done, error);
    SetLastError(error);
    return done;
}

HANDLE WINAPI WorldGetProcessHeap(void)
{
    return WorldHeap != NULL ? WorldHeap : GetProcessHeap();
}

// Wine takes the user's language from the locale of the whole process; the
// call only hands the number over, so the world's number is handed instead.
LANGID WINAPI WorldGetUserDefaultLangID(void)
{
    return Current->language;
}

static void SetupFailed(const char *what, const char *path)
{
    fprintf(RecordFile, "setup: cannot %s \"%s\", error %lu\n", what, path, GetLastError());
}

static bool MakeEntry(const WorldEntry &entry, const char *moduleFile)
{
    if (entry.kind == ENTRY_FOLDER)
        return CreateDirectoryA(entry.path, NULL) != FALSE;
    if (strcmp(entry.path, Current->modulePath) == 0)
        return CopyFileA(moduleFile, entry.path, FALSE) != FALSE;
    HANDLE file = CreateFileA(entry.path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BYTE program[4] = {'M', 'Z', 'P', (BYTE)entry.exitCode};
    const char *text = "text";
    DWORD written;
    BOOL done = entry.kind == ENTRY_PROGRAM ? WriteFile(file, program, sizeof program, &written, NULL)
                                            : WriteFile(file, text, 4, &written, NULL);
    CloseHandle(file);
    return done != FALSE;
}

static bool MakeUninstallEntry(const World &world)
{
    HKEY parent;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_PARENT, 0, NULL, 0, WRITE_ACCESS, NULL, &parent, NULL) !=
        ERROR_SUCCESS)
        return false;
    RegDeleteKeyA(parent, UNINSTALL_KEY_NAME);
    bool made = true;
    if (world.uninstall != UNINSTALL_NO_KEY) {
        HKEY key;
        made = RegCreateKeyExA(parent, UNINSTALL_KEY_NAME, 0, NULL, 0, WRITE_ACCESS, NULL, &key, NULL) ==
               ERROR_SUCCESS;
        // The bytes as they are: given a string without its zero, with a zero
        // byte just after, RegSetValueExA counts that zero too (as NT does).
        BYTE data[WORLD_VALUE_BYTES + 1];
        memcpy(data, world.value, (size_t)world.valueLength);
        data[world.valueLength] = 0xBD;
        if (made && world.uninstall == UNINSTALL_VALUE)
            made = RegSetValueExA(key, UNINSTALL_VALUE_NAME, 0, world.valueType, data, (DWORD)world.valueLength) ==
                   ERROR_SUCCESS;
        if (made)
            RegCloseKey(key);
    }
    RegCloseKey(parent);
    return made;
}

static HMODULE MakeWorldForReal(const World &world, const char *moduleFile)
{
    for (int i = 0; i < world.entryCount; i++) {
        if (!MakeEntry(world.entries[i], moduleFile))
            SetupFailed("make", world.entries[i].path);
    }
    SetEnvironmentVariableA("PATH", world.hasPath ? world.path : NULL);
    SetEnvironmentVariableA("=C:", world.driveVariables[0][0] != '\0' ? world.driveVariables[0] : NULL);
    SetEnvironmentVariableA("=D:", world.driveVariables[1][0] != '\0' ? world.driveVariables[1] : NULL);
    if (!SetCurrentDirectoryA(world.currentDirectory))
        SetupFailed("enter", world.currentDirectory);
    if (!MakeUninstallEntry(world))
        SetupFailed("write the uninstall entry of", UNINSTALL_KEY_NAME);
    HMODULE module = LoadLibraryExA(world.modulePath, NULL, DONT_RESOLVE_DLL_REFERENCES);
    if (module == NULL)
        SetupFailed("load", world.modulePath);
    return module;
}

// Everything made goes again, children first; a world that leaves anything
// behind would change the next, so that ends the run.
static bool RemoveWorld(const World &world, HMODULE module)
{
    if (module != NULL)
        FreeLibrary(module);
    SetCurrentDirectoryA("C:\\");
    for (int i = world.entryCount - 1; i >= 0; i--) {
        const WorldEntry &entry = world.entries[i];
        BOOL removed = entry.kind == ENTRY_FOLDER ? RemoveDirectoryA(entry.path) : DeleteFileA(entry.path);
        if (!removed && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
            printf("FAIL: world %lu: cannot remove \"%s\", error %lu\n", world.number, entry.path, GetLastError());
            return false;
        }
    }
    return true;
}

static void RunWorld(const World &world, const char *moduleFile)
{
    Current = &world;
    RecordWorld(&world);
    HMODULE module = MakeWorldForReal(world, moduleFile);
    WorldHeap = HeapCreate(0, 0, 0);
    RunStartUp(module);
    if (__builtin_setjmp(ExitJump) == 0)
        RunRequest(&world);
    HeapDestroy(WorldHeap);
    WorldHeap = NULL;
    char directory[TEXT_SIZE];
    char driveC[TEXT_SIZE];
    char driveD[TEXT_SIZE];
    GetCurrentDirectoryA(sizeof directory, directory);
    ReadVariable("=C:", driveC, sizeof driveC);
    ReadVariable("=D:", driveD, sizeof driveD);
    RecordAfter(directory, driveC, driveD, WorldRepaints());
    if (!RemoveWorld(world, module)) {
        fflush(stdout);
        exit(1);
    }
}

static bool StartEnded(const char *self, int index)
{
    char commandLine[TEXT_SIZE];
    snprintf(commandLine, sizeof commandLine, "\"%s\" --exit %d", self, WorldExitCodes[index]);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(self, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &Ended[index]))
        return false;
    return WaitForSingleObject(Ended[index].hProcess, 120000) == WAIT_OBJECT_0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--exit") == 0)
        return atoi(argv[2]);
    if (argc != 5) {
        printf("usage: differential-test FIRST COUNT CODE_PAGE MODULE_DLL\n");
        return 2;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    RecordFile = stdout;
    unsigned long first = strtoul(argv[1], NULL, 10);
    unsigned long count = strtoul(argv[2], NULL, 10);
    int codePage = atoi(argv[3]);
    if ((int)GetACP() != codePage) {
        printf("FAIL: the code page is %u, not %d: the locale is missing\n", GetACP(), codePage);
        return 1;
    }
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    for (int i = 0; i < WORLD_EXIT_CODES; i++) {
        if (!StartEnded(self, i)) {
            printf("FAIL: cannot run %s (error %lu)\n", self, GetLastError());
            return 1;
        }
    }
    unsigned long leftOut = 0;
    static World world;
    for (unsigned long number = first; number < first + count; number++) {
        MakeWorld(number, codePage, &world);
        if (world.leftOut != NULL) {
            RecordLeftOut(&world);
            leftOut++;
            continue;
        }
        RunWorld(world, argv[4]);
    }
    RecordEnd(first, count, leftOut);
    return 0;
}
