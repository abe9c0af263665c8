/*
 * Checks QueryInstallState against the host registry substitute. It opens the uninstall key under
 * HKEY_LOCAL_MACHINE for query access only, reads the UninstallString value into
 * UninstallCommand.Text with 257 bytes offered, and closes the key again. It splits the text into
 * a program, two options and the installation folder in InstallDir. The record and InstallDir are
 * globals that keep their contents from one call to the next, so every test and every table row
 * first resets the substitute and clears both. Several tests depend on what an earlier query left
 * in them. The fixture's TearDown fails any test that leaves a registry key open or misuses the
 * substitute.
 */
#include "install/install.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "substitute/substitute.h"

static const char *const KeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tervalon";
// An uninstall command of the usual form: the uninstaller, a first option
// with a file in the installation folder, a second option.
static const char *const TypicalCommand = "C:\\WIN\\REMOVE.EXE -aC:\\GAMES\\DEMO\\REMOVE.LOG -bC:\\GAMES\\DEMO\\EXTRA.DLL";

// Zeroes both globals so pieces parsed by an earlier case cannot satisfy a later case's
// expectations.
static void ClearRecord()
{
    memset(&UninstallCommand, 0, sizeof UninstallCommand);
    memset(InstallDir, 0, sizeof InstallDir);
}

// The folder is checked in the InstallDir global, not in the command record.
static void ExpectPieces(const char *program, const char *first, const char *second, const char *folder)
{
    EXPECT_STREQ(UninstallCommand.Program, program);
    EXPECT_STREQ(UninstallCommand.FirstOption, first);
    EXPECT_STREQ(UninstallCommand.SecondOption, second);
    EXPECT_STREQ(InstallDir, folder);
}

// Runs after every test: a key opened by QueryInstallState and not closed, or a misuse of the
// substitute's API, fails the test.
class InstallRecord : public testing::Test {
protected:
    void SetUp() override
    {
        HostReset();
        ClearRecord();
    }

    void TearDown() override
    {
        HostBalance live = HostLiveObjects();
        EXPECT_EQ(live.keys, 0) << "a registry key was left open";
        EXPECT_EQ(live.misuses, 0);
    }
};

