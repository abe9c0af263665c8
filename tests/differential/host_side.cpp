// The host side of the differential check: each world made in the in-memory
// substitute, the program's own code run on it, and its record compared with
// the one the Windows side printed under Wine.
//
// differential-host FIRST COUNT CODE_PAGE                       prints the records
// differential-host FIRST COUNT CODE_PAGE WINE_RECORD [MINIMUM]  compares them
//
// Every world runs; a left-out one's records are not compared. A world that
// leaves anything behind fails, as does a comparison of fewer than MINIMUM
// percent of the worlds (85 unless given).
#include <ctype.h>
#include <strings.h>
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
#define DEFAULT_MINIMUM_PERCENT 85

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

// What a world left behind in the substitute, or empty: a request that
// returns releases its heap blocks, handles and keys; one that ends the
// process leaves them to the system.
static std::string LeftBehind(bool exited)
{
    HostBalance objects = HostLiveObjects();
    HostLaunchBalance launch = HostLiveLaunchObjects();
    char text[200] = "";
    if (objects.keys != 0 || objects.misuses != 0 || launch.misuses != 0 ||
        (!exited && (launch.processes != 0 || launch.threads != 0 || launch.heapBlocks != 0)))
        snprintf(text, sizeof text, "%d keys, %d process and %d thread handles, %d heap blocks, %d misuses",
                 objects.keys, launch.processes, launch.threads, launch.heapBlocks,
                 objects.misuses + launch.misuses);
    return text;
}

// The record of one world, as text; what it left behind in leak.
static std::string RunWorld(const World &world, std::string *leak)
{
    char *text = NULL;
    size_t size = 0;
    RecordFile = open_memstream(&text, &size);
    MakeInSubstitute(world);
    RecordWorld(&world);
    RunStartUp(HOST_MODULE);
    HostClearCalls();
    // The request's own lines (its result) come after its calls.
    FILE *record = RecordFile;
    char *result = NULL;
    size_t resultSize = 0;
    RecordFile = open_memstream(&result, &resultSize);
    HostExit end = HostRunUntilExit([&world] { RunRequest(&world); });
    fclose(RecordFile);
    RecordFile = record;
    RecordCalls();
    fputs(result, RecordFile);
    free(result);
    std::string c, d;
    HostGetEnvironment("=C:", &c);
    HostGetEnvironment("=D:", &d);
    RecordAfter(HostCurrentDirectory().c_str(), c.c_str(), d.c_str(), WorldRepaints());
    fclose(RecordFile);
    *leak = LeftBehind(end.exited);
    std::string recordText(text, size);
    free(text);
    return recordText;
}

// A record with the exit codes of batch files left out: a started batch
// file is cmd's, which runs the command line as its own command (the first
// word looked for its own way, in the current folder or along "PATH"; a
// network folder refused), so the code is cmd's too, and the substitute
// knows only the batch file's; and cmd sets the per-drive variable of its
// folder where the start set none. Which file starts, with which line,
// folder and variable, is still compared. Says whether there was one.
static std::string WithoutBatchCodes(const std::string &record, bool *batch)
{
    std::string kept;
    size_t at = 0;
    bool afterBatch = false;
    while (at < record.size()) {
        size_t end = record.find('\n', at);
        end = end == std::string::npos ? record.size() : end + 1;
        std::string line = record.substr(at, end - at);
        at = end;
        size_t name = line.find("\" line \"");
        size_t code = line.rfind(" started, ends with ");
        if (line.compare(0, 7, "start \"") == 0 && name != std::string::npos && name >= 11 &&
            (strncasecmp(line.c_str() + name - 4, ".bat", 4) == 0 ||
             strncasecmp(line.c_str() + name - 4, ".cmd", 4) == 0) && code != std::string::npos) {
            line = line.substr(0, code) + " started, ends with cmd's code\n";
            // cmd sets its current folder's per-drive variable when the
            // start left none, so an empty one reads as that folder.
            size_t folder = line.find("\" in \""), variable = line.find("\" drive variable \"\" started");
            if (folder != std::string::npos && variable != std::string::npos && folder < variable)
                line.insert(variable + 18, line.substr(folder + 6, variable - folder - 6));
            afterBatch = true;
            *batch = true;
        } else if (afterBatch && line.compare(0, 7, "result ") == 0) {
            line = "result: cmd's code\n";
        }
        kept += line;
    }
    return kept;
}

// Whether the substitute started a batch file named with spaces or dots
// after its extension, as an uninstall command's first piece is: Windows
// reads the first four characters of the extension and starts it through
// cmd; Wine takes the name's end for the extension and refuses it (193).
static bool BatchNameWithTrail(const std::string &record)
{
    for (size_t at = record.find("start \""); at != std::string::npos; at = record.find("start \"", at + 1)) {
        size_t name = record.find("\" line \"", at);
        size_t end = name;
        while (end > at && (record[end - 1] == ' ' || record[end - 1] == '.'))
            end--;
        if (name != std::string::npos && end != name && end >= at + 11 &&
            (strncasecmp(record.c_str() + end - 4, ".bat", 4) == 0 ||
             strncasecmp(record.c_str() + end - 4, ".cmd", 4) == 0))
            return true;
    }
    return false;
}

