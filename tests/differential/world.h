// The worlds of the differential check: what exists on C:, on the disc
// drive D: and on a share, the environment, the current folder, the
// uninstall entry, the module path and language, and one request to the
// program. A world comes from its number alone, so a disagreement is
// reproduced from the number, on any build and with any compiler.
// world.cpp makes a world, judge.cpp judges where Wine departs from Windows,
// record.cpp runs the request and writes the record. Compiled twice: by the
// host build, which makes each world in the in-memory substitute, and by the
// Windows builds, whose test program makes it for real under Wine. Both
// write the same record (record lines below); the host side sets the two
// side by side, world by world.
#ifndef AUTORUN_DIFFERENTIAL_WORLD_H
#define AUTORUN_DIFFERENTIAL_WORLD_H

#include <stdio.h>

#include "platform/platform.h"

// Not among the host build's declarations: the program reads no such value.
#ifndef REG_MULTI_SZ
#define REG_MULTI_SZ 7u
#endif

// The one share that exists: run.sh makes it for Wine.
#define WORLD_SHARE "\\\\server\\share"
#define WORLD_TEXT 300
#define WORLD_PATH_TEXT 3000
#define WORLD_MAX_ENTRIES 40
#define WORLD_MAX_ARGUMENTS 3
#define WORLD_VALUE_BYTES 300

enum EntryKind {
    ENTRY_FOLDER,
    ENTRY_FILE,     // text: no program
    ENTRY_PROGRAM,  // a program, or a batch file, that ends with exitCode
};

struct WorldEntry {
    char path[WORLD_TEXT];  // full, as created; parents come first
    EntryKind kind;
    int exitCode;
};

enum UninstallShape {
    UNINSTALL_NO_KEY,
    UNINSTALL_NO_VALUE,
    UNINSTALL_VALUE,
};

enum Request {
    REQUEST_PLAY,
    REQUEST_INSTALL,
    REQUEST_UNINSTALL,
    REQUEST_SPAWN,
    REQUEST_START,
    REQUEST_DIRECTORY,
};

struct World {
    unsigned long number;
    int codePage;
    int entryCount;
    WorldEntry entries[WORLD_MAX_ENTRIES];
    char modulePath[WORLD_TEXT];  // one of the entries: the launcher's own file
    WORD language;
    char currentDirectory[WORLD_TEXT];
    // "=C:" and "=D:"; empty is unset.
    char driveVariables[2][WORLD_TEXT];
    bool hasPath;
    char path[WORLD_PATH_TEXT];
    UninstallShape uninstall;
    DWORD valueType;
    int valueLength;
    BYTE value[WORLD_VALUE_BYTES];
    Request request;
    char name[WORLD_TEXT];  // the program or folder the request names
    int argumentCount;
    char arguments[WORLD_MAX_ARGUMENTS][WORLD_TEXT];
    // One bit for each reason (judge.cpp) the world's record stays out of
    // the comparison; 0 compares it. Such a world still runs on both sides.
    unsigned leftOut;
};

// The program files' exit codes.
#define WORLD_EXIT_CODES 3
extern const int WorldExitCodes[WORLD_EXIT_CODES];

void MakeWorld(unsigned long number, int codePage, World *world);

// judge.cpp: sets world->leftOut. The reasons, by bit.
void Judge(World *world);
#define WORLD_REASONS 1
extern const char *const LeftOutReasons[WORLD_REASONS];

// Both sides run a world alike: start-up from the module (its path is the
// world's module path), the installation record, then the request, which
// may end in ExitProcess; each side catches that end its own way.
void RunStartUp(HINSTANCE module);
void RunRequest(const World *world);
int WorldRepaints(void);

// Where the record goes.
extern FILE *RecordFile;

// The record, one line each, the same on both sides.
void RecordWorld(const World *world);
void RecordProbe(const char *path, DWORD attributes, DWORD error);
void RecordChangeDirectory(const char *path, BOOL done, DWORD error);
// How a program was started, as it saw it: its command line, its folder and
// the per-drive variable of that folder; started: the exit code it ended
// with; else the error.
void RecordStart(const char *application, const char *commandLine, const char *directory, const char *driveVariable,
                 bool started, DWORD codeOrError);
void RecordExit(UINT code);
void RecordLauncher(const char *launcherDir, int language);
void RecordInstallState(int state);
void RecordResult(int result);
void RecordAfter(const char *directory, const char *driveC, const char *driveD, int repaints);
void RecordEnd(unsigned long first, unsigned long count, unsigned long leftOut);

#endif