TEST_F(InstallRecord, StatesFromTheRegistry)
{
    const std::string longest(256, 'x');
    // Per row: whether the key exists, the rights it grants, whether the value is stored, its type
    // and raw bytes, then the state and text expected.
    const struct {
        const char *name;
        bool key;
        REGSAM granted;
        bool value;
        DWORD type;
        std::vector<BYTE> data;
        InstallState state;
        std::string text;
    } cases[] = {
        {"key absent", false, KEY_ALL_ACCESS, false, REG_SZ, {}, INSTALL_NONE, ""},
        {"value absent", true, KEY_ALL_ACCESS, false, REG_SZ, {}, INSTALL_NO_COMMAND, ""},
        {"string", true, KEY_ALL_ACCESS, true, REG_SZ, {'a', '-', 'b', 0}, INSTALL_FOUND, "a-b"},
        {"read-only rights", true, KEY_READ, true, REG_SZ, {'r', 0}, INSTALL_FOUND, "r"},
        {"query right alone", true, KEY_QUERY_VALUE, true, REG_SZ, {'q', 0}, INSTALL_FOUND, "q"},
        {"no query right", true, KEY_SET_VALUE, true, REG_SZ, {'q', 0}, INSTALL_NONE, ""},
        {"expandable, not expanded", true, KEY_ALL_ACCESS, true, REG_EXPAND_SZ,
         {'%', 'P', '%', '\\', 'x', 0}, INSTALL_FOUND, "%P%\\x"},
        {"binary, up to its first zero", true, KEY_ALL_ACCESS, true, REG_BINARY, {'b', 'i', 0, 'n'}, INSTALL_FOUND, "bi"},
        {"no data at all", true, KEY_ALL_ACCESS, true, REG_SZ, {}, INSTALL_FOUND, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostReset();
        ClearRecord();
        // A known text, so a row can tell whether the query overwrote Text or left it untouched.
        strcpy(UninstallCommand.Text, "stale");
        if (c.key)
            HostRegCreateKey(KeyPath, c.granted);
        if (c.value)
            HostRegSetValue(KeyPath, "UninstallString", c.type, c.data);
        // The "no query right" row shows that the open asks for query access only: a key granting
        // KEY_SET_VALUE refuses it, giving INSTALL_NONE. An empty value still counts as found and
        // empties the text.
        EXPECT_EQ(QueryInstallState(), c.state);
        if (c.state == INSTALL_FOUND)
            EXPECT_EQ(std::string(UninstallCommand.Text), c.text);
        // INSTALL_NO_COMMAND rows are not checked here: what a failed read leaves in Text is not
        // pinned down.
        if (c.state == INSTALL_NONE)
            EXPECT_STREQ(UninstallCommand.Text, "stale") << "the text is left alone when the key does not open";
        EXPECT_EQ(HostLiveObjects().keys, 0);
        // A close is expected exactly when the first open returned 0. This relies on every row
        // making at least one open call, even when the key is absent.
        EXPECT_EQ(HostCallsOf(OP_RegCloseKey).size(), HostCallsOf(OP_RegOpenKeyExA).front().result == 0 ? 1u : 0u);
    }
}

TEST_F(InstallRecord, OpensForReadingOnlyAndOffers257Bytes)
{
    HostRegCreateKey(KeyPath, KEY_READ);
    HostRegSetString(KeyPath, "UninstallString", TypicalCommand);
    ASSERT_EQ(QueryInstallState(), INSTALL_FOUND);
    std::vector<HostCall> opens = HostCallsOf(OP_RegOpenKeyExA);
    ASSERT_EQ(opens.size(), 1u);
    // The key is opened under HKEY_LOCAL_MACHINE, with the path spelled as the code passes it.
    EXPECT_EQ(opens[0].handle, (uintptr_t)HKEY_LOCAL_MACHINE);
    EXPECT_EQ(opens[0].text, "Software\\Microsoft\\windows\\currentversion\\uninstall\\Tervalon");
    EXPECT_EQ(opens[0].values[0], 0) << "options";
    // The rights value is compared exactly, so asking for more rights or a registry view flag
    // would break this check.
    EXPECT_EQ((REGSAM)opens[0].values[1], (REGSAM)KEY_QUERY_VALUE) << "read access only, in the default view";
    std::vector<HostCall> reads = HostCallsOf(OP_RegQueryValueExA);
    ASSERT_EQ(reads.size(), 1u);
    // The read and the close must both use the handle the open returned, recorded in the open
    // call's other field.
    EXPECT_EQ(reads[0].handle, opens[0].other);
    EXPECT_EQ(reads[0].text, "UninstallString");
    // The size offered for the value's data, which is the 256 characters of text plus one byte.
    EXPECT_EQ(reads[0].values[0], 257);
    std::vector<HostCall> closes = HostCallsOf(OP_RegCloseKey);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].handle, opens[0].other);
}

// 256 characters and a zero need 257 bytes and fit. The 257-character string needs 258 and fails
// to read, giving INSTALL_NO_COMMAND. By contrast, 257 binary bytes without a zero do read, as the
// parse test further down shows.
TEST_F(InstallRecord, TextOf256CharactersFitsAnd257DoNot)
{
    HostRegCreateKey(KeyPath);
    HostRegSetString(KeyPath, "UninstallString", std::string(256, 'y'));
    EXPECT_EQ(QueryInstallState(), INSTALL_FOUND);
    EXPECT_EQ(strlen(UninstallCommand.Text), 256u);
    HostRegSetString(KeyPath, "UninstallString", std::string(257, 'z'));
    EXPECT_EQ(QueryInstallState(), INSTALL_NO_COMMAND);
    // Each read is offered the full 257 bytes again.
    for (const HostCall &read : HostCallsOf(OP_RegQueryValueExA))
        EXPECT_EQ(read.values[0], 257);
}

