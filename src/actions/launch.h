// Launch services: the working directory and the starting of programs.
//
// They write out, rather than call, the rules by which the C run-time's
// _spawnlp and _execlp find and start a program: the bare name in the
// current directory, ".com", ".exe", ".bat" and ".cmd" tried in that order,
// then "PATH", which the waiting start and the ending start read in their
// two different ways, and the standard-handle table that a started
// program's own C run-time looks for (handles.h). The menu carries no C
// run-time, and a started program sees what it would see after those calls.
// Written out, the rules also gain a road the C run-time lacks: a program
// that needs elevation is started through the shell, which asks the user's
// consent.
//
// The only code of the program that obtains memory; every block is released
// before a service returns.
#ifndef AUTORUN_LAUNCH_H
#define AUTORUN_LAUNCH_H

#include "platform/platform.h"

// The mode stands where the spawn functions take theirs, _P_WAIT being 0,
// so a call reads as the familiar one and its result means the same. The
// menu only ever waits (for the uninstaller): waiting is the one mode
// written out, and any other value fails.
#define SPAWN_WAIT 0

// Ends the argument list of SpawnAndWait and StartAndExit.
#define ARGUMENTS_END ((const char *)NULL)

#ifdef __GNUC__
#define LAUNCH_SENTINEL __attribute__((sentinel))
#else
#define LAUNCH_SENTINEL
#endif

int ChangeDirectory(const char *path);
int SpawnAndWait(int mode, const char *name, ...) LAUNCH_SENTINEL;
int StartAndExit(const char *name, ...) LAUNCH_SENTINEL;

#endif
