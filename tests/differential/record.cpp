// The record of a world and the run of its request, the same on both sides.
#include "world.h"

#include <stdio.h>

#include "actions/actions.h"
#include "actions/launch.h"
#include "install/install.h"
#include "launcher/launcher.h"

// Every Record function writes to this stream; the Windows side points it at stdout, set to binary
// so that each line ends in a bare newline.
FILE *RecordFile;

// Text as a quoted line: bytes outside printable ASCII, and the quote, as \xNN.
static void Quoted(const char *text)
{
    fputc('"', RecordFile);
    for (const unsigned char *at = (const unsigned char *)text; *at != '\0'; at++) {
        // Keeps each line plain ASCII with only the two quotes bare. For example, a code page 932
        // lead byte 0x82 is written as \x82, and a quote inside the text as \x22.
        if (*at < 0x20 || *at >= 0x7F || *at == '"')
            fprintf(RecordFile, "\\x%02X", *at);
        else
            fputc(*at, RecordFile);
    }
    fputc('"', RecordFile);
}

void RecordWorld(const World *world)
{
    fprintf(RecordFile, "world %lu\n", world->number);
    // Bit n of leftOut stands for LeftOutReasons[n]; Judge sets bit
    // REASON_SEPARATORS_BEFORE_SERVER, so that reason's text is written out in full.
    for (int reason = 0; reason < WORLD_REASONS; reason++) {
        if (world->leftOut & (1u << reason))
            fprintf(RecordFile, "left out: %s\n", LeftOutReasons[reason]);
    }
    // Only the type and the byte count are written; the value's bytes show up later, in how
    // install state and the starts read them.
    if (world->uninstall == UNINSTALL_VALUE)
        fprintf(RecordFile, "uninstall value of type %lu, %d bytes\n", (unsigned long)world->valueType,
                world->valueLength);
}

