// State shared by the substitute's files; tests use substitute.h instead.
#ifndef AUTORUN_SUBSTITUTE_INTERNAL_H
#define AUTORUN_SUBSTITUTE_INTERNAL_H

#include "substitute.h"

#include <map>

enum HostObjectKind {
    OBJ_KEY,
    OBJ_WINDOW_DC,
    OBJ_MEMORY_DC,
    OBJ_BITMAP,
};

struct HostObject {
    HostObjectKind kind;
    int bitmapId;         // OBJ_BITMAP
    uintptr_t selected;   // OBJ_MEMORY_DC: the bitmap selected into it
    std::string keyPath;  // OBJ_KEY
};

struct HostValue {
    DWORD type;
    std::vector<BYTE> data;
};

struct HostKey {
    REGSAM granted;
    std::map<std::string, HostValue> values;  // lower-case names
};

struct HostFile {
    std::string path;  // as first spelled
    DWORD attributes;
    bool program;
    HostProgram behaviour;
};

struct HostProcessObject {
    bool thread;
    DWORD exitCode;
    bool ended;
};

struct HostBlock {
    std::vector<BYTE> bytes;  // the block, then guard bytes where ASan is absent
    size_t size;
};

struct HostState {
    bool failing[OP_COUNT];
    DWORD failError[OP_COUNT];
    DWORD lastError;
    std::vector<HostCall> calls;
    std::map<uintptr_t, HostObject> objects;
    uintptr_t nextHandle;
    int misuses;
    std::map<std::string, HostKey> keys;  // lower-case paths
    std::string modulePath;
    LANGID language;
    int codePage;
    std::vector<HostMessage> queue;
    RECT windowRect;
    RECT createdRect;  // as the dialog manager made the window
    RECT workArea;  // the primary monitor's
    RECT screen = {0, 0, 1024, 768};  // the primary monitor, at 0,0
    std::vector<HostMonitor> otherMonitors;
    int dialogMonitor = 0;  // 0 the primary monitor, i the i-th other
    bool monitorCalls = true;
    int baseUnitX = 6;  // of the dialog font, as at 96 dpi
    int baseUnitY = 13;
    bool dialogEnded;
    INT_PTR dialogResult;
    // Launch services: files, directory, environment, processes, heap.
    std::map<std::string, HostFile> files;   // lower-case full paths
    std::map<std::string, DWORD> pathErrors;  // lower-case full paths
    std::string currentDirectory;
    std::string reportedDirectory;  // empty: report currentDirectory
    bool directoryCountForced;
    DWORD directoryCount;
    std::vector<HostEnvironmentEntry> environment;
    bool changeAfterRead;
    std::string changedName;
    std::string changedValue;
    std::map<uintptr_t, HostProcessObject> processes;
    std::map<uintptr_t, HostBlock> heap;  // by the address handed out
    bool heapLimited;
    int heapAllowance;
    bool heapFailsOnce;
    std::vector<HostStart> starts;
    HANDLE stdHandles[3];
    std::map<uintptr_t, DWORD> fileTypes;
    bool hasInheritedTable;
    std::vector<BYTE> inheritedTable;
};

extern HostState Host;

uintptr_t HostNewObject(HostObjectKind kind);
HostObject *HostFindObject(uintptr_t handle, HostObjectKind kind);
void HostDropObject(uintptr_t handle);
std::string HostLower(const std::string &text);
// A record of a call that names a path or a variable (text may be null).
HostCall HostCallOf(HostOp op, const char *text);

// Files: the reset to C:\ alone, and the entry a path names, or null and
// the error Windows gives.
void HostResetFiles();
HostFile *HostLookup(const std::string &path, DWORD *error, std::string *full);

// Heap: a block's guard bytes untouched; a pointer into a live block.
bool HostGuardIntact(const HostBlock &block);
bool HostInLiveBlock(const void *pointer);

// What CreateProcessA and ShellExecuteExA share. A start begins with what
// both record; HostStartedProgram gives the program that starts, or null
// with start->error set (the call's injected failure, then an incomplete
// call, then the lookup, then the program's own refusal of this kind of
// start); HostFinishStart leaves the error, records the call with the
// process it gave and the start, and runs a started program.
uintptr_t HostNewProcessObject(bool thread, DWORD exitCode);
HostStart HostNewStart(const HostCall &call, bool viaShell, const char *directory);
HostFile *HostStartedProgram(HostOp op, bool complete, HostStart *start);
BOOL HostFinishStart(HostCall *call, const HostStart &start, const HostFile *program, HANDLE process);

#define HOST_WINDOW ((HWND)(uintptr_t)0x5000)
#define HOST_INSTANCE ((HINSTANCE)(uintptr_t)0x400000)
#define HOST_STOCK_BITMAP ((uintptr_t)0x6000)
#define HOST_HEAP ((HANDLE)(uintptr_t)0x7000)
#define HOST_USER32 ((HMODULE)(uintptr_t)0x77000000)

// USER32's calls that GetProcAddress finds only by name: the monitor calls,
// or null with ERROR_PROC_NOT_FOUND.
FARPROC HostUser32Proc(const std::string &name);

#endif
