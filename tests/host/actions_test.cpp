/*
 * Tests the menu's Play, Install and Uninstall actions against the in-memory substitute, which
 * records every system call, directory change, started program and drawn bitmap. The fixture puts
 * the product in C:\GAMES\DEMO\, the launcher in D:\DISC and the current directory in C:\WORK,
 * then clears the call record so a test sees only what its own press did. Press drives the menu's
 * dialog procedure under HostRunUntilExit, which reports whether the program ended and with what
 * code. The helpers read the record back as lists, or as call positions that show the order of
 * directory changes, waits and repaints.
 */
#include "actions/actions.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "install/install.h"
#include "launcher/launcher.h"
#include "menu/menu.h"
#include "launch_balance.h"
#include "substitute/substitute.h"

namespace {

// Stored as the entry's UninstallString in SetUp; the Uninstall tests expect REMOVE.EXE to be the
// program started, with the -a and -b pieces after it.
const char *const COMMAND = "C:\\WIN\\REMOVE.EXE -aC:\\GAMES\\DEMO\\REMOVE.LOG -bC:\\GAMES\\DEMO\\EXTRA.DLL";
// The product's entry, as the uninstaller and the setup program know it.
const char *const KEY_PATH = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tervalon";

// Every SetCurrentDirectoryA text recorded since the last HostClearCalls, in call order.
std::vector<std::string> DirectoryChanges()
{
    std::vector<std::string> texts;
    for (const HostCall &call : HostCallsOf(OP_SetCurrentDirectoryA))
        texts.push_back(call.text);
    return texts;
}

// Bitmap ids of every recorded draw, in order; an empty list means the menu was not repainted.
std::vector<int> DrawnPictures()
{
    std::vector<int> ids;
    for (const HostDraw &draw : HostDraws())
        ids.push_back(draw.bitmapId);
    return ids;
}

// Position of the first recorded call of op, or -1.
int FirstCall(HostOp op)
{
    const std::vector<HostCall> &calls = HostCalls();
    for (size_t i = 0; i < calls.size(); i++) {
        if (calls[i].op == op)
            return (int)i;
    }
    return -1;
}

// Position of the last recorded call of op, or -1. Set against FirstCall it shows order:
// LastCall(OP_SetCurrentDirectoryA) < FirstCall(OP_BitBlt) means the directory was restored before
// the repaint began.
int LastCall(HostOp op)
{
    const std::vector<HostCall> &calls = HostCalls();
    for (size_t i = calls.size(); i > 0; i--) {
        if (calls[i - 1].op == op)
            return (int)i - 1;
    }
    return -1;
}

// A press on the button of the slot, as the menu takes it once the hit test
// has found that button: the action, then the repaint it asks for.
HostExit Press(int slot)
{
    // Setting HoverSlot directly stands in for the hit test, so the WM_LBUTTONDOWN acts on that
    // slot's button without any mouse position.
    HoverSlot = slot;
    return HostRunUntilExit([] { MenuDialogProc(HostWindow(), WM_LBUTTONDOWN, 0, 0); });
}

// The module the substitute's bitmaps are loaded from.
const HINSTANCE MODULE_INSTANCE = (HINSTANCE)(uintptr_t)0x400000;

// Ids of a full repaint in drawing order: background 110, Install 120 and Exit 126, then Play and
// Uninstall enabled (118, 123) or, once the entry is gone, disabled (117, 124).
const std::vector<int> INSTALLED_REPAINT = {110, 120, 126, 118, 123};
const std::vector<int> REMOVED_REPAINT = {110, 120, 126, 117, 124};

// The product installed in C:\GAMES\DEMO\, the disc in D:\DISC, the
// launcher started in C:\WORK.
class Actions : public testing::Test {
protected:
    void SetUp() override
    {
        // Wipes the substitute's files, registry and records, so a second call to SetUp from a
        // case loop starts from the same world.
        HostReset();
        AppInstance = MODULE_INSTANCE;
        HostRegSetString(KEY_PATH, "UninstallString", COMMAND);
        // The install state is read from the entry just written; the tests below rely on
        // InstallDir being C:\GAMES\DEMO\.
        ASSERT_EQ(QueryInstallState(), INSTALL_FOUND);
        ASSERT_STREQ(InstallDir, "C:\\GAMES\\DEMO\\");
        strcpy(LauncherDir, "D:\\DISC");
        CurrentLanguage = 2;
        HostAddFolder("C:\\WORK");
        HostAddFolder("D:\\DISC");
        HostSetCurrentDirectory("C:\\WORK");
        // Cleared last, so none of the set-up calls above appear in a test's record.
        HostClearCalls();
    }
};

TEST_F(Actions, PlayStartsTheProductInTheInstallFolderAndEnds)
{
    HostAddProgram("C:\\GAMES\\DEMO\\tervalon.exe");
    HostExit exit = Press(SLOT_PLAY);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0u);
    EXPECT_EQ(DirectoryChanges(), std::vector<std::string>{"C:\\GAMES\\DEMO\\"});
    ASSERT_EQ(HostStarted().size(), 1u);
    HostStart start = HostStarted()[0];
    EXPECT_EQ(start.application, ".\\tervalon.exe");
    EXPECT_EQ(start.commandLine, "tervalon");
    EXPECT_EQ(start.directory, "C:\\GAMES\\DEMO");
    EXPECT_TRUE(DrawnPictures().empty());
}

