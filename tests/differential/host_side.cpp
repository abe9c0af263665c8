// The host side of the differential check: each world made in the in-memory
// substitute, the program's own code run on it, and its record compared with
// the one the Windows side printed under Wine.
//
// differential-host FIRST COUNT CODE_PAGE              prints the records
// differential-host FIRST COUNT CODE_PAGE WINE_RECORD  compares them
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "install/install.h"
#include "substitute/internal.h"
#include "world.h"

// Only a failed dialog: start-up's module holds no template on Windows either.
#define RESOURCE_NAME_NOT_FOUND 1814
#define HOST_MODULE ((HINSTANCE)(uintptr_t)0x400000)
#define SHOWN_DISAGREEMENTS 10

static void MakeInSubstitute(const World &world)
{
    HostReset();
    HostSetCodePage(world.codePage);
    HostAddFolder("D:\\");
    HostAddFolder(WORLD_SHARE);
    for (int i = 0; i < world.entryCount; i++) {
        const WorldEntry &entry = world.entries[i];
        if (entry.kind == ENTRY_FOLDER) {
            HostAddFolder(entry.path);
        } else if (entry.kind == ENTRY_FILE) {
            HostAddFile(entry.path);
        } else {
            HostProgram program = {};
            program.exitCode = (DWORD)entry.exitCode;
            HostAddProgram(entry.path, program);
        }
    }
    HostSetModulePath(world.modulePath);
    HostSetLanguage(world.language);
    if (world.hasPath)
        HostSetEnvironment("PATH", world.path);
    static const char *const DriveVariables[2] = {"=C:", "=D:"};
    for (int drive = 0; drive < 2; drive++) {
        if (world.driveVariables[drive][0] != '\0')
            HostSetEnvironment(DriveVariables[drive], world.driveVariables[drive]);
    }
    HostSetCurrentDirectory(world.currentDirectory);
    if (world.uninstall != UNINSTALL_NO_KEY)
        HostRegCreateKey(UNINSTALL_KEY_PATH);
    if (world.uninstall == UNINSTALL_VALUE)
        HostRegSetValue(UNINSTALL_KEY_PATH, UNINSTALL_VALUE_NAME, world.valueType,
                        std::vector<BYTE>(world.value, world.value + world.valueLength));
    HostFail(OP_DialogBoxParamA, RESOURCE_NAME_NOT_FOUND);
}

static std::string Variable(const std::vector<HostEnvironmentEntry> &environment, const std::string &name)
{
    for (const HostEnvironmentEntry &entry : environment) {
        if (HostLower(entry.name) == HostLower(name))
            return entry.value;
    }
    return "";
}

static std::string DriveVariableName(const std::string &directory)
{
    if (directory.size() < 2 || directory[1] != ':')
        return "";
    return std::string("=") + (char)toupper((unsigned char)directory[0]) + ":";
}

// What the request did, in the order of the calls: the substitute keeps
// every call, and the starts apart with what each was given.
static void RecordCalls()
{
    size_t start = 0;
    for (const HostCall &call : HostCalls()) {
        if (call.op == OP_GetFileAttributesA) {
            RecordProbe(call.text.c_str(), (DWORD)call.result, call.lastError);
        } else if (call.op == OP_SetCurrentDirectoryA) {
            RecordChangeDirectory(call.text.c_str(), (BOOL)call.result, call.lastError);
        } else if (call.op == OP_ExitProcess) {
            RecordExit((UINT)call.values[0]);
        } else if (call.op == OP_CreateProcessA && start < HostStarts().size()) {
            const HostStart &begun = HostStarts()[start++];
            DWORD exitCode = 0;
            if (begun.error == ERROR_SUCCESS) {
                DWORD error;
                std::string full;
                exitCode = HostLookup(begun.program, &error, &full)->behaviour.exitCode;
            }
            std::string name = DriveVariableName(begun.directory);
            std::string variable = name.empty() ? "" : Variable(begun.environment, name);
            RecordStart(begun.application.c_str(), begun.commandLine.c_str(), begun.directory.c_str(),
                        variable.c_str(), begun.error == ERROR_SUCCESS,
                        begun.error == ERROR_SUCCESS ? exitCode : begun.error);
        }
    }
}

