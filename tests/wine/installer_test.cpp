// The sample disc's real installer (tools/installer/, made by makensis), end
// to end under Wine with each build's menu: the menu starts it from the
// language folder, a person goes through its wizard with the keyboard, and
// the menu then offers Play and Uninstall. Play starts the installed product
// in its folder. Uninstall runs the command the installer registered: the
// menu must stay deaf to the pointer until the whole uninstall has ended,
// which only an uninstaller that works in the process the menu started
// allows, and then show Play and Uninstall unavailable by itself.
#include "menu_screen.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using namespace winetest;
namespace fs = std::filesystem;

const char *const SETUP_TITLE = "Tervalon Setup: Completed";
const char *const UNINSTALL_TITLE = "Tervalon Uninstall: Confirmation";
const char *const UNINSTALLED_TITLE = "Tervalon Uninstall: Completed";
const char *const PRODUCT_TITLE = "Tervalon";
// The entry's start, in the form the menu takes apart; what follows is the
// uninstaller's own business.
const char *const ENTRY_FORM = "C:\\TERVALON\\UNINST.EXE -aC:\\TERVALON\\INSTALL.LOG -b";

// Whether a program file is mapped into a Windows process.
bool Maps(pid_t pid, const std::string &unixPath)
{
    return ReadFile("/proc/" + std::to_string(pid) + "/maps").value_or("").find(" " + unixPath + "\n") !=
           std::string::npos;
}