TEST_F(Actions, PlayThatCannotStartGoesBackWithoutARepaint)
{
    const struct {
        const char *what;
        bool folder;
    } cases[] = {{"file missing", true}, {"folder removed", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a fresh world; the fixture already ran SetUp once before the first case.
        SetUp();
        // "file missing" makes the install folder but no program, "folder removed" leaves the
        // folder absent; both expect the same two changes.
        if (c.folder)
            HostAddFolder("C:\\GAMES\\DEMO");
        HostExit exit = Press(SLOT_PLAY);
        EXPECT_FALSE(exit.exited);
        // The change into the install folder is tried even when that folder is absent, and the
        // launcher folder is always restored afterwards.
        EXPECT_EQ(DirectoryChanges(), (std::vector<std::string>{"C:\\GAMES\\DEMO\\", "D:\\DISC"}));
        EXPECT_EQ(HostCurrentDirectory(), "D:\\DISC");
        EXPECT_TRUE(HostStarted().empty());
        EXPECT_TRUE(DrawnPictures().empty());
        ExpectNothingHeld();
    }
}

TEST_F(Actions, InstallStartsSetupInTheLanguageFolder)
{
    const struct {
        int language;
        const char *launcherDir;
        const char *folder;
    } cases[] = {
        {2, "D:\\DISC", "D:\\DISC\\English"},
        {0, "D:\\DISC", "D:\\DISC\\Brazilian Portuguese"},
        {7, "D:", "D:\\LA Spanish"},
    };
    // The language number picks the folder name: 2 English, 0 Brazilian Portuguese, 7 LA Spanish.
    // A launcher folder of "D:" still gets one backslash before the name, giving "D:\LA Spanish".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        SetUp();
        strcpy(LauncherDir, c.launcherDir);
        CurrentLanguage = c.language;
        HostAddProgram(std::string(c.folder) + "\\setup.exe");
        HostExit exit = Press(SLOT_INSTALL);
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, 0u);
        EXPECT_EQ(DirectoryChanges(), std::vector<std::string>{c.folder});
        ASSERT_EQ(HostStarted().size(), 1u);
        HostStart start = HostStarted()[0];
        EXPECT_EQ(start.application, ".\\setup.exe");
        EXPECT_EQ(start.commandLine, "setup.exe");
        EXPECT_EQ(start.directory, c.folder);
        EXPECT_TRUE(DrawnPictures().empty());
    }
}

