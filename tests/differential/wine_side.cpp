// The Windows side of the differential check: each world made for real under
// Wine (files and folders on C:, on D:, the scratch folder run.sh maps as the
// disc drive, and on the share; a real program, or a batch file, wherever
// the world has a program; the environment; the current folder; the
// uninstall entry; the launcher's file at the module path), the program's
// own code run on it (compiled with standins.h), and the record printed for
// the host side to compare.
//
// differential-test.exe FIRST COUNT CODE_PAGE MODULE_DLL PROGRAM_EXE
//
// Where Wine's answer to one call departs from Windows', the stand-in gives
// Windows' answer, each named below with its evidence; every other answer
// is Wine's own, the starts of programs included.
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
// The started programs write how they were started to the file this
// variable names (program.cpp).
#define REPORT_VARIABLE "AUTORUN_DIFFERENTIAL_REPORT"
// A limit only a hang reaches: a world's program ends at once.
#define PROGRAM_LIMIT_MS 60000
#define MAX_STARTS 16

static const World *Current;
static HANDLE WorldHeap;
static void *ExitJump[5];
static char ReportPath[MAX_PATH];
// The handles of started programs the program holds: each start gives two.
static HANDLE Held[MAX_STARTS * 2];
static int HeldCount;
static bool Hung;

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A variable as the system holds it: read with the wide call, since Wine's
// GetEnvironmentVariableA cuts double-byte values short.
static DWORD ReadVariable(const char *name, char *value, DWORD size)
{
    WCHAR wideName[64];
    WCHAR wide[WORLD_PATH_TEXT + 1];
    if (size > 0)
        value[0] = '\0';
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64);
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName, wide, WORLD_PATH_TEXT + 1);
    if (length == 0 || length > WORLD_PATH_TEXT)
        return 0;
    // The ANSI text's length in bytes, zero included.
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, NULL, 0, NULL, NULL);
    if (bytes <= 0)
        return 0;
    if ((DWORD)bytes > size)
        return (DWORD)bytes;
    WideCharToMultiByte(CP_ACP, 0, wide, -1, value, (int)size, NULL, NULL);
    return (DWORD)bytes - 1;
}

static void DriveVariableOf(const char *directory, char *value, DWORD size)
{
    value[0] = '\0';
    if (directory[0] == '\0' || directory[1] != ':')
        return;
    char drive = directory[0] >= 'a' && directory[0] <= 'z' ? (char)(directory[0] - 'a' + 'A') : directory[0];
    char name[] = {'=', drive, ':', '\0'};
    ReadVariable(name, value, size);
}

// GetEnvironmentVariableA returns the length in bytes of the ANSI text and
// stores that many bytes and the zero; Wine 8 counts characters in code page
// 932 and cuts the value short by one byte for each double-byte character.
// Read with the wide call, the same value is whole.
DWORD WINAPI WorldGetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    char probe[1];
    DWORD length = ReadVariable(name, buffer != NULL ? buffer : probe, buffer != NULL ? size : 0);
    if (length == 0 && GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return length;
}

// GetModuleFileNameA of a module loaded from a share gives
// "\\server\share\..."; Wine gives "UNC\server\share\...", its device path
// with the "\??\" cut off.
DWORD WINAPI WorldGetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    DWORD length = GetModuleFileNameA(module, buffer, size);
    if (length >= 4 && length < size && strncmp(buffer, "UNC\\", 4) == 0) {
        // "UNC" becomes "\": the text grows by nothing but its first byte.
        memmove(buffer + 1, buffer + 3, length - 2);
        buffer[0] = '\\';
        length -= 2;
    }
    return length;
}

static bool HasInvalidCharacter(const char *from, const char *to)
{
    for (const char *at = from; at < to; at++) {
        if ((unsigned char)*at < 0x20 || strchr("\"<>|?*", *at) != NULL)
            return true;
    }
    return false;
}