// Checks that Text is cut at the length the read reports, since data without a terminator would
// otherwise show bytes of the previous, longer value.
TEST_F(InstallRecord, AShorterValueEndsWhereItsDataEnd)
{
    // Each shorter value follows a command and binary data that fill all 257
    // bytes offered with no zero byte.
    const std::string command = "C:\\T\\UNINST.EXE -aC:\\T\\X.LOG -bY";
    // 257 bytes with no zero, so after this read Text holds no terminator within the offered
    // bytes.
    const std::string full(257, 'L');
    // Text can hold 256 characters of a shorter value, but the program piece keeps only 255.
    const std::string text256(256, 'B'), program256(255, 'B');
    const struct {
        const char *name;
        DWORD type;
        std::vector<BYTE> data;
        const char *text;
        const char *program;
    } cases[] = {
        {"string with its zero", REG_SZ, {'C', ':', '\\', 'U', '.', 'E', 'X', 'E', 0}, "C:\\U.EXE", "C:\\U.EXE"},
        {"string stored without its zero", REG_SZ, {'C', ':', '\\', 'U', '.', 'E', 'X', 'E'}, "C:\\U.EXE", "C:\\U.EXE"},
        {"binary without a zero", REG_BINARY, {'B', 'B'}, "BB", "BB"},
        {"binary with a zero inside", REG_BINARY, {'B', 0, 'B'}, "B", "B"},
        {"dword", REG_DWORD, {0x41, 0x41, 0x41, 0x41}, "AAAA", "AAAA"},
        {"no data", REG_BINARY, {}, "", ""},
        // One byte short of a full read, so it too ends where the read says.
        {"256 bytes without a zero", REG_BINARY, std::vector<BYTE>(text256.begin(), text256.end()), text256.c_str(),
         program256.c_str()},
    };
    for (const auto &c : cases) {
        // Each shorter value is read after both a typical command and a full 257-byte read. This
        // shows that neither an earlier terminator nor an earlier full buffer leaks into the
        // shorter result.
        for (const std::string &longer : {command, full}) {
            SCOPED_TRACE(testing::Message() << c.name << ", after a value of " << longer.size() << " bytes");
            HostReset();
            ClearRecord();
            HostRegCreateKey(KeyPath);
            if (longer == full)
                HostRegSetValue(KeyPath, "UninstallString", REG_BINARY, std::vector<BYTE>(full.begin(), full.end()));
            else
                HostRegSetString(KeyPath, "UninstallString", command);
            ASSERT_EQ(QueryInstallState(), INSTALL_FOUND);
            // Confirms the longer value really filled Text before the shorter one is read.
            ASSERT_EQ(std::string(UninstallCommand.Text), longer);
            HostRegSetValue(KeyPath, "UninstallString", c.type, c.data);
            EXPECT_EQ(QueryInstallState(), INSTALL_FOUND);
            EXPECT_EQ(std::string(UninstallCommand.Text), c.text) << "nothing of the longer value is left";
            // None of these values holds a "-", so the whole text is the program and the other
            // pieces and the folder are empty.
            ExpectPieces(c.program, "", "", "");
            // The byte just past the offered size must stay zero, so even a full read leaves Text
            // terminated.
            EXPECT_EQ(UninstallCommand.Text[UNINSTALL_TEXT_SIZE], 0);
        }
    }
}

// A query that finds no value, or no key, leaves the pieces and InstallDir from the last
// successful parse in place.
TEST_F(InstallRecord, PiecesOutliveLaterFailures)
{
    HostRegCreateKey(KeyPath);
    HostRegSetString(KeyPath, "UninstallString", TypicalCommand);
    ASSERT_EQ(QueryInstallState(), INSTALL_FOUND);
    HostRegDeleteValue(KeyPath, "UninstallString");
    EXPECT_EQ(QueryInstallState(), INSTALL_NO_COMMAND);
    ExpectPieces("C:\\WIN\\REMOVE.EXE ", "-aC:\\GAMES\\DEMO\\REMOVE.LOG ", "-bC:\\GAMES\\DEMO\\EXTRA.DLL", "C:\\GAMES\\DEMO\\");
    HostRegDeleteKey(KeyPath);
    EXPECT_EQ(QueryInstallState(), INSTALL_NONE);
    ExpectPieces("C:\\WIN\\REMOVE.EXE ", "-aC:\\GAMES\\DEMO\\REMOVE.LOG ", "-bC:\\GAMES\\DEMO\\EXTRA.DLL", "C:\\GAMES\\DEMO\\");
}

