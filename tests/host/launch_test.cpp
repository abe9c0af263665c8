/*
 * Exercises SpawnAndWait, StartAndExit and ChangeDirectory against the host substitute. The
 * substitute records every system call, simulates the file system and environment, and reports
 * each start it was asked for. A name is resolved by probing candidates with GetFileAttributesA.
 * The probe uses the name itself, or the name with .com, .exe, .bat and .cmd tried in order when
 * its last component has no extension. The name gets a ".\" prefix when it names no folder or
 * drive, and then "PATH" is searched by each service's own rules. Build sets up a world whose
 * current directory is C:\WORK, RunService drives either service the same way, and Probed and
 * Started read back the outcome.
 */
#include "actions/launch.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "launch_balance.h"
#include "substitute/substitute.h"

namespace {

enum Service { SPAWN, START };

const char *ServiceName(Service service)
{
    return service == SPAWN ? "SpawnAndWait" : "StartAndExit";
}

// A path whose probe the substitute fails with this error instead of answering from the folder
// tree.
struct PathError {
    const char *path;
    DWORD error;
};

// One folder tree: programs, plain files, folders and failing paths.
struct World {
    // Paths that exist and start successfully as programs.
    std::vector<std::string> programs;
    // Paths that exist but are no programs: such a file is found, its start fails, and the search
    // ends.
    std::vector<std::string> files;
    // Existing folders. A folder whose name matches a candidate is found like a file, and its
    // start then fails.
    std::vector<std::string> folders;
    std::vector<PathError> errors;
};

// Every world has C:\WORK existing and current, so a ".\" candidate is looked up there. The
// world's lists are added after it.
void Build(const World &world)
{
    HostAddFolder("C:\\WORK");
    HostSetCurrentDirectory("C:\\WORK");
    for (const std::string &path : world.programs)
        HostAddProgram(path);
    for (const std::string &path : world.files)
        HostAddFile(path);
    for (const std::string &path : world.folders)
        HostAddFolder(path);
    for (const PathError &error : world.errors)
        HostSetPathError(error.path, error.error);
}

// The candidates tested for existence, in order.
std::vector<std::string> Probed()
{
    // Each GetFileAttributesA call carries one candidate, so the list is every candidate in the
    // order probed, including repeats.
    std::vector<std::string> texts;
    for (const HostCall &call : HostCallsOf(OP_GetFileAttributesA))
        texts.push_back(call.text);
    return texts;
}

// HostStarted lists only starts that succeeded, so this is the application of the last one, or
// empty when none did.
std::string Started()
{
    std::vector<HostStart> started = HostStarted();
    return started.empty() ? "" : started.back().application;
}

// Hands up to four arguments after the name to the variadic service, closed by ARGUMENTS_END; a
// longer vector is cut to its first four.
int SpawnWith(const char *name, const std::vector<const char *> &a)
{
    switch (a.size()) {
    case 0: return SpawnAndWait(SPAWN_WAIT, name, ARGUMENTS_END);
    case 1: return SpawnAndWait(SPAWN_WAIT, name, a[0], ARGUMENTS_END);
    case 2: return SpawnAndWait(SPAWN_WAIT, name, a[0], a[1], ARGUMENTS_END);
    case 3: return SpawnAndWait(SPAWN_WAIT, name, a[0], a[1], a[2], ARGUMENTS_END);
    default: return SpawnAndWait(SPAWN_WAIT, name, a[0], a[1], a[2], a[3], ARGUMENTS_END);
    }
}

// Runs one service with the name as its only argument. For StartAndExit
// the result is 0 when the launcher ended with code 0, else what it returned.
int RunService(Service service, const char *name)
{
    // The name is also the only argument, so the command line the program gets is the name itself.
    if (service == SPAWN)
        return SpawnAndWait(SPAWN_WAIT, name, name, ARGUMENTS_END);
    // This value survives only when StartAndExit never returns, as when it ended the launcher
    // inside HostRunUntilExit.
    int result = 1234;
    HostExit exit = HostRunUntilExit([&] { result = StartAndExit(name, name, ARGUMENTS_END); });
    // A nonzero exit code becomes 5678, which is neither the 0 of success nor the services' -1, so
    // any case expecting one of those fails.
    if (exit.exited)
        return exit.code == 0 ? 0 : 5678;
    return result;
}

// Each test starts from a reset substitute. The table-driven tests reset it again for every row.
class Launch : public testing::Test {
protected:
    void SetUp() override { HostReset(); }
};

TEST_F(Launch, NameIsTriedInTheCurrentDirectoryWithTheExtensionsInOrder)
{
    // Per row: the name, the world, the candidates expected in probe order, the one handed to
    // CreateProcessA, and whether that start succeeds. A folder or plain file that is found is
    // attempted, fails, and gives -1.
    const struct {
        const char *name;
        World world;
        std::vector<std::string> probed;
        const char *attempted;  // handed to CreateProcessA, or null
        bool starts;
    } cases[] = {
        {"tervalon", {{"tervalon.com", "tervalon.exe"}, {}, {}, {}}, {".\\tervalon.com"}, ".\\tervalon.com", true},
        {"tervalon", {{"tervalon.exe"}, {}, {}, {}}, {".\\tervalon.com", ".\\tervalon.exe"}, ".\\tervalon.exe", true},
        {"tervalon",
         {{"tervalon.cmd"}, {}, {}, {}},
         {".\\tervalon.com", ".\\tervalon.exe", ".\\tervalon.bat", ".\\tervalon.cmd"},
         ".\\tervalon.cmd",
         true},
        {"tervalon", {}, {".\\tervalon.com", ".\\tervalon.exe", ".\\tervalon.bat", ".\\tervalon.cmd"}, nullptr, false},
        {"setup.exe", {{"setup.exe"}, {}, {}, {}}, {".\\setup.exe"}, ".\\setup.exe", true},
        // An extension is never added to a name that has one.
        {"setup.exe", {{"setup.exe.com", "setup.exe.exe"}, {}, {}, {}}, {".\\setup.exe"}, nullptr, false},
        // A "." in a folder part is no extension.
        {"app.dir\\run",
         {{"app.dir\\run.exe"}, {}, {}, {}},
         {"app.dir\\run.com", "app.dir\\run.exe"},
         "app.dir\\run.exe",
         true},
        {"C:\\WORK\\v1.2\\setup",
         {{"C:\\WORK\\v1.2\\setup.exe"}, {}, {}, {}},
         {"C:\\WORK\\v1.2\\setup.com", "C:\\WORK\\v1.2\\setup.exe"},
         "C:\\WORK\\v1.2\\setup.exe",
         true},
        {"tools/run.bat", {{"tools\\run.bat"}, {}, {}, {}}, {"tools/run.bat"}, "tools/run.bat", true},
        // After a drive prefix there is no ".\" to add.
        {"C:run", {{"run.bat"}, {}, {}, {}}, {"C:run.com", "C:run.exe", "C:run.bat"}, "C:run.bat", true},
        // Without a separator the last component begins after the first ":".
        {"C:v1.2:run", {{"v1.2:run.exe"}, {}, {}, {}}, {"C:v1.2:run"}, nullptr, false},
        // Whatever exists is started, even a folder; later extensions are not tried.
        {"tools", {{"tools.exe"}, {}, {"tools.com"}, {}}, {".\\tools.com"}, ".\\tools.com", false},
        {"readme.txt", {{}, {"readme.txt"}, {}, {}}, {".\\readme.txt"}, ".\\readme.txt", false},
    };
    // Both services resolve a name in the current directory the same way, so every row runs under
    // each.
    for (Service service : {SPAWN, START}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << ServiceName(service) << " \"" << c.name << "\"");
            HostReset();
            Build(c.world);
            int result = RunService(service, c.name);
            EXPECT_EQ(Probed(), c.probed);
            std::vector<HostCall> attempts = HostCallsOf(OP_CreateProcessA);
            if (c.attempted != nullptr) {
                // One attempt at most: the first candidate that exists ends the search, whether or
                // not it then starts.
                ASSERT_EQ(attempts.size(), 1u);
                EXPECT_EQ(attempts[0].text, c.attempted);
                // The command line comes from the arguments, not from the resolution.
                EXPECT_EQ(HostStarts()[0].commandLine, c.name);
            } else {
                EXPECT_TRUE(attempts.empty());
            }
            // A failed start and a name that is never found both give -1.
            EXPECT_EQ(result, c.starts ? 0 : -1);
            // A successful StartAndExit ends the launcher without waiting or closing, so only the
            // other runs can be held to leaving nothing open.
            if (!c.starts || service == SPAWN)
                ExpectNothingHeld();
        }
    }
}