// The top-level windows of every Wine process of this run's prefix. A 32-bit
// program that the 64-bit menu starts runs in a session of its own, out of
// the menu's process group.
std::vector<FoundWindow> WineWindows()
{
    const std::string mark = std::string("WINEPREFIX=") + PrefixDir() + '\0';
    std::vector<pid_t> groups;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string environment = ReadFile("/proc/" + name + "/environ").value_or("");
        pid_t group = GroupOf(std::stoi(name));
        if (group > 0 && environment.find(mark) != std::string::npos &&
            std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    std::vector<FoundWindow> windows;
    for (pid_t group : groups) {
        for (const FoundWindow &window : WindowsOf(group))
            windows.push_back(window);
    }
    return windows;
}

// Gone, or a zombie waiting for a parent that is not the test.
bool Ended(pid_t pid)
{
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    size_t name = stat.rfind(')');
    return name == std::string::npos || stat.compare(name, 3, ") Z") == 0;
}

// The product's UninstallString in the 32-bit view, "" when there is none.
std::string RegisteredCommand()
{
    const std::string out = RunDir() + "/installer-entry.txt";
    Launch launch;
    launch.program = "reg";
    launch.args = {"query", UninstallKey, "/v", "UninstallString", "/reg:32"};
    launch.stdoutPath = out;
    if (RunWine(launch) != 0)
        return "";
    std::string text = ReadFile(out).value_or("");
    size_t at = text.find("REG_SZ");
    if (at == std::string::npos)
        return "";
    text = text.substr(text.find_first_not_of(' ', at + 6));
    return text.substr(0, text.find_first_of("\r\n"));
}

// How many pixels of the area differ from the picture where no other window
// covers the screen.
int UncoveredDifference(const Image &shot, const Image &expected, Rect area, const std::vector<Rect> &covers)
{
    int differing = 0;
    for (int y = 0; y < area.height; y++) {
        for (int x = 0; x < area.width; x++) {
            bool covered = false;
            for (const Rect &cover : covers)
                covered = covered || cover.Contains(area.x + x, area.y + y);
            differing += !covered && shot.At(x, y) != expected.At(x, y);
        }
    }
    return differing;
}

class RealInstaller : public ProgramCase, protected MenuOnScreen {
protected:
    void SetUp() override
    {
        ProgramCase::SetUp();
        if (IsSkipped())
            return;
        installer_ = ChildBuildDir() + "/tools/sample-disc/setup.exe";
        product_ = ChildBuildDir() + "/tools/sample-disc/tervalon.exe";
        for (const std::string &file : {installer_, product_}) {
            ASSERT_TRUE(fs::exists(file)) << file << " is missing: build it with `cmake --build --preset "
                                          << CurrentProgram().name << "`";
        }
        installDir_ = PrefixDir() + "/drive_c/TERVALON";
        cleanUp_ = true;
        ASSERT_TRUE(DeleteUninstallEntry());
        std::error_code error;
        fs::remove_all(installDir_, error);
        disc_ = MakeDisc(std::string("installer-") + CurrentProgram().name, {{installer_, "English/setup.exe"}});
        ASSERT_TRUE(MapDrive('d', disc_));
        launch_.unixDir = disc_;
    }

    void TearDown() override
    {
        // Whatever the menus started and a failure left running, in their
        // groups or in sessions of their own.
        for (pid_t group : groups_) {
            if (kill(-group, 0) == 0)
                kill(-group, SIGKILL);
        }
        for (pid_t pid : started_) {
            if (!Ended(pid))
                kill(pid, SIGKILL);
        }
        UnmapDrive('d');
        if (cleanUp_) {
            EXPECT_TRUE(DeleteUninstallEntry());
            std::error_code error;
            fs::remove_all(installDir_, error);
        }
    }

    void StartFromTheDisc(bool installed, const std::string &when)
    {
        StartMenu(menu_, launch_, installed, when);
        if (menu_.Pid() > 0)
            groups_.push_back(menu_.Pid());
    }

    // A window that a program the last menu started shows, by its title.
    FoundWindow WaitForWindowTitled(const std::string &title)
    {
        std::optional<FoundWindow> found;
        std::string seen;
        WaitUntil(
            [&] {
                seen.clear();
                for (const FoundWindow &window : WineWindows()) {
                    std::string name = WindowTitle(window.window);
                    seen += " \"" + name + "\"";
                    // An ended menu's window id may come again to another program.
                    if (name == title && !(menu_.Running() && window.window == menu_.Window()))
                        found = window;
                }
                return found.has_value();
            },
            HasFailure() ? 2 : HANG_LIMIT, 0.02);
        if (found)
            started_.push_back(found->pid);
        EXPECT_TRUE(found.has_value()) << "no window \"" << title << "\"; windows seen:" << seen
                                       << "; the menu said: " << menu_.Output();
        return found.value_or(FoundWindow{0, {}, -1});
    }

    bool Shown(const FoundWindow &window)
    {
        for (const FoundWindow &shown : WineWindows()) {
            if (shown.window == window.window)
                return true;
        }
        return false;
    }

    // Return on the window's default button, as a person presses it.
    void PressReturnOn(const FoundWindow &window)
    {
        GiveActivation(window.window);
        PressKey("Return");
    }

    // The other windows, where they cover the menu.
    std::vector<Rect> Covers()
    {
        std::vector<Rect> covers;
        for (const FoundWindow &window : WineWindows()) {
            if (window.window != menu_.Window())
                covers.push_back(window.rect);
        }
        return covers;
    }

    // Looks at the menu's uncovered pixels until done() holds: they must stay
    // as the press on Uninstall left them. False when the menu reacted or
    // done() did not come.
    bool StaysDeafUntil(const std::function<bool()> &done, const std::string &during)
    {
        const Image pressed = MenuPicture(true, UNINSTALL);
        int reacted = 0;
        bool came = WaitUntil(
            [&] {
                std::vector<Rect> covers = Covers();
                Image shot = Grab(Client());
                if (done())
                    return true;
                looks_++;
                reacted = UncoveredDifference(shot, pressed, Client(), covers);
                return reacted != 0;
            },
            HANG_LIMIT, 0.02);
        EXPECT_EQ(0, reacted) << "the menu answered the pointer on Exit " << during << " (" << reacted
                              << " pixels changed where no window covers it)";
        EXPECT_TRUE(came || reacted != 0) << "waited in vain " << during;
        return reacted == 0 && came;
    }

    std::string installer_, product_, installDir_, disc_;
    bool cleanUp_ = false;
    int looks_ = 0;
    std::vector<pid_t> groups_, started_;
    Launch launch_;
    Program menu_;
};

TEST_P(RealInstaller, InstallPlayAndAnUninstallTheMenuWaitsFor)
{
    // Install: the installer of the user's language folder (English in the
    // harness's C locale), and its wizard's one page.
    ASSERT_NO_FATAL_FAILURE(StartFromTheDisc(false, "first start from the disc"));
    ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Install"));
    FoundWindow setup = WaitForWindowTitled(SETUP_TITLE);
    ASSERT_GT(setup.pid, 0);
    EXPECT_TRUE(Maps(setup.pid, disc_ + "/English/setup.exe")) << "Install did not start the language folder's setup";
    EXPECT_EQ("setup.exe", CommandLineOf(setup.pid));
    EXPECT_EQ(disc_ + "/English", UnixDirOf(setup.pid));
    PressReturnOn(setup);
    ASSERT_TRUE(WaitUntil([&] { return Ended(setup.pid); }, HANG_LIMIT, 0.02)) << "the installer does not end";
    EXPECT_EQ(ReadFile(product_), ReadFile(installDir_ + "/tervalon.exe")) << "the installer did not install the product";
    const std::string entry = RegisteredCommand();
    EXPECT_EQ(0u, entry.rfind(ENTRY_FORM, 0)) << "the installer registered \"" << entry << "\"";

    // The menu offers Play and Uninstall; Play starts the product in its folder.
    ASSERT_NO_FATAL_FAILURE(StartFromTheDisc(true, "start after the installer"));
    ASSERT_NO_FATAL_FAILURE(Press(PLAY));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Play"));
    FoundWindow product = WaitForWindowTitled(PRODUCT_TITLE);
    ASSERT_GT(product.pid, 0);
    EXPECT_TRUE(Maps(product.pid, installDir_ + "/tervalon.exe")) << "Play did not start the installed product";
    EXPECT_EQ("tervalon", CommandLineOf(product.pid));
    EXPECT_EQ(installDir_, UnixDirOf(product.pid));
    PressReturnOn(product);
    ASSERT_TRUE(WaitUntil([&] { return Ended(product.pid); }, HANG_LIMIT, 0.02)) << "the product does not end";

    // Uninstall: from the press until the uninstaller's window has gone, the
    // pointer on Exit lights nothing. The first look lets a menu that has
    // stopped waiting answer the move; later ones cover each page.
    ASSERT_NO_FATAL_FAILURE(StartFromTheDisc(true, "start after Play"));
    ASSERT_NO_FATAL_FAILURE(Press(UNINSTALL));
    FoundWindow question = WaitForWindowTitled(UNINSTALL_TITLE);
    ASSERT_GT(question.pid, 0);
    PointAtButton(EXIT);
    ASSERT_TRUE(StaysDeafUntil([&] { return looks_ >= 15; }, "while the uninstaller asks"));
    // The registered command, in the process the menu started (/proc shows
    // its arguments one space apart).
    EXPECT_EQ("C:\\TERVALON\\UNINST.EXE -aC:\\TERVALON\\INSTALL.LOG -bTervalon _?=C:\\TERVALON",
              CommandLineOf(question.pid));
    PressReturnOn(question);
    ASSERT_TRUE(StaysDeafUntil([&] { return WindowTitle(question.window) == UNINSTALLED_TITLE; },
                               "while the uninstaller works"));
    EXPECT_EQ("", RegisteredCommand()) << "the uninstaller left the entry";
    PressReturnOn(question);
    ASSERT_TRUE(StaysDeafUntil([&] { return !Shown(question); }, "while the uninstaller closes"));
    ASSERT_TRUE(WaitUntil([&] { return Ended(question.pid); }, HANG_LIMIT, 0.02)) << "the uninstaller does not end";

    // Then the menu shows the product gone by itself: nothing activates it
    // and the pointer does not move.
    for (int button : {PLAY, UNINSTALL}) {
        EXPECT_EQ("", WaitForScreen(ButtonOnScreen(button), Picture(Buttons[button].unavailable)))
            << Buttons[button].name << " is not shown unavailable after the uninstall";
    }
    EXPECT_FALSE(fs::exists(installDir_ + "/tervalon.exe")) << "the uninstaller left the product";
    PointAtButton(EXIT, 5);
    Expect(false, EXIT, "pointer on Exit after the uninstall");
    Click(1);
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Exit"));
}

INSTANTIATE_FOR_BOTH_PROGRAMS(RealInstaller);

}  // namespace