TEST_F(Actions, InstallThatCannotStartGoesBackAndRepaints)
{
    const struct {
        const char *what;
        const char *launcherDir;
        const char *folder;  // made to exist, or null
        std::vector<std::string> changes;
        const char *finalDirectory;
    } cases[] = {
        {"language folder missing", "D:\\DISC", nullptr, {"D:\\DISC\\English", "D:\\DISC"}, "D:\\DISC"},
        {"setup missing", "D:\\DISC", "D:\\DISC\\English", {"D:\\DISC\\English", "D:\\DISC"}, "D:\\DISC"},
        // "D:" is the drive's current directory: the change back stays in the language folder.
        {"launcher at a drive root", "D:", "D:\\English", {"D:\\English", "D:"}, "D:\\English"},
        // The folder of that name at the root of the current drive.
        {"empty launcher folder", "", "C:\\English", {"\\English", ""}, "C:\\English"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        strcpy(LauncherDir, c.launcherDir);
        if (c.folder != nullptr)
            HostAddFolder(c.folder);
        HostExit exit = Press(SLOT_INSTALL);
        EXPECT_FALSE(exit.exited);
        EXPECT_EQ(DirectoryChanges(), c.changes);
        EXPECT_EQ(HostCurrentDirectory(), c.finalDirectory);
        EXPECT_TRUE(HostStarted().empty());
        // A failed Install repaints with the installed pictures, since the uninstall entry is
        // untouched.
        EXPECT_EQ(DrawnPictures(), INSTALLED_REPAINT);
        EXPECT_LT(LastCall(OP_SetCurrentDirectoryA), FirstCall(OP_BitBlt));
        ExpectNothingHeld();
    }
}

TEST_F(Actions, InstallLooksInTheUnchangedDirectoryWhenTheLanguageFolderIsMissing)
{
    // With no language folder the change fails, so setup.exe is looked up in C:\WORK, the
    // directory SetUp left current.
    HostAddProgram("C:\\WORK\\setup.exe");
    HostExit exit = Press(SLOT_INSTALL);
    EXPECT_TRUE(exit.exited);
    ASSERT_EQ(HostStarted().size(), 1u);
    EXPECT_EQ(HostStarted()[0].application, ".\\setup.exe");
    EXPECT_EQ(HostStarted()[0].directory, "C:\\WORK");
}

TEST_F(Actions, InstallRefusesALauncherFolderTooLongForTheBuffer)
{
    const struct {
        size_t length;
        int language;
        const char *folderName;
        bool acts;
    } cases[] = {
        // "Brazilian Portuguese" has 20 characters: 242 + 1 + 20 and the zero fill 264 bytes.
        {242, 0, "Brazilian Portuguese", true},
        {243, 0, "Brazilian Portuguese", false},
        {255, 2, "English", true},
        {256, 2, "English", false},
        {259, 2, "English", false},
    };
    // For English, 255 + 1 + 7 + 1 makes 264 bytes and Install acts; 256 makes 265 and it is
    // refused, the same limit the Brazilian Portuguese cases meet at 242.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "LauncherDir of " << c.length << " characters, language " << c.language);
        SetUp();
        // "D:\" plus length - 3 letters, so LauncherDir holds exactly c.length characters.
        std::string launcherDir = "D:\\" + std::string(c.length - 3, 'd');
        strcpy(LauncherDir, launcherDir.c_str());
        CurrentLanguage = c.language;
        HostExit exit = Press(SLOT_INSTALL);
        EXPECT_FALSE(exit.exited);
        if (c.acts) {
            std::string folder = launcherDir + "\\" + c.folderName;
            // None of these long folders exist: the change in fails, the change back is made, and
            // the menu repaints.
            EXPECT_EQ(DirectoryChanges(), (std::vector<std::string>{folder, launcherDir}));
            EXPECT_EQ(DrawnPictures(), INSTALLED_REPAINT);
        } else {
            // Nothing at all: no directory change, no search, no repaint.
            EXPECT_TRUE(HostCalls().empty());
        }
        ExpectNothingHeld();
    }
}

TEST_F(Actions, UninstallRunsTheCommandWaitsAndRepaints)
{
    // The uninstaller removes the product's entry while it runs.
    HostAddProgram("C:\\WIN\\REMOVE.EXE",
                   HostProgram{0, 0, 0, [] { HostRegDeleteKey(KEY_PATH); }});
    // The repaint shows the removed pictures because the key is deleted while REMOVE.EXE runs, so
    // the install state read after the wait finds no entry.
    HostExit exit = Press(SLOT_UNINSTALL);
    EXPECT_FALSE(exit.exited);
    EXPECT_TRUE(DirectoryChanges().empty());
    ASSERT_EQ(HostStarted().size(), 1u);
    HostStart start = HostStarted()[0];
    // The pieces keep their trailing spaces: two spaces between them.
    EXPECT_EQ(start.application, "C:\\WIN\\REMOVE.EXE ");
    EXPECT_EQ(start.commandLine, "C:\\WIN\\REMOVE.EXE  -aC:\\GAMES\\DEMO\\REMOVE.LOG  -bC:\\GAMES\\DEMO\\EXTRA.DLL");
    EXPECT_EQ(start.directory, "C:\\WORK");
    int wait = FirstCall(OP_WaitForSingleObject);
    ASSERT_GE(wait, 0);
    // The wait for the uninstaller comes before any drawing, so the repaint reflects the state it
    // left.
    EXPECT_LT(wait, FirstCall(OP_BitBlt));
    EXPECT_EQ(DrawnPictures(), REMOVED_REPAINT);
    ExpectNothingHeld();
}