static bool DriveExists(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = (char)(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' && (GetLogicalDrives() & (1u << (letter - 'A'))) != 0;
}

/* How Windows reads a path a probe or a directory change names, where Wine
   reads it otherwise. Returns the error Windows gives without a look at the
   files, or 0 and in asked the path to ask Wine about:
   - The ANSI calls take a path of fewer than MAX_PATH characters ("In the
     ANSI version of this function, the name is limited to MAX_PATH
     characters") and fail with 206; Wine takes one of exactly 260.
   - A drive that does not exist: Windows finds no "\??\Q:" link and fails
     with ERROR_PATH_NOT_FOUND (3); Wine answers ERROR_FILE_NOT_FOUND (2)
     for all but the drive's root.
   - No redirector answers for another server: Windows fails with
     ERROR_BAD_NETPATH (53), for another share of the server with
     ERROR_BAD_NET_NAME (67); Wine, whose shares are folders of the prefix,
     with 2 or 3. Names no name may hold are left to Wine, which refuses
     them (123) as Windows does.
   - Windows takes a run of separators after the share's name for one
     (documented with its path rules); Wine refuses the path (123). With
     canonical, as the current directory is kept, the separators before the
     server's name run together too, and Windows reports that spelling. */
static DWORD WindowsReading(const char *path, char *asked, size_t size, bool canonical)
{
    size_t length = strlen(path);
    if (length >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    if (length >= 2 && path[1] == ':' && !IsSeparator(path[0]) && !DriveExists(path[0]))
        return ERROR_PATH_NOT_FOUND;
    snprintf(asked, size, "%s", path);
    if (length < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return 0;
    // Whole characters: a trail byte may equal the backslash.
    const char *server = path + 2;
    while (IsSeparator(*server))
        server++;
    const char *serverEnd = server;
    while (*serverEnd != '\0' && !IsSeparator(*serverEnd))
        serverEnd = CharNextA(serverEnd);
    const char *share = serverEnd + (*serverEnd != '\0' ? 1 : 0);
    const char *shareEnd = share;
    while (*shareEnd != '\0' && !IsSeparator(*shareEnd))
        shareEnd = CharNextA(shareEnd);
    // A server without a share, separators between the two, or names no
    // name may hold: Wine's own answer.
    if (serverEnd == server || shareEnd == share || HasInvalidCharacter(server, shareEnd))
        return 0;
    if (serverEnd - server != 6 || strncasecmp(server, "server", 6) != 0)
        return ERROR_BAD_NETPATH;
    if (shareEnd - share != 5 || strncasecmp(share, "share", 5) != 0)
        return ERROR_BAD_NET_NAME;
    size_t out = 0;
    if (canonical) {
        memcpy(asked, "\\\\", 2);
        out = 2;
    }
    bool separator = false;
    for (const char *at = canonical ? server : path; *at != '\0';) {
        const char *next = CharNextA(at);
        bool isSeparator = next == at + 1 && IsSeparator(*at);
        if (!(isSeparator && separator && at > shareEnd)) {
            for (; at < next && out + 1 < size; at++)
                asked[out++] = *at;
        }
        separator = isSeparator;
        at = next;
    }
    asked[out] = '\0';
    return 0;
}

DWORD WINAPI WorldGetFileAttributesA(LPCSTR path)
{
    char asked[TEXT_SIZE];
    DWORD error = WindowsReading(path, asked, sizeof asked, false);
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (error == 0) {
        attributes = GetFileAttributesA(asked);
        error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    }
    RecordProbe(path, attributes, error);
    SetLastError(error);
    return attributes;
}

static BOOL ChangeDirectory(const char *path, DWORD *error)
{
    char asked[TEXT_SIZE];
    *error = WindowsReading(path, asked, sizeof asked, true);
    if (*error != 0)
        return FALSE;
    BOOL done = SetCurrentDirectoryA(asked);
    *error = done ? 0 : GetLastError();
    return done;
}

BOOL WINAPI WorldSetCurrentDirectoryA(LPCSTR path)
{
    DWORD error;
    BOOL done = ChangeDirectory(path, &error);
    RecordChangeDirectory(path, done, error);
    SetLastError(error);
    return done;
}

// What the started program wrote: its command line, its folder and that
// folder's per-drive variable, each a wide text ended by a zero.
static bool ReadReport(char texts[3][TEXT_SIZE])
{
    HANDLE file = CreateFileA(ReportPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    static WCHAR wide[3 * TEXT_SIZE];
    DWORD read = 0;
    ReadFile(file, wide, sizeof wide - sizeof(WCHAR), &read, NULL);
    CloseHandle(file);
    DeleteFileA(ReportPath);
    size_t count = read / sizeof(WCHAR);
    wide[count] = 0;
    const WCHAR *at = wide;
    for (int i = 0; i < 3; i++) {
        if (at >= wide + count)
            return false;
        WideCharToMultiByte(CP_ACP, 0, at, -1, texts[i], TEXT_SIZE, NULL, NULL);
        at += wcslen(at) + 1;
    }
    return true;
}

// Wine's own CreateProcessA starts the world's program or batch file; the
// program reports how it was started. A batch file reports nothing (cmd
// runs it), so its line is the one given, in the launcher's folder.
BOOL WINAPI WorldCreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                                LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION information)
{
    char texts[3][TEXT_SIZE];
    snprintf(texts[0], TEXT_SIZE, "%s", commandLine != NULL ? commandLine : "");
    GetCurrentDirectoryA(TEXT_SIZE, texts[1]);
    DriveVariableOf(texts[1], texts[2], TEXT_SIZE);
    DeleteFileA(ReportPath);
    // The path as the probe read it. A folder: Windows refuses to start it
    // (5); Wine 8 fails with ERROR_INVALID_HANDLE (6).
    char asked[TEXT_SIZE];
    DWORD error = WindowsReading(application, asked, sizeof asked, false);
    DWORD attributes = error == 0 ? GetFileAttributesA(asked) : INVALID_FILE_ATTRIBUTES;
    BOOL started = FALSE;
    if (error == 0 && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        error = ERROR_ACCESS_DENIED;
    if (error == 0) {
        // What cmd says of a batch file goes to the record after what came before.
        fflush(RecordFile);
        started = CreateProcessA(asked, commandLine, processAttributes, threadAttributes, inherit, flags,
                                 environment, directory, startup, information);
        error = started ? 0 : GetLastError();
    }
    DWORD exitCode = 0;
    if (started) {
        if (WaitForSingleObject(information->hProcess, PROGRAM_LIMIT_MS) != WAIT_OBJECT_0) {
            Hung = true;
            TerminateProcess(information->hProcess, 1);
        }
        GetExitCodeProcess(information->hProcess, &exitCode);
        ReadReport(texts);
        if (HeldCount + 2 <= MAX_STARTS * 2) {
            Held[HeldCount++] = information->hProcess;
            Held[HeldCount++] = information->hThread;
        }
    }
    RecordStart(application, texts[0], texts[1], texts[2], started != FALSE, started ? exitCode : error);
    SetLastError(error);
    return started;
}

BOOL WINAPI WorldCloseHandle(HANDLE handle)
{
    for (int i = 0; i < HeldCount; i++) {
        if (Held[i] == handle) {
            Held[i] = Held[--HeldCount];
            break;
        }
    }
    return CloseHandle(handle);
}

void WINAPI WorldExitProcess(UINT code)
{
    RecordExit(code);
    __builtin_longjmp(ExitJump, 1);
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

static bool EndsWith(const char *text, const char *end)
{
    size_t length = strlen(text);
    size_t endLength = strlen(end);
    return length >= endLength && strcasecmp(text + length - endLength, end) == 0;
}

// A program: a copy of the reporting program with its exit code as the
// file's last byte. A batch file (cmd starts it whatever it holds) ends
// with its exit code.
static bool MakeProgram(const WorldEntry &entry, const char *programFile)
{
    if (EndsWith(entry.path, ".bat") || EndsWith(entry.path, ".cmd")) {
        HANDLE file = CreateFileA(entry.path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        char text[32];
        int length = snprintf(text, sizeof text, "@exit %d\r\n", entry.exitCode);
        DWORD written;
        BOOL done = WriteFile(file, text, (DWORD)length, &written, NULL);
        CloseHandle(file);
        return done != FALSE;
    }
    if (!CopyFileA(programFile, entry.path, TRUE))
        return false;
    HANDLE file = CreateFileA(entry.path, FILE_APPEND_DATA, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BYTE code = (BYTE)entry.exitCode;
    DWORD written;
    BOOL done = WriteFile(file, &code, 1, &written, NULL);
    CloseHandle(file);
    return done != FALSE;
}

static bool MakeEntry(const WorldEntry &entry, const char *moduleFile, const char *programFile)
{
    if (entry.kind == ENTRY_FOLDER)
        return CreateDirectoryA(entry.path, NULL) != FALSE;
    if (strcmp(entry.path, Current->modulePath) == 0)
        return CopyFileA(moduleFile, entry.path, FALSE) != FALSE;
    if (entry.kind == ENTRY_PROGRAM)
        return MakeProgram(entry, programFile);
    HANDLE file = CreateFileA(entry.path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written;
    BOOL done = WriteFile(file, "text", 4, &written, NULL);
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

static HMODULE MakeWorldForReal(const World &world, const char *moduleFile, const char *programFile)
{
    for (int i = 0; i < world.entryCount; i++) {
        if (!MakeEntry(world.entries[i], moduleFile, programFile))
            SetupFailed("make", world.entries[i].path);
    }
    SetEnvironmentVariableA("PATH", world.hasPath ? world.path : NULL);
    SetEnvironmentVariableA("=C:", world.driveVariables[0][0] != '\0' ? world.driveVariables[0] : NULL);
    SetEnvironmentVariableA("=D:", world.driveVariables[1][0] != '\0' ? world.driveVariables[1] : NULL);
    DWORD error;
    if (!ChangeDirectory(world.currentDirectory, &error))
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

static int HeldBlocks(HANDLE heap)
{
    int blocks = 0;
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heap);
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            blocks++;
    }
    HeapUnlock(heap);
    return blocks;
}

// Whether the world ran to its end and left nothing behind: a request that
// returns releases its heap blocks and the handles of what it started; one
// that ends the process leaves both to the system, as Windows would.
static bool RunWorld(const World &world, const char *moduleFile, const char *programFile)
{
    Current = &world;
    Hung = false;
    HeldCount = 0;
    RecordWorld(&world);
    HMODULE module = MakeWorldForReal(world, moduleFile, programFile);
    WorldHeap = HeapCreate(0, 0, 0);
    RunStartUp(module);
    bool exited = true;
    if (__builtin_setjmp(ExitJump) == 0) {
        RunRequest(&world);
        exited = false;
    }
    int blocks = exited ? 0 : HeldBlocks(WorldHeap);
    int handles = exited ? 0 : HeldCount;
    while (HeldCount > 0)
        CloseHandle(Held[--HeldCount]);
    HeapDestroy(WorldHeap);
    WorldHeap = NULL;
    char directory[TEXT_SIZE];
    char driveC[TEXT_SIZE];
    char driveD[TEXT_SIZE];
    GetCurrentDirectoryA(sizeof directory, directory);
    ReadVariable("=C:", driveC, sizeof driveC);
    ReadVariable("=D:", driveD, sizeof driveD);
    RecordAfter(directory, driveC, driveD, WorldRepaints());
    bool clean = true;
    if (blocks != 0 || handles != 0) {
        printf("FAIL: world %lu leaves %d heap blocks and %d handles of started programs\n", world.number, blocks,
               handles);
        clean = false;
    }
    if (Hung) {
        printf("FAIL: world %lu: a started program did not end\n", world.number);
        clean = false;
    }
    if (!RemoveWorld(world, module)) {
        fflush(stdout);
        exit(1);
    }
    return clean;
}

int main(int argc, char **argv)
{
    if (argc != 6) {
        printf("usage: differential-test FIRST COUNT CODE_PAGE MODULE_DLL PROGRAM_EXE\n");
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
    // Outside every world: C:\ holds nothing a world names.
    DWORD temp = GetTempPathA(sizeof ReportPath, ReportPath);
    if (temp == 0 || temp + 32 >= sizeof ReportPath) {
        printf("FAIL: no temporary folder\n");
        return 1;
    }
    strcat(ReportPath, "differential-started.txt");
    SetEnvironmentVariableA(REPORT_VARIABLE, ReportPath);
    unsigned long leftOut = 0;
    bool clean = true;
    static World world;
    for (unsigned long number = first; number < first + count; number++) {
        MakeWorld(number, codePage, &world);
        if (world.leftOut != 0)
            leftOut++;
        // Stdio's buffer goes out before a started program runs.
        fflush(stdout);
        if (!RunWorld(world, argv[4], argv[5]))
            clean = false;
    }
    RecordEnd(first, count, leftOut);
    return clean ? 0 : 1;
}