// A failed read still closes the key it opened and reports INSTALL_NO_COMMAND. A failed open
// reports INSTALL_NONE and closes nothing, so the close count stays at the 1 from the first query.
TEST_F(InstallRecord, FailingReadOrCloseStillClosesOrIgnores)
{
    HostRegCreateKey(KeyPath);
    HostRegSetString(KeyPath, "UninstallString", TypicalCommand);
    HostFail(OP_RegQueryValueExA, ERROR_ACCESS_DENIED);
    EXPECT_EQ(QueryInstallState(), INSTALL_NO_COMMAND);
    EXPECT_EQ(HostCallsOf(OP_RegCloseKey).size(), 1u);
    HostHeal(OP_RegQueryValueExA);
    HostFail(OP_RegOpenKeyExA, ERROR_ACCESS_DENIED);
    EXPECT_EQ(QueryInstallState(), INSTALL_NONE);
    EXPECT_EQ(HostCallsOf(OP_RegCloseKey).size(), 1u) << "a key that did not open is not closed";
}

// The value cycles through being set, deleted and left as it is, over 1000 queries. Every query
// opens and closes the key exactly once, whether or not the value is there.
TEST_F(InstallRecord, ManyRefreshesLeaveNoKeyOpen)
{
    HostRegCreateKey(KeyPath);
    for (int i = 0; i < 1000; i++) {
        if (i % 3 == 0)
            HostRegSetString(KeyPath, "UninstallString", TypicalCommand);
        if (i % 3 == 1)
            HostRegDeleteValue(KeyPath, "UninstallString");
        QueryInstallState();
    }
    EXPECT_EQ(HostCallsOf(OP_RegOpenKeyExA).size(), 1000u);
    EXPECT_EQ(HostCallsOf(OP_RegCloseKey).size(), 1000u);
}