void RecordProbe(const char *path, DWORD attributes, DWORD error)
{
    fputs("probe ", RecordFile);
    Quoted(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        fprintf(RecordFile, " missing, error %lu\n", (unsigned long)error);
    else
        fprintf(RecordFile, " %s\n", (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "file");
}

void RecordChangeDirectory(const char *path, BOOL done, DWORD error)
{
    fputs("change directory ", RecordFile);
    Quoted(path);
    if (done)
        fputs(" done\n", RecordFile);
    else
        fprintf(RecordFile, " failed, error %lu\n", (unsigned long)error);
}

void RecordStart(const char *application, const char *commandLine, const char *directory, const char *driveVariable,
                 bool started, DWORD codeOrError)
{
    fputs("start ", RecordFile);
    Quoted(application);
    fputs(" line ", RecordFile);
    Quoted(commandLine);
    fputs(" in ", RecordFile);
    Quoted(directory);
    fputs(" drive variable ", RecordFile);
    Quoted(driveVariable);
    // codeOrError holds the program's exit code once it started, otherwise the error. For example,
    // a folder named as the program reads "failed, error 5".
    if (started)
        fprintf(RecordFile, " started, ends with %lu\n", (unsigned long)codeOrError);
    else
        fprintf(RecordFile, " failed, error %lu\n", (unsigned long)codeOrError);
}

void RecordExit(UINT code)
{
    fprintf(RecordFile, "exit %u\n", code);
}

void RecordLauncher(const char *launcherDir, int language)
{
    fputs("launcher ", RecordFile);
    Quoted(launcherDir);
    fprintf(RecordFile, " language %d\n", language);
}

void RecordInstallState(int state)
{
    fprintf(RecordFile, "install state %d", state);
    // The uninstall command's parts and the install folder are written only when found; every
    // other state writes its number alone.
    if (state == INSTALL_FOUND) {
        fputs(" text ", RecordFile);
        Quoted(UninstallCommand.Text);
        fputs(" program ", RecordFile);
        Quoted(UninstallCommand.Program);
        fputs(" first ", RecordFile);
        Quoted(UninstallCommand.FirstOption);
        fputs(" second ", RecordFile);
        Quoted(UninstallCommand.SecondOption);
        fputs(" folder ", RecordFile);
        Quoted(InstallDir);
    }
    fputc('\n', RecordFile);
}

void RecordResult(int result)
{
    fprintf(RecordFile, "result %d\n", result);
}

void RecordAfter(const char *directory, const char *driveC, const char *driveD, int repaints)
{
    fputs("after: directory ", RecordFile);
    Quoted(directory);
    fputs(" =C: ", RecordFile);
    Quoted(driveC);
    fputs(" =D: ", RecordFile);
    Quoted(driveD);
    fprintf(RecordFile, " repaints %d\n", repaints);
}

void RecordEnd(unsigned long first, unsigned long count, unsigned long leftOut)
{
    // The range is inclusive. For example, first 10, count 5 and leftOut 2 give "worlds 10 to 14:
    // 3 compared, 2 left out".
    fprintf(RecordFile, "end of the worlds %lu to %lu: %lu compared, %lu left out\n", first, first + count - 1,
            count - leftOut, leftOut);
}

// The repaints the actions ask the menu for, only counted: start-up runs
// without the menu's dialog.
static int Repaints;
// Set by RunStartUp and read by RunRequest, so start-up must run first in each world.
static InstallState State;

static void RunAction(int action)
{
    // RunMenuAction returning true means a repaint was asked for; only the count reaches the
    // record.
    if (RunMenuAction(action))
        Repaints++;
}

void RunStartUp(HINSTANCE module)
{
    // Reset for each world, since the count outlives the world; RunWorld reads it through
    // WorldRepaints for the "after" line.
    Repaints = 0;
    StartUp(module);
    RecordLauncher(LauncherDir, CurrentLanguage);
    State = QueryInstallState();
    RecordInstallState(State);
}

// Argument 0 is the name, as the actions pass it.
static int Spawn(const World *world)
{
    const char *name = world->name;
    // The name goes in twice, as the program and as argument 0. Counts above two pass exactly the
    // first three arguments.
    switch (world->argumentCount) {
    case 0:
        return SpawnAndWait(SPAWN_WAIT, name, name, ARGUMENTS_END);
    case 1:
        return SpawnAndWait(SPAWN_WAIT, name, name, world->arguments[0], ARGUMENTS_END);
    case 2:
        return SpawnAndWait(SPAWN_WAIT, name, name, world->arguments[0], world->arguments[1], ARGUMENTS_END);
    default:
        return SpawnAndWait(SPAWN_WAIT, name, name, world->arguments[0], world->arguments[1], world->arguments[2],
                            ARGUMENTS_END);
    }
}

static int Start(const World *world)
{
    const char *name = world->name;
    switch (world->argumentCount) {
    case 0:
        return StartAndExit(name, name, ARGUMENTS_END);
    case 1:
        return StartAndExit(name, name, world->arguments[0], ARGUMENTS_END);
    case 2:
        return StartAndExit(name, name, world->arguments[0], world->arguments[1], ARGUMENTS_END);
    default:
        return StartAndExit(name, name, world->arguments[0], world->arguments[1], world->arguments[2], ARGUMENTS_END);
    }
}

// Play and Uninstall only while the menu offers them.
void RunRequest(const World *world)
{
    switch (world->request) {
    case REQUEST_PLAY:
    case REQUEST_UNINSTALL:
        // Outside INSTALL_FOUND these requests do nothing, so the world's record has no line for
        // them.
        if (State == INSTALL_FOUND)
            RunAction(world->request == REQUEST_PLAY ? ACTION_PLAY : ACTION_UNINSTALL);
        break;
    case REQUEST_INSTALL:
        RunAction(ACTION_INSTALL);
        break;
    // If the request ends the process, WorldExitProcess writes the exit line and jumps back to
    // RunWorld, so no result line follows.
    case REQUEST_SPAWN:
        RecordResult(Spawn(world));
        break;
    case REQUEST_START:
        RecordResult(Start(world));
        break;
    case REQUEST_DIRECTORY:
        RecordResult(ChangeDirectory(world->name));
        break;
    }
}

// RunWorld reads this after the request returns or exits, for the "after" line.
int WorldRepaints(void)
{
    return Repaints;
}
