// The launch services, the menu actions and the installation record's
// registry lookup as the Windows builds compile them, with the program's own
// start-up globals and menu, run against the real system under Wine. A few
// system calls are replaced so that the elevation road can be walked and the
// registry access asked for and the menu's repaint can be seen: Wine's
// processes hold a full administrator token, so no real start ever fails
// with 740. The real shell then starts copies of the probe, which report how
// they were started. One line per case, then a closing line with the counts,
// which only a run that reached its end prints; the exit code is the number
// of failed cases. A case whose code may end the process, as a successful
// Install does, runs it in a child of this program.
//
// services-test.exe PROBE_FOLDER
// services-test.exe --install-child LAUNCHER_FOLDER LOG SHELL_ERROR   (run by the test)
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "actions/actions.h"
#include "actions/launch.h"
#include "install/install.h"
#include "launcher/launcher.h"
#include "menu/menu.h"

#define ENGLISH 2
#define MENU_WINDOW ((HWND)(UINT_PTR)0x5150)

// Written literally, so that a wrong declaration in the Windows headers or in
// the program shows: the error Windows gives for a program that needs
// administrator rights, a declined consent, and the shell's mask.
#define ELEVATION_REQUIRED 740
#define CANCELLED 1223
#define NOCLOSEPROCESS_AND_NO_UI 0x440
#ifdef _WIN64
// KEY_QUERY_VALUE with KEY_WOW64_32KEY (0x0200) alone: the two view flags
// are documented as exclusive, yet Wine lets one win when both are given.
#define UNINSTALL_ACCESS 0x0201
#define STARTUP_RECORD_SIZE 104
#define HANDLE_ENTRY_BYTES 8
#define SHELL_RECORD_SIZE 112
#else
// KEY_QUERY_VALUE alone: Windows 95, NT 4.0 and 2000 know no view flag.
#define UNINSTALL_ACCESS 0x0001
#define STARTUP_RECORD_SIZE 68
#define HANDLE_ENTRY_BYTES 4
#define SHELL_RECORD_SIZE 60
#endif
// A count, three flag bytes and three handle entries.
#define HANDLE_TABLE_BYTES (4 + 3 + 3 * HANDLE_ENTRY_BYTES)

#define TEXT_SIZE 1024
#define MAX_CALLS 4
#define MAX_CLOSES 8
// Only a hang waits this long for a child or its report.
#define HANG_MS 120000

struct ProcessCall {
    char application[MAX_PATH];
    char commandLine[TEXT_SIZE];
    BOOL inherit;
    DWORD flags;
    bool environment;
    bool directory;
    DWORD startupSize;
    DWORD startupFlags;
    WORD tableSize;
    BYTE table[64];
    PROCESS_INFORMATION started;
};

struct ShellCall {
    bool fromShellLibrary;
    DWORD size;
    ULONG mask;
    char file[MAX_PATH];
    bool hasParameters;
    char parameters[TEXT_SIZE];
    bool hasDirectory;
    char directory[MAX_PATH];
    HANDLE process;
};

struct RegistryOpen {
    HKEY root;
    char subKey[MAX_PATH];
    DWORD options;
    REGSAM access;
};

// What the program's code did through the replaced calls since the last
// ResetSeen, and what the stand-ins are to do.
struct Seen {
    int processCalls;
    ProcessCall process[MAX_CALLS];
    int shellCalls;
    ShellCall shell[MAX_CALLS];
    int closes;
    HANDLE closed[MAX_CLOSES];
    // The menu's draws: device contexts asked for, the window of each (NULL
    // once two differ), and the current directory at the first.
    int draws;
    HWND drawWindow;
    char repaintDirectory[MAX_PATH];
    int registryOpens;
    RegistryOpen registry[MAX_CALLS];
};

static Seen Calls;
// 0 passes the call on to the system; anything else fails it with that error.
static DWORD CreateProcessError;
static DWORD ShellError;
// The child case writes each call down at once, since its process ends inside the call.
static FILE *CallLog;

typedef BOOL(WINAPI *CreateProcessProc)(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                        LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION);
typedef FARPROC(WINAPI *GetProcAddressProc)(HMODULE, LPCSTR);
typedef BOOL(WINAPI *CloseHandleProc)(HANDLE);
typedef BOOL(WINAPI *ShellExecuteExProc)(SHELLEXECUTEINFOA *);
typedef LONG(WINAPI *RegOpenKeyExProc)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);

static CreateProcessProc RealCreateProcessA;
static GetProcAddressProc RealGetProcAddress;
static CloseHandleProc RealCloseHandle;
static ShellExecuteExProc RealShellExecuteExA;
static RegOpenKeyExProc RealRegOpenKeyExA;

static void ResetSeen(void)
{
    memset(&Calls, 0, sizeof Calls);
}