// The text is split at its first two "-" characters: the program runs up to the first, the first
// option from the first up to the second, and the second option holds the rest. The folder is
// taken from the first option, starting one character before its first ":" and running to its last
// backslash. For example, "-aC:\G\R.LOG " gives "C:\G\". Without a ":" the folder is empty.
TEST(UninstallParse, PiecesAndFolder)
{
    const struct {
        const char *text;
        const char *program;
        const char *first;
        const char *second;
        const char *folder;
    } cases[] = {
        {TypicalCommand, "C:\\WIN\\REMOVE.EXE ", "-aC:\\GAMES\\DEMO\\REMOVE.LOG ", "-bC:\\GAMES\\DEMO\\EXTRA.DLL",
         "C:\\GAMES\\DEMO\\"},
        {"\"C:\\WIN\\REMOVE.EXE\" -a\"C:\\GAMES\\DEMO\\REMOVE.LOG\" -b\"C:\\X.DLL\"", "\"C:\\WIN\\REMOVE.EXE\" ",
         "-a\"C:\\GAMES\\DEMO\\REMOVE.LOG\" ", "-b\"C:\\X.DLL\"", "C:\\GAMES\\DEMO\\"},
        {"C:\\WIN\\REMOVE.EXE -aC:\\G\\R.LOG -bX -cY", "C:\\WIN\\REMOVE.EXE ", "-aC:\\G\\R.LOG ", "-bX -cY", "C:\\G\\"},
        {"C:\\WIN\\REMOVE.EXE -aC:\\MY-GAMES\\DEMO\\R.LOG -bX", "C:\\WIN\\REMOVE.EXE ", "-aC:\\MY",
         "-GAMES\\DEMO\\R.LOG -bX", "C:\\"},
        // The first option then holds no ":" and names no folder.
        {"C:\\MY-APPS\\REMOVE.EXE -aC:\\G\\R.LOG -bX", "C:\\MY", "-APPS\\REMOVE.EXE ", "-aC:\\G\\R.LOG -bX", ""},
        {"-aC:\\G\\R.LOG -bX", "", "-aC:\\G\\R.LOG ", "-bX", "C:\\G\\"},
        {"R.EXE -aC:\\G\\R.LOG -", "R.EXE ", "-aC:\\G\\R.LOG ", "-", "C:\\G\\"},
        {"R.EXE -:\\GAMES\\DEMO\\R.LOG -b", "R.EXE ", "-:\\GAMES\\DEMO\\R.LOG ", "-b", "-:\\GAMES\\DEMO\\"},
        {"R.EXE -aC:R.LOG -b", "R.EXE ", "-aC:R.LOG ", "-b", "C"},
        {"R.EXE -a\\\\server\\share\\R.LOG -b", "R.EXE ", "-a\\\\server\\share\\R.LOG ", "-b", ""},
        // Fewer than two "-": the missing pieces are empty.
        {"C:\\WIN\\REMOVE.EXE", "C:\\WIN\\REMOVE.EXE", "", "", ""},
        {"C:\\WIN\\REMOVE.EXE -aC:\\G\\R.LOG", "C:\\WIN\\REMOVE.EXE ", "-aC:\\G\\R.LOG", "", "C:\\G\\"},
        {"", "", "", "", ""},
        {"-", "", "-", "", ""},
        {"--", "", "-", "-", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        HostReset();
        ClearRecord();
        // Leftover folder text, so the rows with an empty folder prove that InstallDir is emptied
        // and not merely left alone.
        strcpy(InstallDir, "previous");
        HostRegSetString(KeyPath, "UninstallString", c.text);
        ASSERT_EQ(QueryInstallState(), INSTALL_FOUND);
        ExpectPieces(c.program, c.first, c.second, c.folder);
    }
}

// Each piece is cut to its own storage. The program and the options keep 255 characters and the
// folder 254. For example, "--" followed by 255 's' gives a first option of "-" and a second
// option of 256 characters, cut to 255.
TEST(UninstallParse, PiecesOfAFull257ByteTextAreCutToTheirStorage)
{
    const struct {
        const char *name;
        std::string text;
        size_t program, first, second, folder;
    } cases[] = {
        {"program only", std::string(257, 'p'), 255, 0, 0, 0},
        {"first option", "-" + std::string(256, 'f'), 0, 255, 0, 0},
        {"second option", "--" + std::string(255, 's'), 0, 1, 255, 0},
        {"folder", "-C:" + std::string(254, '\\'), 0, 255, 0, 254},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostReset();
        ClearRecord();
        HostRegCreateKey(KeyPath);
        // Binary data with no zero byte fills all 257 bytes offered.
        HostRegSetValue(KeyPath, "UninstallString", REG_BINARY, std::vector<BYTE>(c.text.begin(), c.text.end()));
        ASSERT_EQ(QueryInstallState(), INSTALL_FOUND);
        // 257 binary bytes without a zero fill the offered size, and all of them become the text.
        EXPECT_EQ(strlen(UninstallCommand.Text), 257u);
        EXPECT_EQ(strlen(UninstallCommand.Program), c.program);
        EXPECT_EQ(strlen(UninstallCommand.FirstOption), c.first);
        EXPECT_EQ(strlen(UninstallCommand.SecondOption), c.second);
        EXPECT_EQ(strlen(InstallDir), c.folder);
        std::string joined = std::string(UninstallCommand.Program) + UninstallCommand.FirstOption + UninstallCommand.SecondOption;
        // The pieces joined back together must be a prefix of the text, so cutting may drop a
        // piece's tail but never moves characters from one piece into another.
        EXPECT_EQ(joined, c.text.substr(0, joined.size())) << "pieces are cut, never shifted";
    }
}