// The record of one world, as text.
static std::string RunWorld(const World &world)
{
    char *text = NULL;
    size_t size = 0;
    RecordFile = open_memstream(&text, &size);
    if (world.leftOut != NULL) {
        RecordLeftOut(&world);
    } else {
        MakeInSubstitute(world);
        RecordWorld(&world);
        RunStartUp(HOST_MODULE);
        HostClearCalls();
        // The request's own lines (its result) come after its calls.
        FILE *record = RecordFile;
        char *result = NULL;
        size_t resultSize = 0;
        RecordFile = open_memstream(&result, &resultSize);
        HostRunUntilExit([&world] { RunRequest(&world); });
        fclose(RecordFile);
        RecordFile = record;
        RecordCalls();
        fputs(result, RecordFile);
        free(result);
        std::string c, d;
        HostGetEnvironment("=C:", &c);
        HostGetEnvironment("=D:", &d);
        RecordAfter(HostCurrentDirectory().c_str(), c.c_str(), d.c_str(), WorldRepaints());
    }
    fclose(RecordFile);
    std::string record(text, size);
    free(text);
    return record;
}

// The Windows side's record, cut into worlds by their first lines.
static bool ReadWineRecord(const char *path, std::map<unsigned long, std::string> *worlds, std::string *end)
{
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        printf("FAIL: cannot read %s\n", path);
        return false;
    }
    char line[8192];
    unsigned long current = 0;
    bool inWorld = false;
    while (fgets(line, sizeof line, file) != NULL) {
        size_t length = strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        unsigned long number;
        if (sscanf(line, "world %lu", &number) == 1) {
            current = number;
            inWorld = true;
        } else if (strncmp(line, "end of the worlds ", 18) == 0) {
            *end = line;
            inWorld = false;
            continue;
        }
        if (inWorld)
            (*worlds)[current] += std::string(line) + "\n";
    }
    fclose(file);
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        printf("usage: differential-host FIRST COUNT CODE_PAGE [WINE_RECORD]\n");
        return 2;
    }
    unsigned long first = strtoul(argv[1], NULL, 10);
    unsigned long count = strtoul(argv[2], NULL, 10);
    int codePage = atoi(argv[3]);
    std::map<unsigned long, std::string> wine;
    std::string end;
    if (argc == 5 && !ReadWineRecord(argv[4], &wine, &end))
        return 1;
    unsigned long leftOut = 0;
    unsigned long disagreements = 0;
    std::map<std::string, unsigned long> reasons;
    for (unsigned long number = first; number < first + count; number++) {
        World world;
        MakeWorld(number, codePage, &world);
        std::string record = RunWorld(world);
        if (world.leftOut != NULL) {
            leftOut++;
            reasons[world.leftOut]++;
        }
        if (argc == 4) {
            fputs(record.c_str(), stdout);
            continue;
        }
        auto seen = wine.find(number);
        std::string wineRecord = seen != wine.end() ? seen->second : "(no record)\n";
        if (wineRecord == record)
            continue;
        if (++disagreements <= SHOWN_DISAGREEMENTS)
            printf("DISAGREEMENT in world %lu (code page %d): the substitute\n%sWine\n%s\n", number, codePage,
                   record.c_str(), wineRecord.c_str());
    }
    char expectedEnd[200];
    snprintf(expectedEnd, sizeof expectedEnd, "end of the worlds %lu to %lu: %lu compared, %lu left out", first,
             first + count - 1, count - leftOut, leftOut);
    if (argc == 4) {
        printf("%s\n", expectedEnd);
        return 0;
    }
    for (const auto &reason : reasons)
        printf("left out %lu: %s\n", reason.second, reason.first.c_str());
    bool ended = end == expectedEnd;
    if (!ended)
        printf("FAIL: the Windows side's record ends with \"%s\", expected \"%s\"\n", end.c_str(), expectedEnd);
    printf("%s: %lu worlds from %lu in code page %d, %lu compared, %lu disagreements\n",
           disagreements == 0 && ended ? "agreed" : "FAIL", count, first, codePage, count - leftOut, disagreements);
    return disagreements == 0 && ended ? 0 : 1;
}