// The Windows side's record, cut into worlds by their first lines.
static bool ReadWineRecord(const char *path, std::map<unsigned long, std::string> *worlds, std::string *end,
                           std::vector<std::string> *failures)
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
        if (strncmp(line, "FAIL", 4) == 0) {
            failures->push_back(line);
            continue;
        }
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
    if (argc < 4 || argc > 6) {
        printf("usage: differential-host FIRST COUNT CODE_PAGE [WINE_RECORD [MINIMUM]]\n");
        return 2;
    }
    unsigned long first = strtoul(argv[1], NULL, 10);
    unsigned long count = strtoul(argv[2], NULL, 10);
    int codePage = atoi(argv[3]);
    bool comparing = argc >= 5;
    unsigned long minimumPercent = argc == 6 ? strtoul(argv[5], NULL, 10) : DEFAULT_MINIMUM_PERCENT;
    std::map<unsigned long, std::string> wine;
    std::string end;
    std::vector<std::string> failures;
    if (comparing && !ReadWineRecord(argv[4], &wine, &end, &failures))
        return 1;
    unsigned long leftOut = 0;
    unsigned long disagreements = 0;
    unsigned long missing = 0;
    unsigned long batchCodes = 0;
    // Left out once run: a batch file named with spaces or dots after it.
    unsigned long trailedBatches = 0;
    unsigned long reasons[WORLD_REASONS] = {};
    for (unsigned long number = first; number < first + count; number++) {
        World world;
        MakeWorld(number, codePage, &world);
        std::string leak;
        std::string record = RunWorld(world, &leak);
        if (!leak.empty())
            failures.push_back("FAIL: world " + std::to_string(number) + " leaves in the substitute " + leak);
        bool trailed = world.leftOut == 0 && BatchNameWithTrail(record);
        if (trailed)
            trailedBatches++;
        if (world.leftOut != 0)
            leftOut++;
        for (int reason = 0; reason < WORLD_REASONS; reason++) {
            if (world.leftOut & (1u << reason))
                reasons[reason]++;
        }
        if (!comparing) {
            fputs(record.c_str(), stdout);
            continue;
        }
        auto seen = wine.find(number);
        std::string wineRecord = seen != wine.end() ? seen->second : "(no record)\n";
        if (seen == wine.end())
            missing++;
        if (world.leftOut != 0 || trailed || wineRecord == record)
            continue;
        bool batch = false;
        if (WithoutBatchCodes(wineRecord, &batch) == WithoutBatchCodes(record, &batch)) {
            batchCodes++;
            continue;
        }
        if (++disagreements <= SHOWN_DISAGREEMENTS)
            printf("DISAGREEMENT in world %lu (code page %d): the substitute\n%sWine\n%s\n", number, codePage,
                   record.c_str(), wineRecord.c_str());
    }
    unsigned long compared = count - leftOut - trailedBatches;
    char expectedEnd[200];
    snprintf(expectedEnd, sizeof expectedEnd, "end of the worlds %lu to %lu: %lu compared, %lu left out", first,
             first + count - 1, count - leftOut, leftOut);
    if (!comparing) {
        printf("%s\n", expectedEnd);
        return failures.empty() ? 0 : 1;
    }
    // Every rule that matched a world counts it, so a world may count twice.
    for (int reason = 0; reason < WORLD_REASONS; reason++) {
        if (reasons[reason] != 0)
            printf("left out %lu: %s\n", reasons[reason], LeftOutReasons[reason]);
    }
    if (trailedBatches != 0)
        printf("left out %lu: a batch file named with spaces or dots after its extension, which Windows starts "
               "and Wine refuses (193)\n", trailedBatches);
    if (batchCodes != 0)
        printf("compared without the exit code of a batch file, which is cmd's: %lu\n", batchCodes);
    if (missing != 0)
        failures.push_back("FAIL: " + std::to_string(missing) + " worlds have no record from the Windows side");
    bool ended = end == expectedEnd;
    if (!ended)
        failures.push_back("FAIL: the Windows side's record ends with \"" + end + "\", expected \"" +
                           expectedEnd + "\"");
    if (compared * 100 < count * minimumPercent)
        failures.push_back("FAIL: " + std::to_string(compared) + " of " + std::to_string(count) +
                           " worlds compared, fewer than the minimum of " + std::to_string(minimumPercent) + " %");
    for (const std::string &failure : failures)
        printf("%s\n", failure.c_str());
    bool passed = disagreements == 0 && failures.empty();
    printf("%s: %lu worlds from %lu in code page %d, %lu compared (%lu %%), %lu disagreements\n",
           passed ? "agreed" : "FAIL", count, first, codePage, compared, count != 0 ? compared * 100 / count : 0,
           disagreements);
    return passed ? 0 : 1;
}
