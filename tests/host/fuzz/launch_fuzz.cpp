// Any "PATH" value, program name and arguments, in either code page, through
// one starting service, with a program, folder or file placed where the
// search may find it, the elevation road (with or without the shell library
// and its ShellExecuteExA), a standard-handle table (the launcher's own, from
// handles of any kind and type, or one it was handed), "PATH" changing
// between its two reads, and, on request, one failing allocation; before the
// start, the directory service may move to a folder on a drive or a share,
// with the read-back of the directory failing, too long or spelled as the
// platform likes, and the per-drive variable refused. A plain model of the
// rules, written apart from the services, says which candidates are tried in
// which order, what starts, where, with which command line and handle table,
// what each service returns and which variable it sets; the sanitizers watch
// every working copy.
#include <string.h>

#include <vector>

#include "actions/launch.h"
#include "fuzz_input.h"
#include "substitute/substitute.h"

namespace {

bool DoubleByte;

bool IsLead(unsigned char byte)
{
    return DoubleByte && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

// Where the character after the one at at starts: a double-byte pair is one
// character. Stepped in place, since the model steps every name it checks.
size_t NextCharacter(const std::string &text, size_t at)
{
    return IsLead((unsigned char)text[at]) && at + 1 < text.size() ? at + 2 : at + 1;
}

bool Separator(char c)
{
    return c == '\\' || c == '/';
}

bool IsNetwork(const std::string &path)
{
    return path.size() >= 2 && Separator(path[0]) && Separator(path[1]);
}

bool HasCharacter(const std::string &text, char wanted)
{
    for (size_t at = 0; at < text.size(); at = NextCharacter(text, at)) {
        if (text[at] == wanted)
            return true;
    }
    return false;
}

// What the existence tests of one name are: the name behind ".\" when it has
// no separator and no ":", with each program extension unless its last
// component holds a ".". Written into probes, whose strings are reused.
void ProbesOf(const std::string &name, std::vector<std::string> *probes)
{
    size_t lastSeparator = std::string::npos, firstColon = std::string::npos;
    for (size_t at = 0; at < name.size(); at = NextCharacter(name, at)) {
        if (Separator(name[at]))
            lastSeparator = at;
        else if (name[at] == ':' && firstColon == std::string::npos)
            firstColon = at;
    }
    std::string component = name;
    if (lastSeparator != std::string::npos)
        component = name.substr(lastSeparator + 1);
    else if (firstColon != std::string::npos)
        component = name.substr(firstColon + 1);
    const char *prefix = lastSeparator == std::string::npos && firstColon == std::string::npos ? ".\\" : "";
    static const char *const Extensions[] = {".com", ".exe", ".bat", ".cmd"};
    bool asNamed = HasCharacter(component, '.');
    probes->resize(asNamed ? 1 : 4);
    for (size_t i = 0; i < probes->size(); i++)
        (*probes)[i].assign(prefix).append(name).append(asNamed ? "" : Extensions[i]);
}

// The entries of "PATH" as SpawnAndWait reads them, up to one that ends the
// search (258 characters, or an empty quoted run).
std::vector<std::string> QuotedEntries(const std::string &path)
{
    std::vector<std::string> entries;
    size_t at = 0;
    for (;;) {
        while (at < path.size() && path[at] == ';')
            at++;
        if (at == path.size())
            return entries;
        std::string entry;
        bool inQuotes = false;
        for (; at < path.size() && (inQuotes || path[at] != ';'); at++) {
            if (path[at] == '"')
                inQuotes = !inQuotes;
            else
                entry += path[at];
            if (entry.size() == 258)
                return entries;
        }
        if (entry.empty())
            return entries;
        entries.push_back(entry);
    }
}

// The entries as StartAndExit reads them: every ";" ends one, a longer entry
// is cut after 258 and the next begins one character later; empty entries
// give nothing.
std::vector<std::string> PlainEntries(const std::string &path)
{
    std::vector<std::string> entries;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find(';', at);
        if (end == std::string::npos)
            end = path.size();
        if (end - at > 258)
            end = at + 258;
        if (end > at)
            entries.push_back(path.substr(at, end - at));
        if (end == path.size())
            break;
        at = end + 1;
    }
    return entries;
}

// The candidates of the search, in order, up to the first that reaches 260.
std::vector<std::string> Candidates(const std::string &path, const std::string &name, bool quoted)
{
    std::vector<std::string> candidates;
    for (std::string entry : quoted ? QuotedEntries(path) : PlainEntries(path)) {
        size_t last = 0;
        for (size_t at = 0; at < entry.size(); at = NextCharacter(entry, at))
            last = at;
        if (!Separator(entry[last]) || IsLead((unsigned char)entry[last]))
            entry += '\\';
        if (entry.size() + name.size() >= 260)
            break;
        candidates.push_back(entry + name);
    }
    return candidates;
}

bool NotFound(DWORD error)
{
    const DWORD notFound[] = {2, 3, 15, 18, 53, 67, 161, 206};
    for (DWORD each : notFound) {
        if (each == error)
            return true;
    }
    return false;
}

std::string CommandLine(const std::vector<std::string> &arguments, std::string *rest)
{
    rest->clear();
    if (arguments.empty() || arguments[0].empty())
        return "";
    for (size_t i = 1; i < arguments.size(); i++)
        *rest += (i > 1 ? " " : "") + arguments[i];
    return rest->empty() ? arguments[0] : arguments[0] + " " + *rest;
}

const uint64_t HandleBase = 0x1234567800000010ull;

// A started program's C run-time reads handle-sized entries: 4 bytes in the
// shipped 32-bit build, whatever this build's handles are otherwise.
#ifdef EXPECT_FOUR_BYTE_ENTRIES
const size_t EntrySize = 4;
#else
const size_t EntrySize = sizeof(HANDLE);
#endif

// One of the launcher's standard handles: none, INVALID_HANDLE_VALUE or a
// handle of any file type, the remote bit and unknown types included.
struct StandardHandle {
    HANDLE handle;
    DWORD type;
};

// The table a started program gets: one handed over with more than three
// entries as it came, otherwise the launcher's three standard handles. A
// handle that is none, or of the unknown type, is no handle: a device entry
// holding -1. The low byte says what the rest is, whatever the upper bits.
std::vector<BYTE> ExpectedTable(const StandardHandle standard[3], const std::vector<BYTE> &inherited)
{
    if (inherited.size() >= 4 && inherited[3] < 0x80 && (inherited[0] | inherited[1] << 8 | inherited[2] << 16 | inherited[3] << 24) > 3)
        return inherited;
    std::vector<BYTE> table = {3, 0, 0, 0};
    std::vector<uint64_t> values;
    for (int i = 0; i < 3; i++) {
        bool none = standard[i].handle == nullptr || standard[i].handle == INVALID_HANDLE_VALUE ||
                    standard[i].type == FILE_TYPE_UNKNOWN;
        DWORD low = standard[i].type & 0xFF;
        table.push_back(none || low == FILE_TYPE_CHAR ? 0xC1 : low == FILE_TYPE_PIPE ? 0x89 : 0x81);
        values.push_back(none ? ~0ull : (uint64_t)(uintptr_t)standard[i].handle);
    }
    for (uint64_t value : values) {
        for (size_t b = 0; b < EntrySize; b++)
            table.push_back((BYTE)(value >> (8 * b)));
    }
    return table;
}

// The folders ChangeDirectory may be sent to, and the current directory each
// gives when it is one: a drive's, spelled in lower case, on a network share,
// relative, missing, a file, an unknown share.
struct Folder {
    const char *path;
    const char *full;  // null: SetCurrentDirectoryA fails
};
const Folder Folders[] = {
    {"C:\\WORK", "C:\\WORK"},
    {"c:\\work\\sub", "c:\\work\\sub"},
    {"\\\\server\\share", "\\\\server\\share"},
    {"\\\\server\\share\\sub", "\\\\server\\share\\sub"},
    {"sub", "C:\\WORK\\sub"},
    {"C:\\missing", nullptr},
    {"C:\\WORK\\file.txt", nullptr},
    {"\\\\server\\other", nullptr},
};

// The per-drive variable ChangeDirectory sets for a directory read back:
// none for a network path, which begins with two backslashes or two "/".
bool DriveVariable(const std::string &directory, std::string *name)
{
    if (directory.size() >= 2 && Separator(directory[0]) && directory[1] == directory[0])
        return false;
    char drive = directory[0] >= 'a' && directory[0] <= 'z' ? (char)(directory[0] - 'a' + 'A') : directory[0];
    *name = std::string("=") + drive + ":";
    return true;
}

// The folders and the file every input starts with, the current directory
// among them.
void BuildWorld()
{
    HostAddFolder("C:\\WORK\\sub");
    HostAddFile("C:\\WORK\\file.txt");
    HostAddFolder("\\\\server\\share\\sub");
    HostSetCurrentDirectory("C:\\WORK");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input = {data, size, 0};
    uint8_t mode = NextByte(input);
    uint8_t failing = NextByte(input);
    uint8_t handles = NextByte(input);
    uint8_t placement = NextByte(input);
    std::string path = NextText(input);
    std::string name = NextText(input);
    std::vector<std::string> arguments = {name};
    for (int i = 0; i < (mode >> 6); i++)
        arguments.push_back(NextText(input));
    std::vector<BYTE> inherited;
    for (uint8_t count = NextByte(input); count > 0 && input.at < input.size; count--)
        inherited.push_back(NextByte(input));
    // The rest, absent from shorter inputs: the shell library, "PATH" read
    // twice, the directory service, and each standard handle in full.
    uint8_t system = NextByte(input);
    uint8_t directory = NextByte(input);
    DWORD directoryCount = MAX_PATH + 1 + NextByte(input);
    uint8_t standardBytes[3] = {NextByte(input), NextByte(input), NextByte(input)};
    std::string reported = NextText(input);
    std::string changedPath = NextText(input);

    DoubleByte = (mode & 1) != 0;
    bool start = (mode & 2) != 0;
    bool shellLoads = (system & 1) == 0;
    bool shellExports = (system & 2) == 0;
    bool pathChanges = (system & 4) != 0;
    bool changesDirectory = (directory & 1) != 0;
    bool readFails = (directory & 2) != 0;
    bool countForced = (directory & 4) != 0;
    bool variableFails = (directory & 8) != 0;
    const Folder &folder = Folders[(directory >> 4) % (sizeof Folders / sizeof Folders[0])];

    FuzzWorld world(BuildWorld);
    HostSetCodePage(DoubleByte ? 932 : 1252);
    if ((mode & 4) != 0)
        HostSetEnvironment("PATH", path);
    if (pathChanges)
        HostChangeAfterRead("PATH", changedPath);
    if ((handles & 0x80) != 0)
        HostSetInheritedTable(inherited);
    // A handle byte of 0 leaves the stream to the two bits of the first
    // handle byte; any other gives it a handle and a type of its own.
    const DWORD streams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    StandardHandle standard[3];
    for (int i = 0; i < 3; i++) {
        HANDLE own = (HANDLE)(uintptr_t)(HandleBase + 4 * i);
        uint8_t full = standardBytes[i];
        if (full == 0) {
            DWORD type = (handles >> (2 * i)) & 3;
            if (type != FILE_TYPE_UNKNOWN && (handles & 0x40) != 0)
                type |= 0x8000;
            standard[i] = StandardHandle{type != FILE_TYPE_UNKNOWN ? own : nullptr, type};
        } else {
            HANDLE handle = (full & 0x20) != 0 ? INVALID_HANDLE_VALUE : (full & 0x40) != 0 ? nullptr : own;
            DWORD type = (full & 7) | ((full & 8) != 0 ? 0x8000 : 0) | ((full & 0x10) != 0 ? 0x100 : 0);
            standard[i] = StandardHandle{handle, type};
        }
        if (standard[i].handle != nullptr)
            HostSetStdHandle(streams[i], standard[i].handle, standard[i].type);
    }
    if (!shellLoads)
        HostFail(OP_LoadLibraryA, ERROR_MOD_NOT_FOUND);
    if (!shellExports)
        HostFail(OP_GetProcAddress, ERROR_PROC_NOT_FOUND);
    if (readFails)
        HostFail(OP_GetCurrentDirectoryA, ERROR_ACCESS_DENIED);
    if (countForced)
        HostForceDirectoryCount(directoryCount);
    if (variableFails)
        HostFail(OP_SetEnvironmentVariableA, ERROR_NOT_ENOUGH_MEMORY);
    HostReportDirectory(reported);

    // What GetCurrentDirectoryA gives in the current directory: the text,
    // and whether it came whole into the 261 bytes the services read it into.
    std::string current = "C:\\WORK";
    auto readBack = [&](std::string *text) {
        *text = reported.empty() ? current : reported;
        return !countForced && !readFails && text->size() <= MAX_PATH;
    };

    // The directory service first, when asked: the directory it leaves, its
    // result, and the per-drive variable it sets (or not).
    if (changesDirectory) {
        HostClearCalls();
        int result = ChangeDirectory(folder.path);
        std::string text, variable, value;
        int expected = -1;
        bool setsVariable = false;
        if (folder.full != nullptr) {
            current = folder.full;
            if (readBack(&text)) {
                setsVariable = DriveVariable(text, &variable);
                expected = setsVariable && variableFails ? -1 : 0;
            }
        }
        FUZZ_CHECK(result == expected);
        FUZZ_CHECK(HostCurrentDirectory() == current);
        FUZZ_CHECK(HostCallsOf(OP_GetCurrentDirectoryA).size() == (folder.full != nullptr ? 1u : 0u));
        std::vector<HostCall> sets = HostCallsOf(OP_SetEnvironmentVariableA);
        FUZZ_CHECK(sets.size() == (setsVariable ? 1u : 0u));
        if (setsVariable) {
            FUZZ_CHECK(sets[0].text == variable);
            FUZZ_CHECK(HostGetEnvironment(variable, &value) == !variableFails);
            FUZZ_CHECK(variableFails || value == text);
        }
        HostClearCalls();
    }

    // "PATH" as the search reads it: its value when the search asks for its
    // size, then whatever it holds at the second read, unless that has
    // grown past the size asked for.
    bool hasPath = (mode & 4) != 0;
    std::string searchPath = path;
    if (hasPath && pathChanges) {
        hasPath = changedPath.size() <= path.size();
        searchPath = changedPath;
    }

    // One thing where the search may look, at one of its candidates or at
    // the name itself: a program (which may need elevation), a folder, a
    // plain file, or nothing at all.
    bool searches = hasPath && (start ? !HasCharacter(name, '\\') && !HasCharacter(name, '/') &&
                                            !(name.size() >= 2 && name[1] == ':')
                                      : !HasCharacter(name, '/'));
    std::vector<std::string> candidates = searches ? Candidates(searchPath, name, !start) : std::vector<std::string>();
    size_t place = (placement & 0x1F) % (candidates.size() + 1);
    std::vector<std::string> probes;
    ProbesOf(place == 0 ? name : candidates[place - 1], &probes);
    std::string placed = probes[probes.size() > 1 ? 1 : 0];
    static const DWORD CreateErrors[] = {0, ERROR_ELEVATION_REQUIRED, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND};
    HostProgram program = {3, CreateErrors[(mode >> 3) & 3], (mode & 0x20) != 0 ? (DWORD)ERROR_CANCELLED : 0, {},
                           (placement & 0x80) != 0};
    // The one share that exists is the only network place the world can hold.
    bool plain = !placed.empty() && (!IsNetwork(placed) || placed.compare(0, 15, "\\\\server\\share\\") == 0);
    if (plain && (placement & 0x60) == 0x20)
        HostAddFolder(placed);
    else if (plain && (placement & 0x60) == 0x40)
        HostAddFile(placed);
    else if (plain && (placement & 0x60) == 0)
        HostAddProgram(placed, program);
    if (failing != 0)
        HostFailHeapOnce(failing - 1);

    int result = 1234;
    bool exited = false;
    const char *a[5] = {};
    for (size_t i = 0; i < arguments.size(); i++)
        a[i] = arguments[i].c_str();
    if (start) {
        HostExit exit = HostRunUntilExit([&] { result = StartAndExit(name.c_str(), a[0], a[1], a[2], a[3], ARGUMENTS_END); });
        exited = exit.exited;
        FUZZ_CHECK(!exited || exit.code == 0);
    } else {
        result = SpawnAndWait(SPAWN_WAIT, name.c_str(), a[0], a[1], a[2], a[3], ARGUMENTS_END);
    }
    HostHealHeap();
    const std::vector<HostCall> &calls = HostCalls();
    const std::vector<HostStart> &starts = HostStarts();
    HostLaunchBalance held = HostLiveLaunchObjects();
    FUZZ_CHECK(held.misuses == 0);
    if (!exited)
        FUZZ_CHECK(held.heapBlocks == 0 && held.processes == 0 && held.threads == 0);

    // A refused allocation ends everything, on a network candidate too:
    // nothing is tried after it and nothing starts.
    size_t refusedAt = calls.size();
    for (size_t i = 0; i < calls.size() && refusedAt == calls.size(); i++) {
        if (calls[i].op == OP_HeapAlloc && calls[i].result == 0)
            refusedAt = i;
    }
    if (refusedAt < calls.size()) {
        FUZZ_CHECK(!exited && result == -1);
        FUZZ_CHECK(HostStarted().empty());
        for (size_t i = refusedAt; i < calls.size(); i++)
            FUZZ_CHECK(calls[i].op != OP_GetFileAttributesA);
        return 0;
    }

    // The existence tests, each with what it found and the error it left.
    std::vector<const HostCall *> probed;
    for (const HostCall &call : calls) {
        if (call.op == OP_GetFileAttributesA)
            probed.push_back(&call);
    }
    std::string rest;
    std::string commandLine = CommandLine(arguments, &rest);
    std::vector<BYTE> table = ExpectedTable(standard, (handles & 0x80) != 0 ? inherited : std::vector<BYTE>());
    // Where the shell starts a program: the directory read back when it came
    // whole, otherwise no directory at all, which the shell takes as the
    // current one.
    std::string shellDirectory;
    bool shellDirectoryGiven = readBack(&shellDirectory);

    // The model: the name, then the candidates, each tried with its probes.
    size_t nextProbe = 0, nextStart = 0;
    int expectedResult = -1;
    bool expectExit = false;
    for (size_t t = 0; t <= candidates.size(); t++) {
        const std::string &tried = t == 0 ? name : candidates[t - 1];
        DWORD error = 0;
        bool startedHere = false;
        ProbesOf(tried, &probes);
        for (const std::string &probe : probes) {
            FUZZ_CHECK(nextProbe < probed.size() && probed[nextProbe]->text == probe);
            const HostCall &test = *probed[nextProbe++];
            if ((DWORD)test.result == INVALID_FILE_ATTRIBUTES) {
                error = test.lastError;
                continue;
            }
            FUZZ_CHECK(nextStart < starts.size());
            const HostStart &created = starts[nextStart++];
            FUZZ_CHECK(!created.viaShell && created.application == probe && created.commandLine == commandLine);
            FUZZ_CHECK(created.reserved2 == table);
            error = created.error;
            // Without the shell library, or without its ShellExecuteExA, a
            // program that needs elevation fails to start with the 740.
            if (error == ERROR_ELEVATION_REQUIRED && shellLoads && shellExports) {
                FUZZ_CHECK(nextStart < starts.size());
                const HostStart &shell = starts[nextStart++];
                FUZZ_CHECK(shell.viaShell && shell.application == probe && shell.commandLine == rest);
                FUZZ_CHECK(shell.shellMask == (SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI));
                FUZZ_CHECK(shell.directoryNull == !shellDirectoryGiven);
                FUZZ_CHECK(!shellDirectoryGiven || shell.directory == shellDirectory);
                if (shell.error == 0) {
                    startedHere = true;
                    expectedResult = program.shellGivesNoProcess ? 0 : 3;
                }
            } else if (error == 0) {
                startedHere = true;
                expectedResult = 3;
            }
            break;
        }
        if (startedHere) {
            expectExit = start;
            break;
        }
        // Only a not-found failure, or any failure of a network candidate
        // along "PATH", lets the search go on.
        bool onPath = t > 0;
        if (!NotFound(error) && !(onPath && IsNetwork(tried)))
            break;
    }
    FUZZ_CHECK(nextProbe == probed.size());
    FUZZ_CHECK(nextStart == starts.size());
    FUZZ_CHECK(exited == expectExit);
    if (!start)
        FUZZ_CHECK(result == expectedResult);
    else if (!exited)
        FUZZ_CHECK(result == -1);
    return 0;
}