TEST_F(Launch, DoubleByteCharactersAreSteppedWhole)
{
    // 0x95 0x5C is one character in code page 932, whose trail byte is a
    // backslash; in 1252 the same bytes are a character and a separator.
    const struct {
        int codePage;
        std::vector<std::string> probed;
    } cases[] = {
        {932,
         {".\\\x95\x5Cx.com", ".\\\x95\x5Cx.exe", ".\\\x95\x5Cx.bat", ".\\\x95\x5Cx.cmd",
          // The entry's last character is double-byte: a backslash is added.
          "C:\\\x95\x5C\\\x95\x5Cx.com", "C:\\\x95\x5C\\\x95\x5Cx.exe"}},
        // Not bare here, so StartAndExit searches no "PATH".
        {1252, {"\x95\\x.com", "\x95\\x.exe", "\x95\\x.bat", "\x95\\x.cmd"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
        HostReset();
        // The code page decides whether 0x5C after 0x95 is a trail byte or a separator, and so
        // whether the name is bare.
        HostSetCodePage(c.codePage);
        Build({});
        // The program exists only under the "PATH" entry. Under 932 it is found on the second
        // entry candidate. Under 1252 the name has a folder part, so only the four
        // current-directory candidates are probed.
        HostAddProgram("C:\\\x95\x5C\\\x95\x5Cx.exe");
        HostSetEnvironment("PATH", "C:\\\x95\x5C");
        // Only the probes are compared; whether the start succeeds is not checked here.
        RunService(START, "\x95\x5Cx");
        EXPECT_EQ(Probed(), c.probed);
    }
}

TEST_F(Launch, PathIsSearchedByEachServicesOwnRules)
{
    const char *unset = nullptr;
    // A folder such as "C:\A" makes its entry exist without holding setup.exe. Its probe is then a
    // not-found failure and the search goes on to the next entry.
    const struct {
        Service service;
        const char *path;  // null: no "PATH" variable
        const char *name;
        World world;
        std::vector<std::string> probed;
        const char *started;
    } cases[] = {
        {START, "C:\\A;C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {"C:\\A"}, {}},
         {".\\setup.exe", "C:\\A\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        {SPAWN, "C:\\A;C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {"C:\\A"}, {}},
         {".\\setup.exe", "C:\\A\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        // An entry that ends with a separator gets no backslash.
        {START, "C:/BIN/", "setup.exe", {{"C:\\BIN\\setup.exe"}, {}, {}, {}},
         {".\\setup.exe", "C:/BIN/setup.exe"}, "C:/BIN/setup.exe"},
        {SPAWN, "C:\\BIN\\", "setup.exe", {{"C:\\BIN\\setup.exe"}, {}, {}, {}},
         {".\\setup.exe", "C:\\BIN\\setup.exe"}, "C:\\BIN\\setup.exe"},
        // Quotes enclose a ";" for SpawnAndWait only.
        {SPAWN, "\"C:\\X;Y\";C:\\B", "setup.exe", {{"C:\\X;Y\\setup.exe", "C:\\B\\setup.exe"}, {}, {}, {}},
         {".\\setup.exe", "C:\\X;Y\\setup.exe"}, "C:\\X;Y\\setup.exe"},
        {SPAWN, "C:\\\"X;\"Y\"\";C:\\B", "setup.exe", {{"C:\\X;Y\\setup.exe"}, {}, {}, {}},
         {".\\setup.exe", "C:\\X;Y\\setup.exe"}, "C:\\X;Y\\setup.exe"},
        // For StartAndExit a quote is text, and no file name holds one: the
        // system refuses the name (error 123), which ends the search.
        {START, "\"C:\\X;Y\";C:\\B", "setup.exe", {{"C:\\X;Y\\setup.exe", "C:\\B\\setup.exe"}, {}, {}, {}},
         {".\\setup.exe", "\"C:\\X\\setup.exe"}, nullptr},
        // Runs of ";" and empty entries contribute nothing to either search.
        {SPAWN, ";;C:\\A;;;C:\\B;", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {"C:\\A"}, {}},
         {".\\setup.exe", "C:\\A\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        {START, ";;C:\\A;;;C:\\B;", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {"C:\\A"}, {}},
         {".\\setup.exe", "C:\\A\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        {START, ";C:\\A;;C:\\B;", "setup.exe", {{}, {}, {"C:\\A", "C:\\B"}, {}},
         {".\\setup.exe", "C:\\A\\setup.exe", "C:\\B\\setup.exe"}, nullptr},
        {START, "", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {".\\setup.exe"}, nullptr},
        {SPAWN, "", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {".\\setup.exe"}, nullptr},
        {START, ";;", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {".\\setup.exe"}, nullptr},
        {START, unset, "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {".\\setup.exe"}, nullptr},
        {SPAWN, unset, "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {".\\setup.exe"}, nullptr},
        // An empty quoted run ends the SpawnAndWait search; for StartAndExit it
        // is text, a name the system refuses, which ends that search too.
        {SPAWN, "\"\";C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {".\\setup.exe"}, nullptr},
        {START, "\"\";C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {".\\setup.exe", "\"\"\\setup.exe"}, nullptr},
        // StartAndExit searches only for a bare name.
        {START, "C:\\B", "dir\\setup.exe", {{"C:\\B\\dir\\setup.exe"}, {}, {}, {}}, {"dir\\setup.exe"}, nullptr},
        {START, "C:\\B", "dir/setup.exe", {{"C:\\B\\dir\\setup.exe"}, {}, {}, {}}, {"dir/setup.exe"}, nullptr},
        {START, "C:\\B", "C:setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}}, {"C:setup.exe"}, nullptr},
        {START, "C:\\B", "C:setup", {{"C:\\B\\setup.exe"}, {}, {}, {}},
         {"C:setup.com", "C:setup.exe", "C:setup.bat", "C:setup.cmd"}, nullptr},
        {START, "C:\\B", "C:", {{"C:\\B\\C:.exe"}, {}, {}, {}}, {"C:.com", "C:.exe", "C:.bat", "C:.cmd"}, nullptr},
        // A ":" anywhere but the second byte leaves the name bare.
        {START, "C:\\B", "ab:c", {{"C:\\B\\ab:c.exe"}, {}, {}, {}},
         {"ab:c.com", "ab:c.exe", "ab:c.bat", "ab:c.cmd", "C:\\B\\ab:c.com", "C:\\B\\ab:c.exe"}, "C:\\B\\ab:c.exe"},
        {START, "C:\\B", ":ab", {{"C:\\B\\:ab.exe"}, {}, {}, {}},
         {":ab.com", ":ab.exe", ":ab.bat", ":ab.cmd", "C:\\B\\:ab.com", "C:\\B\\:ab.exe"}, "C:\\B\\:ab.exe"},
        // SpawnAndWait joins every entry with the whole name, unless it holds a "/".
        {SPAWN, "D:\\BIN;C:\\B", "C:\\WIN\\REMOVE.EXE", {{}, {}, {"C:\\B"}, {}},
         {"C:\\WIN\\REMOVE.EXE", "D:\\BIN\\C:\\WIN\\REMOVE.EXE", "C:\\B\\C:\\WIN\\REMOVE.EXE"}, nullptr},
        {SPAWN, "C:\\", "WIN\\REMOVE.EXE", {{"C:\\WIN\\REMOVE.EXE"}, {}, {}, {}},
         {"WIN\\REMOVE.EXE", "C:\\WIN\\REMOVE.EXE"}, "C:\\WIN\\REMOVE.EXE"},
        {SPAWN, "C:\\", "WIN/REMOVE.EXE", {{"C:\\WIN\\REMOVE.EXE"}, {}, {}, {}}, {"WIN/REMOVE.EXE"}, nullptr},
        // A failure that is not a not-found one ends the search...
        {START, "C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {"C:\\WORK\\setup.exe"}, {}, {}},
         {".\\setup.exe"}, nullptr},
        {SPAWN, "C:\\A;C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {"C:\\A\\setup.exe"}, {}},
         {".\\setup.exe", "C:\\A\\setup.exe"}, nullptr},
        {START, "C:\\A;C:\\B", "setup.exe",
         {{"C:\\B\\setup.exe"}, {}, {"C:\\A"}, {{"C:\\A\\setup.exe", ERROR_ACCESS_DENIED}}},
         {".\\setup.exe", "C:\\A\\setup.exe"}, nullptr},
        // ...except on a network candidate: two leading separators of either kind.
        {START, "\\\\srv\\share;C:\\B", "setup.exe",
         {{"C:\\B\\setup.exe"}, {}, {"\\\\srv\\share"}, {{"\\\\srv\\share\\setup.exe", ERROR_ACCESS_DENIED}}},
         {".\\setup.exe", "\\\\srv\\share\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        {SPAWN, "\\\\srv\\share;C:\\B", "setup.exe",
         {{"C:\\B\\setup.exe"}, {}, {"\\\\srv\\share"}, {{"\\\\srv\\share\\setup.exe", ERROR_ACCESS_DENIED}}},
         {".\\setup.exe", "\\\\srv\\share\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        {SPAWN, "//srv/share;C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {"\\\\srv\\share\\setup.exe"}, {}, {}},
         {".\\setup.exe", "//srv/share\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        {START, "\\/srv/share;C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {"\\\\srv\\share\\setup.exe"}, {}, {}},
         {".\\setup.exe", "\\/srv/share\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
        // An unknown share is not found at all.
        {START, "\\\\none\\share;C:\\B", "setup.exe", {{"C:\\B\\setup.exe"}, {}, {}, {}},
         {".\\setup.exe", "\\\\none\\share\\setup.exe", "C:\\B\\setup.exe"}, "C:\\B\\setup.exe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << ServiceName(c.service) << " PATH=" << (c.path ? c.path : "(none)")
                                        << " name " << c.name);
        HostReset();
        Build(c.world);
        // The variable is set as "Path" here but as "PATH" in other tests, so the services must
        // find it whatever its case for rows such as the first START row to reach C:\B.
        if (c.path != nullptr)
            HostSetEnvironment("Path", c.path);
        int result = RunService(c.service, c.name);
        EXPECT_EQ(Probed(), c.probed);
        // The started application is the candidate as probed, separators included, such as
        // "C:/BIN/setup.exe".
        EXPECT_EQ(Started(), c.started != nullptr ? c.started : "");
        EXPECT_EQ(result, c.started != nullptr ? 0 : -1);
        // As above, a successful StartAndExit keeps what it opened; every other run must have
        // released everything.
        if (c.started == nullptr || c.service == SPAWN)
            ExpectNothingHeld();
    }
}

TEST_F(Launch, OnlyNotFoundFailuresLetTheSearchGoOn)
{
    // Only the not-found class of errors lets the search go on. Any other error ends it with -1,
    // even a failure reporting ERROR_SUCCESS.
    const struct {
        DWORD error;
        bool notFound;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, true}, {ERROR_PATH_NOT_FOUND, true}, {ERROR_INVALID_DRIVE, true},
        {ERROR_NO_MORE_FILES, true},  {ERROR_BAD_NETPATH, true},    {ERROR_BAD_NET_NAME, true},
        {ERROR_BAD_PATHNAME, true},   {ERROR_FILENAME_EXCED_RANGE, true},
        {ERROR_ACCESS_DENIED, false}, {21 /* ERROR_NOT_READY */, false}, {ERROR_INVALID_PARAMETER, false},
        {ERROR_BAD_EXE_FORMAT, false}, {ERROR_SUCCESS, false},
    };
    for (Service service : {SPAWN, START}) {
        for (const auto &c : cases) {
            // The failure at the current directory and at the first "PATH" entry.
            for (const char *failing : {"C:\\WORK\\setup.exe", "C:\\A\\setup.exe"}) {
                SCOPED_TRACE(testing::Message() << ServiceName(service) << " error " << c.error << " at " << failing);
                HostReset();
                // C:\A exists as a folder without the program, so only the injected error decides
                // whether the search reaches C:\B.
                Build({{"C:\\B\\setup.exe"}, {}, {"C:\\A"}, {}});
                HostSetEnvironment("PATH", "C:\\A;C:\\B");
                HostSetPathError(failing, c.error);
                // The same error ends or continues the search alike at the current directory and
                // at a "PATH" entry, and under both services.
                EXPECT_EQ(RunService(service, "setup.exe"), c.notFound ? 0 : -1);
                EXPECT_EQ(Started(), c.notFound ? "C:\\B\\setup.exe" : "");
            }
        }
    }
}

TEST_F(Launch, PathEntriesAreLimitedByLength)
{
    // A folder of the given length without a final separator.
    auto folder = [](size_t length) { return "C:\\" + std::string(length - 3, 'f'); };
    // The four extension candidates for a stem, in the order they are probed.
    auto extended = [](const std::string &stem) {
        return std::vector<std::string>{stem + ".com", stem + ".exe", stem + ".bat", stem + ".cmd"};
    };
    // Concatenates candidate lists in order, to build the expected probe sequence.
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // folder(n) is exactly n characters long. For example, e250 plus a backslash and "setup.exe"
    // makes 250+1+9 = 260 characters, while e249 makes 259.
    const std::string e249 = folder(249), e250 = folder(250), e257 = folder(257), e258 = folder(258);
    // 258 characters ending in a separator, so no backslash is added between it and the name.
    const std::string e258sep = folder(257) + "\\";
    // The name "a" gets all four extensions in the current directory, where none exists.
    const std::vector<std::string> first = extended(".\\a");
    // C:\B\a.exe exists, so the search stops after .exe and .cmd and .bat are never probed there.
    const std::vector<std::string> atB = {"C:\\B\\a.com", "C:\\B\\a.exe"};
    // For START with e258sep + "XY", the entry is cut after its 258 characters and the "X" just
    // past the cut is skipped. "Y" is then read as an entry of its own, so Y\a candidates are
    // probed before C:\B's. With ";" past the cut, that ";" is the skipped character.
    const struct {
        Service service;
        std::string path;
        const char *name;
        std::vector<std::string> probed;
        bool starts;
    } cases[] = {
        // 250 characters, a backslash and "setup.exe" make 260: the search ends.
        {START, e250 + ";C:\\B", "setup.exe", {".\\setup.exe"}, false},
        {SPAWN, e250 + ";C:\\B", "setup.exe", {".\\setup.exe"}, false},
        {START, e249 + ";C:\\B", "setup.exe", {".\\setup.exe", e249 + "\\setup.exe", "C:\\B\\setup.exe"}, true},
        {SPAWN, e249 + ";C:\\B", "setup.exe", {".\\setup.exe", e249 + "\\setup.exe", "C:\\B\\setup.exe"}, true},
        // SpawnAndWait: an entry that reaches 258 characters ends the search.
        {SPAWN, e257 + ";C:\\B", "a", join({first, extended(e257 + "\\a"), atB}), true},
        {SPAWN, e258 + ";C:\\B", "a", first, false},
        {SPAWN, e258sep + "XY;C:\\B", "a", first, false},
        {SPAWN, e258sep + ";C:\\B", "a", first, false},
        // StartAndExit cuts after 258 and reads on one character after the cut.
        {START, e258sep + "XY;C:\\B", "a", join({first, extended(e258sep + "a"), extended("Y\\a"), atB}), true},
        {START, e258sep + ";C:\\B", "a", join({first, extended(e258sep + "a"), atB}), true},
        {START, e258sep + "X", "a", join({first, extended(e258sep + "a")}), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << ServiceName(c.service) << " PATH of " << c.path.size() << " characters, "
                                        << c.path.substr(c.path.size() > 8 ? c.path.size() - 8 : 0));
        HostReset();
        // Both the setup.exe and the a.exe programs sit under C:\B, so a search that gets past the
        // long entry finds one there.
        Build({{"C:\\B\\setup.exe", "C:\\B\\a.exe"}, {}, {}, {}});
        HostSetEnvironment("PATH", c.path);
        EXPECT_EQ(RunService(c.service, c.name), c.starts ? 0 : -1);
        EXPECT_EQ(Probed(), c.probed);
        if (!c.starts || c.service == SPAWN)
            ExpectNothingHeld();
    }
}

TEST_F(Launch, CommandLineJoinsTheArgumentsWithSingleSpaces)
{
    // SpawnWith passes "prog.exe" as the name to resolve. The command line comes from the
    // arguments alone, and the first argument is the program's own name.
    const struct {
        std::vector<const char *> arguments;
        const char *commandLine;
    } cases[] = {
        {{"tervalon"}, "tervalon"},
        {{"C:\\WIN\\REMOVE.EXE ", "-aC:\\GAMES\\DEMO\\REMOVE.LOG ", "-bC:\\GAMES\\DEMO\\EXTRA.DLL"},
         "C:\\WIN\\REMOVE.EXE  -aC:\\GAMES\\DEMO\\REMOVE.LOG  -bC:\\GAMES\\DEMO\\EXTRA.DLL"},
        {{"x", ""}, "x"},
        {{"x", "a", ""}, "x a "},
        {{"x", "", ""}, "x  "},
        {{"x", "", "a"}, "x  a"},
        {{"", "a"}, ""},
        {{}, ""},
        {{"\"quoted name\"", "a b", "\"c\""}, "\"quoted name\" a b \"c\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "expected [" << c.commandLine << "]");
        HostReset();
        Build({{"C:\\WORK\\prog.exe"}, {}, {}, {}});
        // The name always resolves to C:\WORK\prog.exe, so only the arguments vary between rows.
        EXPECT_EQ(SpawnWith("prog.exe", c.arguments), 0);
        ASSERT_EQ(HostStarted().size(), 1u);
        const HostStart start = HostStarted()[0];
        EXPECT_EQ(start.commandLine, c.commandLine);
        // The command line is passed in a heap buffer and not in the caller's strings.
        EXPECT_TRUE(start.commandLineInHeap);
        // Handles are inherited and the start passes no creation flags, security attributes,
        // environment or directory of its own. The child therefore runs in C:\WORK, the launcher's
        // directory.
        EXPECT_TRUE(start.inheritHandles);
        EXPECT_EQ(start.creationFlags, 0u);
        EXPECT_TRUE(start.securityNull);
        EXPECT_TRUE(start.environmentNull);
        EXPECT_TRUE(start.directoryNull);
        EXPECT_EQ(start.directory, "C:\\WORK");
        // The startup record carries its size, and the substitute's check of its other fields must
        // find them zero.
        EXPECT_EQ(start.startupSize, sizeof(STARTUPINFOA));
        EXPECT_TRUE(start.startupOthersZero);
        ExpectNothingHeld();
    }
}

TEST_F(Launch, ChangeDirectoryKeepsThePerDriveVariable)
{
    // Marks rows where no variable may be set and none must appear.
    const char *none = nullptr;
    // Marks rows where the read-back of the directory returns its own count.
    const int64_t own = -1;
    // The read-back buffer holds 260 bytes and the zero.
    const std::string fits = "C:\\" + std::string(257, 'F');
    const std::string over = fits + "G";
    // Per row: the path, an operation made to fail (OP_COUNT for none), the result, the directory
    // afterwards, and the one variable set with its value. The variable is named from the reported
    // directory's first character, uppercased, followed by ":". A reported network path sets none.
    // A read-back of 0, or of more than 260, fails the call though the directory has changed.
    const struct {
        const char *path;
        HostOp failing;
        int result;
        const char *current;
        const char *variable;  // the one variable set, or null
        const char *value;
        const char *reported = nullptr;  // how the system spells the directory, if not as made
        int64_t count = own;             // what the read-back returns instead of its own result
    } cases[] = {
        {"C:\\GAMES\\DEMO", OP_COUNT, 0, "C:\\GAMES\\DEMO", "=C:", "C:\\GAMES\\DEMO"},
        // Named by the upper-case letter, valued as the system reports the directory.
        {"c:\\games\\demo", OP_COUNT, 0, "c:\\games\\demo", "=C:", "c:\\games\\demo"},
        {"..\\GAMES\\.\\DEMO\\", OP_COUNT, 0, "C:\\GAMES\\DEMO", "=C:", "C:\\GAMES\\DEMO"},
        {"d:\\", OP_COUNT, 0, "d:\\", "=D:", "d:\\"},
        // "D:" alone is that drive's current directory.
        {"D:", OP_COUNT, 0, "D:\\TOOLS", "=D:", "D:\\TOOLS"},
        {"\\\\srv\\share\\dir", OP_COUNT, 0, "\\\\srv\\share\\dir", none, none},
        {"//srv/share/dir", OP_COUNT, 0, "\\\\srv\\share\\dir", none, none},
        {"//srv/share/dir", OP_COUNT, 0, "\\\\srv\\share\\dir", none, none, "//srv/share/dir"},
        // A backslash and a "/" make no network path.
        {"//srv/share/dir", OP_COUNT, 0, "\\\\srv\\share\\dir", "=\\:", "\\/srv/share/dir", "\\/srv/share/dir"},
        {"C:\\GAMES\\DEMO", OP_COUNT, 0, "C:\\GAMES\\DEMO", "=C:", "c:/games/demo", "c:/games/demo"},
        {"C:\\MISSING", OP_COUNT, -1, "C:\\WORK", none, none},
        {"C:\\GAMES\\DEMO", OP_SetCurrentDirectoryA, -1, "C:\\WORK", none, none},
        // The directory has changed, but its variable is not brought up to date.
        {"C:\\GAMES\\DEMO", OP_GetCurrentDirectoryA, -1, "C:\\GAMES\\DEMO", none, none},
        {"C:\\GAMES\\DEMO", OP_SetEnvironmentVariableA, -1, "C:\\GAMES\\DEMO", none, none},
        // A read that fails, or that needs more bytes than the buffer holds, fails even with the
        // directory in the buffer: in a double-byte code page a folder of fewer than MAX_PATH
        // characters can need 261 bytes or more.
        {"C:\\GAMES\\DEMO", OP_COUNT, -1, "C:\\GAMES\\DEMO", none, none, nullptr, 0},
        {"C:\\GAMES\\DEMO", OP_COUNT, -1, "C:\\GAMES\\DEMO", none, none, nullptr, 261},
        {"C:\\GAMES\\DEMO", OP_COUNT, -1, "C:\\GAMES\\DEMO", none, none, nullptr, 262},
        {"C:\\GAMES\\DEMO", OP_COUNT, -1, "C:\\GAMES\\DEMO", none, none, over.c_str()},
        {"C:\\GAMES\\DEMO", OP_COUNT, 0, "C:\\GAMES\\DEMO", "=C:", fits.c_str(), fits.c_str()},
        {"C:\\GAMES\\DEMO", OP_COUNT, 0, "C:\\GAMES\\DEMO", "=C:", "C:\\GAMES\\DEMO", nullptr, 260},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " failing op " << c.failing << " reported as "
                                        << (c.reported != nullptr ? strlen(c.reported) : 0) << " bytes, count "
                                        << c.count);
        HostReset();
        Build({{}, {}, {"C:\\GAMES\\DEMO", "D:\\TOOLS", "\\\\srv\\share\\dir"}, {}});
        // Gives drive D a current directory, so that "D:" alone changes to D:\TOOLS.
        HostSetEnvironment("=D:", "D:\\TOOLS");
        // Drops the calls made while building the world, so the set calls counted below are
        // ChangeDirectory's own.
        HostClearCalls();
        // The failure is injected only after the world is built, so it hits only ChangeDirectory's
        // calls.
        if (c.failing != OP_COUNT)
            HostFail(c.failing, ERROR_ACCESS_DENIED);
        if (c.reported != nullptr)
            HostReportDirectory(c.reported);
        if (c.count != own)
            HostForceDirectoryCount((DWORD)c.count);
        // The directory changes even when a later step fails and the result is -1, as the rows
        // failing the read-back or the set show.
        EXPECT_EQ(ChangeDirectory(c.path), c.result);
        EXPECT_EQ(HostCurrentDirectory(), c.current);
        std::vector<HostCall> sets = HostCallsOf(OP_SetEnvironmentVariableA);
        if (c.variable == nullptr) {
            // A set call may appear only when the set itself was made to fail, and "=C:" must then
            // be absent from the environment.
            EXPECT_TRUE(c.failing == OP_SetEnvironmentVariableA || sets.empty());
            std::string value;
            EXPECT_FALSE(HostGetEnvironment("=C:", &value));
        } else {
            // Exactly one variable is set, the one for the drive of the new directory.
            ASSERT_EQ(sets.size(), 1u);
            EXPECT_EQ(sets[0].text, c.variable);
            std::string value;
            ASSERT_TRUE(HostGetEnvironment(c.variable, &value));
            EXPECT_EQ(value, c.value);
        }
        ExpectNothingHeld();
    }
}

TEST_F(Launch, StartedProgramsInheritTheDirectoryAndItsVariable)
{
    Build({{"C:\\GAMES\\DEMO\\prog.exe"}, {}, {}, {}});
    // The directory is changed in lower case, so the inherited values show the spelling the system
    // reports, not an uppercased copy.
    ASSERT_EQ(ChangeDirectory("c:\\games\\demo"), 0);
    EXPECT_EQ(SpawnAndWait(SPAWN_WAIT, "prog", "prog", ARGUMENTS_END), 0);
    ASSERT_EQ(HostStarted().size(), 1u);
    const HostStart start = HostStarted()[0];
    EXPECT_EQ(start.directory, "c:\\games\\demo");
    bool found = false;
    // The child's environment must carry the per-drive variable that ChangeDirectory set.
    for (const HostEnvironmentEntry &entry : start.environment)
        found = found || (entry.name == "=C:" && entry.value == "c:\\games\\demo");
    EXPECT_TRUE(found);
}

// The table bytes are written out for each entry size, so a wrong entry size
// in the services cannot agree with the test. The host build's handles are
// 8 bytes; the launch tests are built a second time for 4-byte entries.
#ifdef EXPECT_FOUR_BYTE_ENTRIES
const bool FourByteEntries = true;
#else
// The default expectations hold only for 8-byte handles; a build for 4-byte entries defines
// EXPECT_FOUR_BYTE_ENTRIES instead.
static_assert(sizeof(HANDLE) == 8, "the host tests expect 8-byte handles");
const bool FourByteEntries = false;
#endif

// The table a start should pass, written once for each entry size. Only the one for this build is
// compared.
struct ExpectedTable {
    std::vector<BYTE> entries4;
    std::vector<BYTE> entries8;
};

const std::vector<BYTE> &ForThisBuild(const ExpectedTable &table)
{
    return FourByteEntries ? table.entries4 : table.entries8;
}

// Appends the handle entries after the count and flag bytes, giving the table as a start passes
// it.
std::vector<BYTE> Joined(std::vector<BYTE> head, const std::vector<BYTE> &handles)
{
    head.insert(head.end(), handles.begin(), handles.end());
    return head;
}

TEST_F(Launch, StandardHandlesTravelInTheStartupRecord)
{
    const DWORD remote = 0x8000;  // FILE_TYPE_REMOTE
    // Three handles above 32 bits, so that the 8-byte entries are seen whole.
    const ExpectedTable highHandles = {
        {0x10, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00},
        {0x10, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0x14, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12,
         0x18, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12},
    };
    const ExpectedTable noHandles = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    const struct {
        const char *what;
        bool hasHandle;
        HANDLE handle;
        DWORD type;
        std::vector<BYTE> countAndFlags;
        const ExpectedTable &handles;
    } cases[] = {
        {"no handle", false, nullptr, FILE_TYPE_UNKNOWN, {3, 0, 0, 0, 0xC1, 0xC1, 0xC1}, noHandles},
        {"invalid handle", false, INVALID_HANDLE_VALUE, FILE_TYPE_UNKNOWN, {3, 0, 0, 0, 0xC1, 0xC1, 0xC1}, noHandles},
        {"handle of unknown type", true, nullptr, FILE_TYPE_UNKNOWN, {3, 0, 0, 0, 0xC1, 0xC1, 0xC1}, noHandles},
        {"disk file", true, nullptr, FILE_TYPE_DISK, {3, 0, 0, 0, 0x81, 0x81, 0x81}, highHandles},
        {"character device", true, nullptr, FILE_TYPE_CHAR, {3, 0, 0, 0, 0xC1, 0xC1, 0xC1}, highHandles},
        {"pipe", true, nullptr, FILE_TYPE_PIPE, {3, 0, 0, 0, 0x89, 0x89, 0x89}, highHandles},
        // The remote bit says where the file lies, not what it is.
        {"remote disk file", true, nullptr, remote | FILE_TYPE_DISK, {3, 0, 0, 0, 0x81, 0x81, 0x81}, highHandles},
        {"remote character device", true, nullptr, remote | FILE_TYPE_CHAR, {3, 0, 0, 0, 0xC1, 0xC1, 0xC1},
         highHandles},
        {"remote pipe", true, nullptr, remote | FILE_TYPE_PIPE, {3, 0, 0, 0, 0x89, 0x89, 0x89}, highHandles},
    };
    // Stream order here is the order of the flags and entries in the table.
    const DWORD streams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HostReset();
        Build({{"C:\\WORK\\prog.exe"}, {}, {}, {}});
        for (int i = 0; i < 3; i++) {
            // Three handles 4 apart, one per stream, each with high bits set, so that the 8-byte
            // entries cannot match if their upper half is dropped.
            HANDLE handle = c.hasHandle ? (HANDLE)(uintptr_t)(0x1234567800000010ull + 4 * i) : c.handle;
            // The substitute reports the given type for this handle, which is what picks its flag.
            HostSetStdHandle(streams[i], handle, c.type);
        }
        EXPECT_EQ(SpawnAndWait(SPAWN_WAIT, "prog", "prog", ARGUMENTS_END), 0);
        ASSERT_EQ(HostStarted().size(), 1u);
        // A handle of unknown type gives the same table as no handle or an invalid one.
        EXPECT_EQ(HostStarted()[0].reserved2, Joined(c.countAndFlags, ForThisBuild(c.handles)));
        // Four bytes of count, three flag bytes and three entries make 4+3+3×4 = 19 bytes for
        // 4-byte entries and 4+3+3×8 = 31 for 8-byte entries.
        EXPECT_EQ(HostStarted()[0].reserved2.size(), FourByteEntries ? 19u : 31u);
        ExpectNothingHeld();
    }
}

TEST_F(Launch, MixedStandardHandles)
{
    Build({{"C:\\WORK\\prog.exe"}, {}, {}, {}});
    HostSetStdHandle(STD_INPUT_HANDLE, nullptr, FILE_TYPE_UNKNOWN);
    HostSetStdHandle(STD_OUTPUT_HANDLE, (HANDLE)(uintptr_t)0x1234, FILE_TYPE_PIPE);
    HostSetStdHandle(STD_ERROR_HANDLE, (HANDLE)(uintptr_t)0x5678, FILE_TYPE_CHAR);
    EXPECT_EQ(SpawnAndWait(SPAWN_WAIT, "prog", "prog", ARGUMENTS_END), 0);
    const ExpectedTable expected = {
        {0x03, 0x00, 0x00, 0x00, 0xC1, 0x89, 0xC1, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00, 0x78, 0x56, 0x00,
         0x00},
        {0x03, 0x00, 0x00, 0x00, 0xC1, 0x89, 0xC1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x34,
         0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    ASSERT_EQ(HostStarted().size(), 1u);
    // The three streams differ here, so each flag and entry must come from its own stream's handle
    // and type.
    EXPECT_EQ(HostStarted()[0].reserved2, ForThisBuild(expected));
}

TEST_F(Launch, ATableOfMoreThanThreeEntriesIsPassedOn)
{
    // Passed on byte for byte, whatever its entries hold.
    const std::vector<BYTE> five = {5,    0,    0,    0,    0xC1, 0x89, 0xC1, 0x01, 0x09, 0x00, 0x01, 0x02,
                                    0x03, 0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23, 0x30, 0x31, 0x32,
                                    0x33, 0x40, 0x41, 0x42, 0x43};
    // The same bytes, with the count lowered to three.
    std::vector<BYTE> three = five;
    three[0] = 3;
    // Only an inherited table with a count above three is passed on. A count of three, a table too
    // short for a count, or a negative count makes the start build its own table from the standard
    // handles, none of which is set here.
    const struct {
        const char *what;
        std::vector<BYTE> inherited;
        bool passedOn;
    } cases[] = {
        {"five entries", five, true},
        {"three entries", three, false},
        {"too short for a count", {9, 0}, false},
        {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF}, false},
    };
    const ExpectedTable own = {
        {0x03, 0x00, 0x00, 0x00, 0xC1, 0xC1, 0xC1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
         0xFF},
        {0x03, 0x00, 0x00, 0x00, 0xC1, 0xC1, 0xC1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HostReset();
        Build({{"C:\\WORK\\prog.exe"}, {}, {}, {}});
        HostSetInheritedTable(c.inherited);
        EXPECT_EQ(SpawnAndWait(SPAWN_WAIT, "prog", "prog", ARGUMENTS_END), 0);
        ASSERT_EQ(HostStarted().size(), 1u);
        const HostStart start = HostStarted()[0];
        if (c.passedOn) {
            // The inherited table is passed by its own pointer, not as a copy.
            EXPECT_EQ(start.reserved2Pointer, HostInheritedTable());
            EXPECT_EQ(start.reserved2, c.inherited);
        } else {
            // A table built by the start lives elsewhere.
            EXPECT_NE(start.reserved2Pointer, HostInheritedTable());
            EXPECT_EQ(start.reserved2, ForThisBuild(own));
        }
        ExpectNothingHeld();
    }
}

TEST_F(Launch, SpawnAndWaitReturnsTheExitCodeAndClosesBothHandles)
{
    const struct {
        DWORD exitCode;
        int result;
    } cases[] = {{3, 3}, {0, 0}, {0xFFFFFFFFu, -1}, {0x80000000u, INT32_MIN}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "exit code " << c.exitCode);
        HostReset();
        Build({});
        HostAddProgram("C:\\WORK\\prog.exe", HostProgram{c.exitCode, 0, 0, {}});
        // The exit code is returned reinterpreted as an int, so 0xFFFFFFFF becomes -1 and
        // 0x80000000 becomes INT32_MIN.
        EXPECT_EQ(SpawnAndWait(SPAWN_WAIT, "prog", "prog", ARGUMENTS_END), c.result);
        std::vector<HostCall> creates = HostCallsOf(OP_CreateProcessA);
        std::vector<HostCall> waits = HostCallsOf(OP_WaitForSingleObject);
        std::vector<HostCall> closes = HostCallsOf(OP_CloseHandle);
        ASSERT_EQ(creates.size(), 1u);
        ASSERT_EQ(waits.size(), 1u);
        // The wait is on the process handle CreateProcessA returned, and it has no timeout.
        EXPECT_EQ(waits[0].handle, creates[0].other);
        EXPECT_EQ((DWORD)waits[0].values[0], INFINITE);
        // The process first, then its thread.
        ASSERT_EQ(closes.size(), 2u);
        // The first close is of the process; the second is taken to be its thread.
        EXPECT_EQ(closes[0].handle, creates[0].other);
        ExpectNothingHeld();
    }
}

TEST_F(Launch, SpawnAndWaitKnowsOnlyTheWaitMode)
{
    Build({{"C:\\WORK\\prog.exe"}, {}, {}, {}});
    // A mode other than SPAWN_WAIT is refused with -1 before any system call, so nothing is probed
    // or started.
    EXPECT_EQ(SpawnAndWait(1, "prog", "prog", ARGUMENTS_END), -1);
    EXPECT_TRUE(HostCalls().empty());
}

TEST_F(Launch, StartAndExitEndsTheLauncherWithCodeZero)
{
    Build({});
    // The program would exit with 9, but StartAndExit does not wait for it: the launcher itself
    // ends with 0.
    HostAddProgram("C:\\WORK\\setup.exe", HostProgram{9, 0, 0, {}});
    int result = 1234;
    HostExit exit = HostRunUntilExit([&] { result = StartAndExit("setup.exe", "setup.exe", ARGUMENTS_END); });
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0u);
    // StartAndExit never returned, so result keeps its starting value.
    EXPECT_EQ(result, 1234);
    EXPECT_EQ(Started(), ".\\setup.exe");
    // Nothing is waited for or closed on the way out.
    EXPECT_TRUE(HostCallsOf(OP_WaitForSingleObject).empty());
    EXPECT_TRUE(HostCallsOf(OP_CloseHandle).empty());
    ASSERT_EQ(HostCallsOf(OP_ExitProcess).size(), 1u);
    // Ending the launcher is the last call made.
    EXPECT_EQ(HostCalls().back().op, OP_ExitProcess);

    HostReset();
    Build({});
    // With no program to find, StartAndExit returns -1 and does not end the launcher.
    exit = HostRunUntilExit([&] { result = StartAndExit("setup.exe", "setup.exe", ARGUMENTS_END); });
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(HostCallsOf(OP_ExitProcess).empty());
    ExpectNothingHeld();
}

TEST_F(Launch, ElevationGoesThroughTheShell)
{
    const struct {
        Service service;
        DWORD createError;
        DWORD shellError;
        int result;        // SpawnAndWait's result; StartAndExit: 0 when it ended the launcher
        bool shellAsked;
    } cases[] = {
        {SPAWN, ERROR_ELEVATION_REQUIRED, 0, 7, true},
        {START, ERROR_ELEVATION_REQUIRED, 0, 0, true},
        // A declined consent is a failed start, and the search ends there.
        {SPAWN, ERROR_ELEVATION_REQUIRED, ERROR_CANCELLED, -1, true},
        {START, ERROR_ELEVATION_REQUIRED, ERROR_CANCELLED, -1, true},
        // So does a shell start that fails with a not-found error of its own: the 740 stands,
        // and the setup.exe further along "PATH" is not tried.
        {SPAWN, ERROR_ELEVATION_REQUIRED, ERROR_FILE_NOT_FOUND, -1, true},
        {START, ERROR_ELEVATION_REQUIRED, ERROR_FILE_NOT_FOUND, -1, true},
        {SPAWN, ERROR_ELEVATION_REQUIRED, ERROR_BAD_NETPATH, -1, true},
        {START, ERROR_ELEVATION_REQUIRED, ERROR_BAD_NETPATH, -1, true},
        {SPAWN, ERROR_ACCESS_DENIED, 0, -1, false},
        {START, ERROR_BAD_EXE_FORMAT, 0, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << ServiceName(c.service) << " create error " << c.createError
                                        << " shell error " << c.shellError);
        HostReset();
        Build({{"C:\\B\\setup.exe"}, {}, {}, {}});
        // The program exits with 7. Its CreateProcessA start fails with createError, and a shell
        // start of it fails with shellError, where 0 means success.
        HostAddProgram("C:\\WORK\\setup.exe", HostProgram{7, c.createError, c.shellError, {}});
        HostSetEnvironment("PATH", "C:\\B");
        int result = 1234;
        if (c.service == SPAWN) {
            // "/quiet ", "" and "x" are the arguments after the program's own name.
            result = SpawnAndWait(SPAWN_WAIT, "setup.exe", "setup.exe", "/quiet ", "", "x", ARGUMENTS_END);
        } else {
            HostExit exit = HostRunUntilExit(
                [&] { result = StartAndExit("setup.exe", "setup.exe", "/quiet ", "", "x", ARGUMENTS_END); });
            if (exit.exited)
                result = exit.code == 0 ? 0 : 5678;
        }
        EXPECT_EQ(result, c.result);
        // After CreateProcessA fails, even with elevation required and a shell start that then
        // fails, the search goes no further than the current directory. The setup.exe under C:\B
        // is never probed.
        EXPECT_EQ(Probed(), std::vector<std::string>{".\\setup.exe"});
        const std::vector<HostStart> &starts = HostStarts();
        EXPECT_EQ(starts.size(), c.shellAsked ? 2u : 1u);
        // The other rows still run when one starts the wrong number of times.
        if (starts.size() != (c.shellAsked ? 2u : 1u))
            continue;
        // The first start recorded is the CreateProcessA attempt that was refused.
        EXPECT_FALSE(starts[0].viaShell);
        if (c.shellAsked) {
            const HostStart &shell = starts[1];
            EXPECT_TRUE(shell.viaShell);
            // The shell is given the candidate as resolved, not the name as passed.
            EXPECT_EQ(shell.application, ".\\setup.exe");
            // The parameters are the arguments after the first, joined with single spaces: "/quiet
            // " + " " + "" + " " + "x" gives "/quiet   x", with three spaces.
            EXPECT_EQ(shell.commandLine, "/quiet   x");
            // The directory is passed explicitly, and here it is the read-back current directory.
            EXPECT_EQ(shell.directory, "C:\\WORK");
            EXPECT_FALSE(shell.directoryNull);
            EXPECT_EQ(shell.shellMask, SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI);
            EXPECT_EQ(shell.startupSize, sizeof(SHELLEXECUTEINFOA));
            EXPECT_EQ(shell.shellShow, SW_SHOWNORMAL);
            // Only a successful shell start from SpawnAndWait has a process to wait for.
            if (c.service == SPAWN && c.shellError == 0) {
                std::vector<HostCall> waits = HostCallsOf(OP_WaitForSingleObject);
                std::vector<HostCall> closes = HostCallsOf(OP_CloseHandle);
                ASSERT_EQ(waits.size(), 1u);
                // The shell start yields one process handle and no thread handle, so a single
                // close follows the wait.
                ASSERT_EQ(closes.size(), 1u);
                EXPECT_EQ(waits[0].handle, HostCallsOf(OP_ShellExecuteExA)[0].other);
                EXPECT_EQ(closes[0].handle, waits[0].handle);
            }
        }
        // StartAndExit after a successful shell start has ended the launcher, which may still hold
        // what it opened.
        if (c.service == SPAWN || c.result != 0)
            ExpectNothingHeld();
    }
}

TEST_F(Launch, ShellLibraryIsLoadedOnlyOnTheElevationRoad)
{
    // A start that needs no elevation leaves the shell library unloaded.
    Build({});
    HostAddProgram("C:\\WORK\\setup.exe", HostProgram{0, 0, 0, {}});
    ASSERT_EQ(SpawnAndWait(SPAWN_WAIT, "setup.exe", "setup.exe", ARGUMENTS_END), 0);
    // The shell library is loaded only after CreateProcessA asks for elevation, and this start
    // needs none.
    EXPECT_TRUE(HostCallsOf(OP_LoadLibraryA).empty());

    // A library or entry that cannot be had fails the start as a declined
    // consent does: the search ends, nothing is held.
    for (HostOp failing : {OP_LoadLibraryA, OP_GetProcAddress}) {
        SCOPED_TRACE(failing == OP_LoadLibraryA ? "LoadLibraryA fails" : "GetProcAddress fails");
        HostReset();
        Build({{"C:\\B\\setup.exe"}, {}, {}, {}});
        HostAddProgram("C:\\WORK\\setup.exe", HostProgram{0, ERROR_ELEVATION_REQUIRED, 0, {}});
        HostSetEnvironment("PATH", "C:\\B");
        // Only this one call fails; the rest of the elevation path runs normally.
        HostFail(failing, ERROR_MOD_NOT_FOUND);
        EXPECT_EQ(SpawnAndWait(SPAWN_WAIT, "setup.exe", "setup.exe", ARGUMENTS_END), -1);
        // The library is asked for once, by its name, and only after elevation is required.
        ASSERT_EQ(HostCallsOf(OP_LoadLibraryA).size(), 1u);
        EXPECT_EQ(HostCallsOf(OP_LoadLibraryA)[0].text, "shell32.dll");
        // Only the refused CreateProcessA attempt is recorded, so the shell never ran and no later
        // candidate was started.
        EXPECT_EQ(HostStarts().size(), 1u) << "the shell was asked, or the search went on";
        EXPECT_EQ(Probed(), std::vector<std::string>{".\\setup.exe"});
        ExpectNothingHeld();
    }
}

TEST_F(Launch, ElevatedStartWithoutParameters)
{
    Build({});
    HostAddProgram("C:\\WORK\\setup.exe", HostProgram{0, ERROR_ELEVATION_REQUIRED, 0, {}});
    HostExit exit = HostRunUntilExit([] { StartAndExit("setup.exe", "setup.exe", ARGUMENTS_END); });
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0u);
    ASSERT_EQ(HostStarted().size(), 1u);
    EXPECT_TRUE(HostStarted()[0].viaShell);
    // With no arguments after the program's own name, the shell gets empty parameters.
    EXPECT_EQ(HostStarted()[0].commandLine, "");
}

TEST_F(Launch, ShellIsGivenTheDirectoryOnlyWhenItWasReadBackWhole)
{
    const int64_t own = -1;
    // The read-back buffer holds 260 bytes and the zero.
    const std::string fits = "C:\\" + std::string(257, 'F');
    const std::string over = fits + "G";
    // The shell is given the directory only when the read-back returned between 1 and 260 and the
    // whole directory fitted the buffer.
    const struct {
        const char *reported;  // how the system spells the directory, if not as made
        int64_t count;         // what the read-back returns instead of its own result
        const char *given;     // the directory the shell is given, or null for none
    } cases[] = {
        {nullptr, own, "C:\\WORK"},
        {fits.c_str(), own, fits.c_str()},
        {nullptr, 260, "C:\\WORK"},
        // A read that needs 261 or 262 bytes, which a double-byte folder of fewer than MAX_PATH
        // characters can, or that fails, leaves the buffer no directory to give: the shell is
        // given none and starts the program in the current one.
        {nullptr, 261, nullptr},
        {nullptr, 262, nullptr},
        {over.c_str(), own, nullptr},
        {nullptr, 0, nullptr},
    };
    for (Service service : {SPAWN, START}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << ServiceName(service) << " reported as "
                                            << (c.reported != nullptr ? strlen(c.reported) : 0) << " bytes, count "
                                            << c.count);
            HostReset();
            Build({});
            HostAddProgram("C:\\WORK\\setup.exe", HostProgram{0, ERROR_ELEVATION_REQUIRED, 0, {}});
            if (c.reported != nullptr)
                HostReportDirectory(c.reported);
            if (c.count != own)
                HostForceDirectoryCount((DWORD)c.count);
            // The elevated start succeeds in every row, whether the shell is given a directory or
            // not.
            EXPECT_EQ(RunService(service, "setup.exe"), 0);
            std::vector<HostStart> started = HostStarted();
            ASSERT_EQ(started.size(), 1u);
            EXPECT_TRUE(started[0].viaShell);
            EXPECT_EQ(started[0].directoryNull, c.given == nullptr);
            // When none is given, the substitute records the directory the start used, here the
            // current C:\WORK.
            EXPECT_EQ(started[0].directory, c.given != nullptr ? c.given : "C:\\WORK");
        }
    }
}

TEST_F(Launch, EveryFailedAllocationFailsTheStartAndLeavesNothing)
{
    // A search that needs every kind of working copy: "PATH", the candidate
    // buffer, the names, the command line and the handle table.
    auto world = [] {
        HostReset();
        Build({{"C:\\B\\setup.exe"}, {}, {"C:\\A"}, {}});
        HostSetEnvironment("PATH", "C:\\A;C:\\B");
    };
    world();
    // A successful run, made first to count how many heap allocations such a start takes.
    ASSERT_EQ(SpawnAndWait(SPAWN_WAIT, "setup.exe", "setup.exe", "-a", ARGUMENTS_END), 0);
    size_t allocations = HostCallsOf(OP_HeapAlloc).size();
    // At least one allocation for each working copy listed above.
    ASSERT_GE(allocations, 5u);
    for (Service service : {SPAWN, START}) {
        // From no allocations allowed up to all but the last, so every allocation in turn is the
        // first to fail.
        for (size_t allowed = 0; allowed < allocations; allowed++) {
            SCOPED_TRACE(testing::Message() << ServiceName(service) << " with " << allowed << " allocations");
            world();
            // Every allocation after the allowed number fails.
            HostFailHeapAfter((int)allowed);
            EXPECT_EQ(RunService(service, "setup.exe"), -1);
            EXPECT_TRUE(HostStarted().empty());
            ExpectNothingHeld();
        }
    }
}

TEST_F(Launch, AnAllocationThatFailsEndsTheSearch)
{
    // The first entry has no program; both later ones have one, so a search
    // that went on after the failure would start one of them. A network
    // entry, after which other failures let the search go on, too.
    for (const char *first : {"C:\\A", "\\\\srv\\share"}) {
        // When the first entry is the network folder, a later failure there would not end the
        // search. This shows that a failed allocation ends it all the same.
        auto world = [first] {
            HostReset();
            Build({{"C:\\B\\setup.exe", "C:\\C\\setup.exe"}, {}, {first}, {}});
            HostSetEnvironment("PATH", std::string(first) + ";C:\\B;C:\\C");
        };
        for (Service service : {SPAWN, START}) {
            world();
            ASSERT_EQ(RunService(service, "setup.exe"), 0);
            ASSERT_EQ(Started(), "C:\\B\\setup.exe");
            // The number of allocations in a successful search, so every one of them can be failed
            // in turn.
            size_t allocations = HostCallsOf(OP_HeapAlloc).size();
            ASSERT_GE(allocations, 5u);
            for (size_t failing = 0; failing < allocations; failing++) {
                SCOPED_TRACE(testing::Message() << first << ", " << ServiceName(service) << ", allocation "
                                                << failing << " fails");
                world();
                // Only the allocation with this index fails; those before and after it succeed.
                HostFailHeapOnce((int)failing);
                EXPECT_EQ(RunService(service, "setup.exe"), -1);
                EXPECT_TRUE(HostStarted().empty());
                // C:\C is probed only if the search went past C:\B, which a failed allocation must
                // prevent.
                for (const std::string &probed : Probed())
                    EXPECT_NE(probed, "C:\\C\\setup.exe") << "an entry after the failure was tried";
                // Only the one allocation failed.
                EXPECT_EQ(HostCallsOf(OP_HeapAlloc).size() - HostCallsOf(OP_HeapFree).size(), 1u);
                ExpectNothingHeld();
            }
        }
    }
}

TEST_F(Launch, ShellStartWithoutAProcessCountsAsSuccessWithNothingToWaitFor)
{
    Build({{"C:\\B\\setup.exe"}, {}, {}, {}});
    HostSetEnvironment("PATH", "C:\\B");
    // The fifth field makes the shell report success without giving a process handle.
    HostProgram handedOver = {7, ERROR_ELEVATION_REQUIRED, 0, {}, true};
    HostAddProgram("C:\\WORK\\setup.exe", handedOver);
    EXPECT_EQ(SpawnAndWait(SPAWN_WAIT, "setup.exe", "setup.exe", ARGUMENTS_END), 0);
    ASSERT_EQ(HostStarted().size(), 1u);
    EXPECT_TRUE(HostStarted()[0].viaShell);
    EXPECT_EQ(HostStarted()[0].application, ".\\setup.exe");
    EXPECT_EQ(Probed(), std::vector<std::string>{".\\setup.exe"}) << "the search went on";
    // Without a process handle there is nothing to wait for, read an exit code from, or close.
    EXPECT_TRUE(HostCallsOf(OP_WaitForSingleObject).empty());
    EXPECT_TRUE(HostCallsOf(OP_GetExitCodeProcess).empty());
    EXPECT_TRUE(HostCallsOf(OP_CloseHandle).empty());
    ExpectNothingHeld();
}

}  // namespace