static void CopyText(char *to, size_t size, const char *from)
{
    snprintf(to, size, "%s", from != NULL ? from : "");
}

static void LogCall(const char *format, ...)
{
    if (CallLog == NULL)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(CallLog, format, arguments);
    va_end(arguments);
    fputc('\n', CallLog);
    fflush(CallLog);
}

// The menu's draws after a press, which ask for the window's device context
// one picture at a time: recorded, the first with the current directory of
// that moment, and given none, since the menu's window here is only a
// number. The menu then draws nothing, as on a failing device context.
static HDC WINAPI StandInGetDC(HWND window)
{
    if (Calls.draws == 0) {
        Calls.drawWindow = window;
        GetCurrentDirectoryA(MAX_PATH, Calls.repaintDirectory);
        LogCall("repaint");
    } else if (Calls.drawWindow != window) {
        Calls.drawWindow = NULL;
    }
    Calls.draws++;
    return NULL;
}

static BOOL WINAPI StandInCreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                         LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags,
                                         LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                                         LPPROCESS_INFORMATION information)
{
    ProcessCall *call = Calls.processCalls < MAX_CALLS ? &Calls.process[Calls.processCalls] : NULL;
    Calls.processCalls++;
    LogCall("process.application=%s", application != NULL ? application : "(null)");
    if (call != NULL) {
        CopyText(call->application, sizeof call->application, application);
        CopyText(call->commandLine, sizeof call->commandLine, commandLine);
        call->inherit = inherit;
        call->flags = flags;
        call->environment = environment != NULL;
        call->directory = directory != NULL;
        call->startupSize = startup->cb;
        call->startupFlags = startup->dwFlags;
        call->tableSize = startup->cbReserved2;
        if (startup->lpReserved2 != NULL && startup->cbReserved2 <= sizeof call->table)
            memcpy(call->table, startup->lpReserved2, startup->cbReserved2);
    }
    if (CreateProcessError != 0) {
        SetLastError(CreateProcessError);
        return FALSE;
    }
    BOOL started = RealCreateProcessA(application, commandLine, processAttributes, threadAttributes, inherit, flags,
                                      environment, directory, startup, information);
    if (started && call != NULL)
        call->started = *information;
    return started;
}

static BOOL WINAPI StandInShellExecuteExA(SHELLEXECUTEINFOA *info)
{
    ShellCall *call = Calls.shellCalls < MAX_CALLS ? &Calls.shell[Calls.shellCalls] : NULL;
    Calls.shellCalls++;
    LogCall("shell.size=%lu", (unsigned long)info->cbSize);
    LogCall("shell.mask=0x%lx", (unsigned long)info->fMask);
    LogCall("shell.file=%s", info->lpFile != NULL ? info->lpFile : "(null)");
    LogCall("shell.parameters=%s", info->lpParameters != NULL ? info->lpParameters : "(null)");
    LogCall("shell.directory=%s", info->lpDirectory != NULL ? info->lpDirectory : "(null)");
    if (call != NULL) {
        call->size = info->cbSize;
        call->mask = info->fMask;
        CopyText(call->file, sizeof call->file, info->lpFile);
        call->hasParameters = info->lpParameters != NULL;
        CopyText(call->parameters, sizeof call->parameters, info->lpParameters);
        call->hasDirectory = info->lpDirectory != NULL;
        CopyText(call->directory, sizeof call->directory, info->lpDirectory);
    }
    if (ShellError != 0) {
        SetLastError(ShellError);
        return FALSE;
    }
    BOOL done = RealShellExecuteExA(info);
    if (done && call != NULL)
        call->process = info->hProcess;
    return done;
}

// Hands out the recording wrapper in place of the shell's start call.
static FARPROC WINAPI StandInGetProcAddress(HMODULE module, LPCSTR name)
{
    FARPROC real = RealGetProcAddress(module, name);
    bool byName = ((UINT_PTR)name >> 16) != 0;
    if (real == NULL || !byName || strcmp(name, "ShellExecuteExA") != 0)
        return real;
    RealShellExecuteExA = (ShellExecuteExProc)(void (*)(void))real;
    if (Calls.shellCalls < MAX_CALLS)
        Calls.shell[Calls.shellCalls].fromShellLibrary = module == GetModuleHandleA("shell32.dll");
    return (FARPROC)(void (*)(void))StandInShellExecuteExA;
}

static LONG WINAPI StandInRegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY key)
{
    if (Calls.registryOpens < MAX_CALLS) {
        RegistryOpen &open = Calls.registry[Calls.registryOpens];
        open.root = root;
        CopyText(open.subKey, sizeof open.subKey, subKey);
        open.options = options;
        open.access = access;
    }
    Calls.registryOpens++;
    return RealRegOpenKeyExA(root, subKey, options, access, key);
}