TEST_F(Actions, UninstallHandedOverByTheShellRepaintsAtOnce)
{
    // The uninstaller needs elevation, and the shell hands it to a program
    // that is already running, without a process to wait for.
    HostAddProgram("C:\\WIN\\REMOVE.EXE", HostProgram{0, ERROR_ELEVATION_REQUIRED, 0, {}, true});
    // Via the shell the command line holds only the arguments; there is no process to wait for,
    // and the entry still exists, so the installed pictures come back.
    HostExit exit = Press(SLOT_UNINSTALL);
    EXPECT_FALSE(exit.exited);
    ASSERT_EQ(HostStarted().size(), 1u);
    EXPECT_TRUE(HostStarted()[0].viaShell);
    EXPECT_EQ(HostStarted()[0].application, "C:\\WIN\\REMOVE.EXE ");
    EXPECT_EQ(HostStarted()[0].commandLine, "-aC:\\GAMES\\DEMO\\REMOVE.LOG  -bC:\\GAMES\\DEMO\\EXTRA.DLL");
    EXPECT_TRUE(HostCallsOf(OP_WaitForSingleObject).empty());
    EXPECT_LT(FirstCall(OP_ShellExecuteExA), FirstCall(OP_BitBlt));
    EXPECT_EQ(DrawnPictures(), INSTALLED_REPAINT);
    ExpectNothingHeld();
}

TEST_F(Actions, UninstallThatCannotStartRepaintsAtOnce)
{
    // REMOVE.EXE was never added, so nothing starts; the menu still repaints, without changing
    // directory.
    HostExit exit = Press(SLOT_UNINSTALL);
    EXPECT_FALSE(exit.exited);
    EXPECT_TRUE(HostStarted().empty());
    EXPECT_TRUE(DirectoryChanges().empty());
    EXPECT_EQ(DrawnPictures(), INSTALLED_REPAINT);
    ExpectNothingHeld();
}

// An action that comes back asks for a repaint when it has done something
// the window may have to show; the action itself draws nothing.
TEST_F(Actions, EachActionSaysWhetherTheMenuMustBeRedrawn)
{
    const struct {
        const char *what;
        int action;
        size_t launcherLength;  // of LauncherDir; 0 keeps D:\DISC
        bool redraw;
    } cases[] = {
        {"Play that cannot start", ACTION_PLAY, 0, false},
        {"Install that cannot start", ACTION_INSTALL, 0, true},
        {"Install refused for its launcher folder", ACTION_INSTALL, 256, false},
        {"Uninstall", ACTION_UNINSTALL, 0, true},
        {"below Play", ACTION_PLAY - 1, 0, false},
        {"Exit's number", ACTION_COUNT, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.launcherLength != 0)
            strcpy(LauncherDir, ("D:\\" + std::string(c.launcherLength - 3, 'd')).c_str());
        // Starts opposite to the expected value, so the check fails unless RunMenuAction's return
        // value actually sets it.
        bool redraw = !c.redraw;
        // RunMenuAction on its own draws nothing, and numbers outside the actions (below Play, or
        // ACTION_COUNT) neither exit nor ask for a repaint.
        HostExit exit = HostRunUntilExit([&] { redraw = RunMenuAction(c.action); });
        EXPECT_FALSE(exit.exited);
        EXPECT_EQ(redraw, c.redraw);
        EXPECT_TRUE(DrawnPictures().empty());
        ExpectNothingHeld();
    }
}

TEST_F(Actions, UninstallStartsInTheDirectoryAFailedPlayLeft)
{
    HostAddProgram("C:\\WIN\\REMOVE.EXE");
    // Play fails here (no tervalon.exe) and leaves D:\DISC current, the launcher folder it
    // restores.
    Press(SLOT_PLAY);
    HostClearCalls();
    Press(SLOT_UNINSTALL);
    ASSERT_EQ(HostStarted().size(), 1u);
    // Uninstall changes no directory, so it starts in whatever directory Play left.
    EXPECT_EQ(HostStarted()[0].directory, "D:\\DISC");
    EXPECT_TRUE(DirectoryChanges().empty());
}

}  // namespace