static BOOL WINAPI StandInCloseHandle(HANDLE handle)
{
    if (Calls.closes < MAX_CLOSES)
        Calls.closed[Calls.closes] = handle;
    Calls.closes++;
    return RealCloseHandle(handle);
}

/* How a call is replaced: every call this program makes into a system DLL,
   the launch code's included, jumps through a slot of the program's own
   import address table, which the loader fills with the function's address.
   Walking the import descriptors of our own image finds the slot of a
   function by name; writing a stand-in's address there sends every later
   call to the stand-in, and the loader's address, kept, reaches the real
   function. */
static void *ReplaceImport(const char *function, void *standIn)
{
    BYTE *image = (BYTE *)GetModuleHandleA(NULL);
    const IMAGE_NT_HEADERS *headers = (const IMAGE_NT_HEADERS *)(image + ((IMAGE_DOS_HEADER *)image)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (const IMAGE_IMPORT_DESCRIPTOR *library = (const IMAGE_IMPORT_DESCRIPTOR *)(image + imports.VirtualAddress);
         library->Name != 0; library++) {
        const IMAGE_THUNK_DATA *names = (const IMAGE_THUNK_DATA *)(image + library->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(image + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME *byName = (const IMAGE_IMPORT_BY_NAME *)(image + names->u1.AddressOfData);
            if (strcmp((const char *)byName->Name, function) != 0)
                continue;
            void *real = (void *)slots->u1.Function;
            DWORD protection;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            slots->u1.Function = (ULONG_PTR)standIn;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return real;
        }
    }
    printf("cannot replace %s: not imported\n", function);
    exit(100);
}

static void ReplaceImports(void)
{
    RealCreateProcessA = (CreateProcessProc)ReplaceImport("CreateProcessA", (void *)StandInCreateProcessA);
    RealGetProcAddress = (GetProcAddressProc)ReplaceImport("GetProcAddress", (void *)StandInGetProcAddress);
    RealCloseHandle = (CloseHandleProc)ReplaceImport("CloseHandle", (void *)StandInCloseHandle);
    RealRegOpenKeyExA = (RegOpenKeyExProc)ReplaceImport("RegOpenKeyExA", (void *)StandInRegOpenKeyExA);
    ReplaceImport("GetDC", (void *)StandInGetDC);
}

// The checker: each case collects what went wrong, the loop prints it. A
// case with a table of rows names the row in each complaint.
static char Failures[4096];
static const char *Row = "";

static void Fail(const char *format, ...)
{
    size_t used = strlen(Failures);
    snprintf(Failures + used, sizeof Failures - used, "    %s%s", Row, Row[0] != '\0' ? ": " : "");
    used = strlen(Failures);
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(Failures + used, sizeof Failures - used, format, arguments);
    va_end(arguments);
    used = strlen(Failures);
    snprintf(Failures + used, sizeof Failures - used, "\n");
}

static bool ExpectNumber(const char *what, long long seen, long long expected)
{
    if (seen != expected)
        Fail("%s: %lld, expected %lld", what, seen, expected);
    return seen == expected;
}

static void ExpectBits(const char *what, unsigned long seen, unsigned long expected)
{
    if (seen != expected)
        Fail("%s: 0x%lx, expected 0x%lx", what, seen, expected);
}

static bool ExpectText(const char *what, const char *seen, const char *expected)
{
    bool same = strcmp(seen, expected) == 0;
    if (!same)
        Fail("%s: \"%s\", expected \"%s\"", what, seen, expected);
    return same;
}

static void Expect(const char *what, bool holds)
{
    if (!holds)
        Fail("%s", what);
}

static char ProbeFolder[MAX_PATH];
static char WorkFolder[MAX_PATH];
static char SavedPath[8192];

static void Join(char *to, const char *folder, const char *name)
{
    snprintf(to, MAX_PATH, "%s\\%s", folder, name);
}

// A fresh folder for one case: WorkFolder\name, with a reports folder in it
// that the probes are told to write to.
static void MakeCaseFolder(const char *name, char *folder)
{
    Join(folder, WorkFolder, name);
    CreateDirectoryA(folder, NULL);
    char reports[MAX_PATH];
    Join(reports, folder, "reports");
    CreateDirectoryA(reports, NULL);
    SetEnvironmentVariableA("PROBE_REPORTS", reports);
}

static void MakeFolder(char *to, const char *folder, const char *name)
{
    Join(to, folder, name);
    CreateDirectoryA(to, NULL);
}

// kind is "gui" or "console".
static void PlaceProbe(const char *kind, const char *folder, const char *name)
{
    char from[MAX_PATH];
    char probe[MAX_PATH];
    char to[MAX_PATH];
    snprintf(probe, sizeof probe, "probe-%s.exe", kind);
    Join(from, ProbeFolder, probe);
    Join(to, folder, name);
    if (!CopyFileA(from, to, FALSE))
        Fail("cannot copy %s to %s (error %lu)", from, to, GetLastError());
}

// A text file's lines, ended by "\n" alone; "" when there is no file.
static void ReadText(const char *path, char *text, size_t size)
{
    size_t length = 0;
    FILE *file = fopen(path, "rb");
    if (file != NULL) {
        for (int c; length + 1 < size && (c = fgetc(file)) != EOF;) {
            if (c != '\r')
                text[length++] = (char)c;
        }
        fclose(file);
    }
    text[length] = '\0';
}

// Waits for the probe's closing line: a started probe runs on its own.
static bool ReadReport(const char *caseFolder, const char *program, char *report, size_t size)
{
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\reports\\%s.txt", caseFolder, program);
    DWORD begun = GetTickCount();
    for (;;) {
        ReadText(path, report, size);
        if (strstr(report, "\nend\n") != NULL)
            return true;
        if (GetTickCount() - begun > HANG_MS) {
            Fail("no complete report from %s in %s", program, path);
            return false;
        }
        Sleep(20);
    }
}

static bool ReportExists(const char *caseFolder, const char *program)
{
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\reports\\%s.txt", caseFolder, program);
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The value of the first "key=" line, or "(missing)".
static const char *Line(const char *text, const char *key, char *value, size_t size)
{
    size_t keyLength = strlen(key);
    for (const char *line = text; *line != '\0';) {
        const char *end = strchr(line, '\n');
        size_t length = end != NULL ? (size_t)(end - line) : strlen(line);
        if (length > keyLength && strncmp(line, key, keyLength) == 0 && line[keyLength] == '=') {
            snprintf(value, size, "%.*s", (int)(length - keyLength - 1), line + keyLength + 1);
            return value;
        }
        line += length + (end != NULL ? 1 : 0);
    }
    snprintf(value, size, "(missing)");
    return value;
}

static void ExpectLine(const char *what, const char *text, const char *key, const char *expected)
{
    char value[TEXT_SIZE];
    char label[128];
    snprintf(label, sizeof label, "%s %s", what, key);
    ExpectText(label, Line(text, key, value, sizeof value), expected);
}

// The probe's complete report, and that it ran from the folder it lay in,
// in that folder, with that many arguments.
static bool ExpectProbeStarted(const char *caseFolder, const char *program, const char *directory, const char *argc,
                               char *report, size_t size)
{
    if (!ReadReport(caseFolder, program, report, size))
        return false;
    char module[MAX_PATH];
    Join(module, directory, program);
    ExpectLine("probe", report, "module", module);
    ExpectLine("probe", report, "cwd", directory);
    ExpectLine("probe", report, "argc", argc);
    return true;
}

static bool EndsWith(const char *text, const char *tail)
{
    size_t length = strlen(text);
    size_t tailLength = strlen(tail);
    return length >= tailLength && strcmp(text + length - tailLength, tail) == 0;
}

// A "PATH" of one folder that holds the program too, so a search that went
// on would start it from there.
static void PathWithProgram(const char *caseFolder, const char *program)
{
    char folder[MAX_PATH];
    MakeFolder(folder, caseFolder, "path");
    PlaceProbe("gui", folder, program);
    SetEnvironmentVariableA("PATH", folder);
}

static void RestorePath(void)
{
    SetEnvironmentVariableA("PATH", SavedPath);
}

static void ExpectShellCall(const ShellCall &shell, const char *file, const char *parameters, const char *directory)
{
    Expect("ShellExecuteExA came from shell32.dll", shell.fromShellLibrary);
    ExpectNumber("SHELLEXECUTEINFOA cbSize", shell.size, SHELL_RECORD_SIZE);
    ExpectBits("shell mask", shell.mask, NOCLOSEPROCESS_AND_NO_UI);
    ExpectText("shell file", shell.file, file);
    Expect("shell parameters given", shell.hasParameters);
    ExpectText("shell parameters", shell.parameters, parameters);
    Expect("shell directory given", shell.hasDirectory);
    ExpectText("shell directory", shell.directory, directory);
}

static void ElevationSpawnAndWait(void)
{
    char folder[MAX_PATH];
    MakeCaseFolder("elevation-wait", folder);
    PlaceProbe("gui", folder, "remove.exe");
    SetCurrentDirectoryA(folder);
    SetEnvironmentVariableA("PROBE_EXIT", "3");
    CreateProcessError = ELEVATION_REQUIRED;
    ShellError = 0;
    ResetSeen();
    int result = SpawnAndWait(SPAWN_WAIT, "remove.exe", "remove.exe", "-aC:\\T\\X.LOG ", "-bY", ARGUMENTS_END);
    Seen seen = Calls;
    SetEnvironmentVariableA("PROBE_EXIT", NULL);

    ExpectNumber("result", result, 3);
    if (ExpectNumber("CreateProcessA calls", seen.processCalls, 1))
        ExpectText("CreateProcessA application", seen.process[0].application, ".\\remove.exe");
    if (!ExpectNumber("ShellExecuteExA calls", seen.shellCalls, 1))
        return;
    ExpectShellCall(seen.shell[0], ".\\remove.exe", "-aC:\\T\\X.LOG  -bY", folder);
    // The shell's process handle is the one to close, and nothing else is.
    Expect("the shell gave a process handle", seen.shell[0].process != NULL);
    if (ExpectNumber("CloseHandle calls", seen.closes, 1))
        Expect("the shell's process handle closed", seen.closed[0] == seen.shell[0].process);

    char report[8192];
    if (!ExpectProbeStarted(folder, "remove.exe", folder, "3", report, sizeof report))
        return;
    ExpectLine("probe", report, "argv1", "-aC:\\T\\X.LOG");
    ExpectLine("probe", report, "argv2", "-bY");
    char commandLine[TEXT_SIZE];
    Line(report, "cmdline", commandLine, sizeof commandLine);
    if (!EndsWith(commandLine, " -aC:\\T\\X.LOG  -bY"))
        Fail("probe cmdline: \"%s\", expected to end with the parameters as given", commandLine);
}

// What an Install child saw once the action returned: the calls through the
// stand-ins and its current directory then. A child that ends inside the
// action writes none.
struct ChildOutcome {
    Seen calls;
    char directory[MAX_PATH];
};

// Runs the Install action in a child of this program, in this program's
// current directory, with the launcher in launcherFolder and the shell
// failing with shellError (0: the real shell). The child writes each call to
// log as it makes it, and its outcome to log.outcome once the action
// returns; then it ends with 1. False when the child did not run to its end.
static bool RunInstallChild(const char *launcherFolder, DWORD shellError, const char *log, DWORD *exitCode)
{
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    char commandLine[3 * MAX_PATH + 48];
    snprintf(commandLine, sizeof commandLine, "\"%s\" --install-child \"%s\" \"%s\" %lu", self, launcherFolder, log,
             (unsigned long)shellError);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!RealCreateProcessA(self, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child)) {
        Fail("cannot start the child: error %lu", GetLastError());
        return false;
    }
    DWORD waited = WaitForSingleObject(child.hProcess, HANG_MS);
    *exitCode = 12345;
    GetExitCodeProcess(child.hProcess, exitCode);
    RealCloseHandle(child.hProcess);
    RealCloseHandle(child.hThread);
    return ExpectNumber("child ended", waited, WAIT_OBJECT_0);
}

static void OutcomePath(char *path, const char *log)
{
    snprintf(path, MAX_PATH, "%s.outcome", log);
}

static int InstallChild(const char *launcherFolder, const char *log, const char *shellError)
{
    CallLog = fopen(log, "w");
    if (CallLog == NULL)
        return 98;
    snprintf(LauncherDir, sizeof LauncherDir, "%s", launcherFolder);
    CurrentLanguage = ENGLISH;
    CreateProcessError = ELEVATION_REQUIRED;
    ShellError = strtoul(shellError, NULL, 10);
    ResetSeen();
    // A press on Install, as the menu takes it once the pointer is on it.
    HoverSlot = SLOT_INSTALL;
    MenuDialogProc(MENU_WINDOW, WM_LBUTTONDOWN, 0, 0);
    LogCall("returned");
    static ChildOutcome outcome;
    outcome.calls = Calls;
    GetCurrentDirectoryA(sizeof outcome.directory, outcome.directory);
    char path[MAX_PATH];
    OutcomePath(path, log);
    FILE *file = fopen(path, "wb");
    bool written = file != NULL && fwrite(&outcome, sizeof outcome, 1, file) == 1;
    if (file != NULL)
        fclose(file);
    return written ? 1 : 97;
}

// Install in a child, expected to return: what the child saw. False, with
// the failure said, when the child ended otherwise.
static bool InstallReturnsInChild(const char *launcherFolder, DWORD shellError, ChildOutcome *outcome)
{
    char log[MAX_PATH];
    char path[MAX_PATH];
    Join(log, launcherFolder, "calls.log");
    OutcomePath(path, log);
    DWORD exitCode;
    if (!RunInstallChild(launcherFolder, shellError, log, &exitCode) ||
        !ExpectNumber("child exit code (1: the action returned)", exitCode, 1))
        return false;
    FILE *file = fopen(path, "rb");
    bool read = file != NULL && fread(outcome, sizeof *outcome, 1, file) == 1;
    if (file != NULL)
        fclose(file);
    if (!read)
        Fail("no outcome in %s", path);
    return read;
}

// The Install action on the elevation road, in a child, since a successful
// start ends the process that made it.
static void ElevationInstall(void)
{
    char folder[MAX_PATH];
    char language[MAX_PATH];
    char log[MAX_PATH];
    MakeCaseFolder("elevation-install", folder);
    MakeFolder(language, folder, "English");
    PlaceProbe("gui", language, "setup.exe");
    Join(log, folder, "calls.log");
    SetCurrentDirectoryA(folder);
    DWORD exitCode;
    if (!RunInstallChild(folder, 0, log, &exitCode))
        return;
    ExpectNumber("child exit code", exitCode, 0);

    char calls[8192];
    ReadText(log, calls, sizeof calls);
    ExpectLine("child", calls, "process.application", ".\\setup.exe");
    ExpectLine("child", calls, "shell.size", SHELL_RECORD_SIZE == 60 ? "60" : "112");
    ExpectLine("child", calls, "shell.mask", "0x440");
    ExpectLine("child", calls, "shell.file", ".\\setup.exe");
    ExpectLine("child", calls, "shell.parameters", "");
    ExpectLine("child", calls, "shell.directory", language);
    Expect("no repaint after a successful start", strstr(calls, "repaint") == NULL);
    Expect("the action did not return", strstr(calls, "returned") == NULL);

    char report[8192];
    if (!ExpectProbeStarted(folder, "setup.exe", language, "1", report, sizeof report))
        return;
    ExpectLine("probe", report, "argv0", ".\\setup.exe");
    // The language folder's drive variable, set by the action, is inherited.
    char variable[MAX_PATH + 8];
    snprintf(variable, sizeof variable, "=%c:=%s", language[0], language);
    ExpectLine("probe", report, "drivevar", variable);
}

// A declined consent: the start fails silently, and no other program of
// that name is looked for along "PATH".
static void DeclinedConsent(void)
{
    static const struct {
        const char *label;
        bool install;
    } Rows[] = {
        {"Install", true},
        {"SpawnAndWait", false},
    };
    for (const auto &row : Rows) {
        char folder[MAX_PATH];
        char start[MAX_PATH];
        char name[MAX_PATH];
        snprintf(name, sizeof name, "declined-%s", row.label);
        MakeCaseFolder(name, folder);
        const char *program = row.install ? "setup.exe" : "remove.exe";
        if (row.install) {
            MakeFolder(start, folder, "English");
            snprintf(LauncherDir, sizeof LauncherDir, "%s", folder);
            CurrentLanguage = ENGLISH;
            // Somewhere else, so that the change back shows.
            char elsewhere[MAX_PATH];
            MakeFolder(elsewhere, folder, "elsewhere");
            SetCurrentDirectoryA(elsewhere);
        } else {
            snprintf(start, sizeof start, "%s", folder);
            SetCurrentDirectoryA(folder);
        }
        PlaceProbe("gui", start, program);
        PathWithProgram(folder, program);
        Row = row.label;
        static ChildOutcome outcome;
        memset(&outcome, 0, sizeof outcome);
        int result = 0;
        bool returned = true;
        if (row.install) {
            // A shell that starts the setup after all ends the process.
            returned = InstallReturnsInChild(folder, CANCELLED, &outcome);
        } else {
            CreateProcessError = ELEVATION_REQUIRED;
            ShellError = CANCELLED;
            ResetSeen();
            result = SpawnAndWait(SPAWN_WAIT, program, program, "-x", ARGUMENTS_END);
            outcome.calls = Calls;
            GetCurrentDirectoryA(sizeof outcome.directory, outcome.directory);
        }
        RestorePath();
        if (!returned) {
            Row = "";
            continue;
        }
        const Seen &seen = outcome.calls;
        const char *directory = outcome.directory;
        if (!row.install)
            ExpectNumber("result", result, -1);
        // One start through CreateProcessA: the folder along "PATH" is never tried.
        if (ExpectNumber("CreateProcessA calls", seen.processCalls, 1)) {
            char expected[MAX_PATH];
            snprintf(expected, sizeof expected, ".\\%s", program);
            ExpectText("CreateProcessA application", seen.process[0].application, expected);
        }
        if (ExpectNumber("ShellExecuteExA calls", seen.shellCalls, 1)) {
            char expected[MAX_PATH];
            snprintf(expected, sizeof expected, ".\\%s", program);
            ExpectShellCall(seen.shell[0], expected, row.install ? "" : "-x", start);
        }
        ExpectNumber("CloseHandle calls", seen.closes, 0);
        Expect("nothing started", !ReportExists(folder, program));
        if (row.install) {
            ExpectText("current directory afterwards", directory, folder);
            // One repaint: the background and the four buttons.
            if (ExpectNumber("pictures drawn", seen.draws, SLOT_COUNT)) {
                Expect("repaint of the menu window", seen.drawWindow == MENU_WINDOW);
                ExpectText("current directory at the repaint", seen.repaintDirectory, folder);
            }
        }
        Row = "";
    }
}

// Only the elevation error takes the shell road.
static void OtherFailureNoShell(void)
{
    char folder[MAX_PATH];
    MakeCaseFolder("denied", folder);
    PlaceProbe("gui", folder, "remove.exe");
    SetCurrentDirectoryA(folder);
    CreateProcessError = ERROR_ACCESS_DENIED;
    ShellError = 0;
    ResetSeen();
    int result = SpawnAndWait(SPAWN_WAIT, "remove.exe", "remove.exe", ARGUMENTS_END);
    Seen seen = Calls;
    ExpectNumber("result", result, -1);
    ExpectNumber("CreateProcessA calls", seen.processCalls, 1);
    ExpectNumber("ShellExecuteExA calls", seen.shellCalls, 0);
}

static void WriteBack(BYTE *to, UINT_PTR value, int bytes)
{
    for (int i = 0; i < bytes; i++) {
        to[i] = (BYTE)(value & 0xFF);
        value >>= 8;
    }
}

static bool HoldsEntry(const BYTE *table, int index, HANDLE handle)
{
    BYTE entry[8] = {};
    WriteBack(entry, (UINT_PTR)handle, HANDLE_ENTRY_BYTES);
    return memcmp(table + 4 + 3 + index * HANDLE_ENTRY_BYTES, entry, HANDLE_ENTRY_BYTES) == 0;
}

// The startup record and the handle table as this width's launch code builds
// them, handed to the real CreateProcessA: the console probe's C runtime
// must find its standard output (a file) and error (a pipe) in the table.
static void StartupRecord(void)
{
    char folder[MAX_PATH];
    MakeCaseFolder("startup-record", folder);
    PlaceProbe("console", folder, "remove.exe");
    SetCurrentDirectoryA(folder);
    char outputPath[MAX_PATH];
    Join(outputPath, folder, "stdout.txt");
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    HANDLE output = CreateFileA(outputPath, GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    HANDLE errorRead = NULL;
    HANDLE errorWrite = NULL;
    CreatePipe(&errorRead, &errorWrite, &inheritable, 0);
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE savedOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE savedError = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, errorWrite);
    SetEnvironmentVariableA("PROBE_EXIT", "3");
    CreateProcessError = 0;
    ShellError = 0;
    ResetSeen();
    int result = SpawnAndWait(SPAWN_WAIT, "remove.exe", "remove.exe", ARGUMENTS_END);
    Seen seen = Calls;
    SetStdHandle(STD_OUTPUT_HANDLE, savedOutput);
    SetStdHandle(STD_ERROR_HANDLE, savedError);
    SetEnvironmentVariableA("PROBE_EXIT", NULL);
    RealCloseHandle(output);
    // The probe has ended, so with our end closed the pipe reads to its end.
    RealCloseHandle(errorWrite);
    char errorText[256];
    DWORD errorLength = 0;
    for (DWORD got; errorLength + 1 < sizeof errorText &&
                    ReadFile(errorRead, errorText + errorLength, sizeof errorText - 1 - errorLength, &got, NULL) &&
                    got != 0;)
        errorLength += got;
    errorText[errorLength] = '\0';
    RealCloseHandle(errorRead);

    ExpectNumber("result", result, 3);
    if (!ExpectNumber("CreateProcessA calls", seen.processCalls, 1))
        return;
    const ProcessCall &call = seen.process[0];
    ExpectText("application", call.application, ".\\remove.exe");
    ExpectText("command line", call.commandLine, "remove.exe");
    ExpectNumber("inherit handles", call.inherit, TRUE);
    ExpectNumber("creation flags", call.flags, 0);
    Expect("no environment of its own", !call.environment);
    Expect("no directory of its own", !call.directory);
    ExpectNumber("STARTUPINFOA cb", call.startupSize, STARTUP_RECORD_SIZE);
    ExpectNumber("STARTUPINFOA dwFlags", call.startupFlags, 0);
    ExpectNumber("cbReserved2", call.tableSize, HANDLE_TABLE_BYTES);
    BYTE count[4] = {3, 0, 0, 0};
    Expect("table count 3", memcmp(call.table, count, sizeof count) == 0);
    // Open and text mode; a disk file has no type bit, a pipe has 0x08.
    ExpectBits("standard output's flags", call.table[5], 0x81);
    ExpectBits("standard error's flags", call.table[6], 0x89);
    Expect("standard output's entry at this width", HoldsEntry(call.table, 1, output));
    Expect("standard error's entry at this width", HoldsEntry(call.table, 2, errorWrite));
    // The process handle first, then the thread handle.
    if (ExpectNumber("CloseHandle calls", seen.closes, 2)) {
        Expect("process handle closed first", seen.closed[0] == call.started.hProcess);
        Expect("thread handle closed second", seen.closed[1] == call.started.hThread);
    }

    char report[8192];
    if (ReadReport(folder, "remove.exe", report, sizeof report))
        ExpectLine("probe", report, "stdout", "ok");
    char written[256];
    ReadText(outputPath, written, sizeof written);
    Expect("the probe wrote to the launcher's standard output", strstr(written, "stdout of remove.exe") != NULL);
    Expect("the probe wrote to the launcher's standard error", strstr(errorText, "stderr of remove.exe") != NULL);
}

#define UNINSTALL_PARENT "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"

// The entry, written where the shipped 32-bit program finds it on 64-bit
// Windows, is opened once, for reading alone, in the view of the program's
// width (see UNINSTALL_ACCESS), and its command is read.
static void RegistryAccess(void)
{
    static const char Command[] = "C:\\WIN\\REMOVE.EXE -aC:\\GAMES\\DEMO\\REMOVE.LOG";
    HKEY entry;
    LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_PARENT "\\Tervalon", 0, NULL, 0,
                                   KEY_SET_VALUE | KEY_WOW64_32KEY, NULL, &entry, NULL);
    if (!ExpectNumber("entry written", created, ERROR_SUCCESS))
        return;
    RegSetValueExA(entry, "UninstallString", 0, REG_SZ, (const BYTE *)Command, sizeof Command);
    RegCloseKey(entry);
    ResetSeen();
    InstallState state = QueryInstallState();
    Seen seen = Calls;
    HKEY parent;
    if (RealRegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_PARENT, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) ==
        ERROR_SUCCESS) {
        RegDeleteKeyA(parent, "Tervalon");
        RegCloseKey(parent);
    }

    ExpectNumber("installation state", state, INSTALL_FOUND);
    ExpectText("uninstall command", UninstallCommand.Text, Command);
    if (!ExpectNumber("RegOpenKeyExA calls", seen.registryOpens, 1))
        return;
    const RegistryOpen &open = seen.registry[0];
    Expect("key under HKEY_LOCAL_MACHINE", open.root == HKEY_LOCAL_MACHINE);
    if (_stricmp(open.subKey, UNINSTALL_PARENT "\\Tervalon") != 0)
        Fail("key \"%s\", expected the product's uninstall entry", open.subKey);
    ExpectNumber("options", open.options, 0);
    ExpectBits("access mask", open.access, UNINSTALL_ACCESS);
}

int main(int argc, char **argv)
{
    ReplaceImports();
    if (argc == 5 && strcmp(argv[1], "--install-child") == 0)
        return InstallChild(argv[2], argv[3], argv[4]);
    if (argc != 2) {
        printf("usage: services-test PROBE_FOLDER\n");
        return 100;
    }
    snprintf(ProbeFolder, sizeof ProbeFolder, "%s", argv[1]);
    char temporary[MAX_PATH];
    GetTempPathA(sizeof temporary, temporary);
    // A folder no earlier run has used, so no old report can be read.
    for (int run = 0;; run++) {
        snprintf(WorkFolder, sizeof WorkFolder, "%sservices-%lu-%d", temporary, GetCurrentProcessId(), run);
        if (CreateDirectoryA(WorkFolder, NULL))
            break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            printf("cannot make a folder in %s: error %lu\n", temporary, GetLastError());
            return 100;
        }
    }
    GetEnvironmentVariableA("PATH", SavedPath, sizeof SavedPath);

    static const struct {
        const char *name;
        void (*run)(void);
    } Cases[] = {
        {"740: SpawnAndWait starts through the shell, waits, returns 3, closes the shell's handle",
         ElevationSpawnAndWait},
        {"740: Install starts setup.exe through the shell and ends the process with 0", ElevationInstall},
        {"740 then a declined consent: a silent failure, no search along PATH", DeclinedConsent},
        {"another start failure takes no shell road", OtherFailureNoShell},
        {"startup record and handle table at this width", StartupRecord},
        {"the uninstall entry is opened for reading alone, in the 32-bit view", RegistryAccess},
    };
    int failed = 0;
    for (const auto &test : Cases) {
        Failures[0] = '\0';
        test.run();
        bool passed = Failures[0] == '\0';
        printf("%s %d-bit: %s\n%s", passed ? "ok  " : "FAIL", (int)(8 * sizeof(void *)), test.name, Failures);
        fflush(stdout);
        failed += passed ? 0 : 1;
    }
    // run.sh takes this line, and nothing less, for a run that reached its
    // end: a case that ended the process leaves it out.
    int count = (int)(sizeof Cases / sizeof Cases[0]);
    printf("end of the %d-bit run: %d cases, %d passed, %d failed\n", (int)(8 * sizeof(void *)), count, count - failed,
           failed);
    return failed;
}
