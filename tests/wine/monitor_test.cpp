// The menu on a monitor left of or above the main one, where screen
// coordinates are negative. Xvfb has no such place for Wine (two Xinerama
// screens both start at 0,0), so press-at, a Windows program of the menu's
// width, moves the window there and hands it the hit test and the press a
// pointer there would bring; the setup the menu starts, or does not, is the
// proof.
#include "menu_screen.h"

#include <filesystem>

namespace {

using namespace winetest;
namespace fs = std::filesystem;

// Z: is the Unix root in every prefix.
std::string WindowsPath(const std::string &unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char &c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

// The value of the first "key=value" line, or "(missing)".
std::string Field(const std::string &text, const std::string &key)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return "(missing)";
}

// How many lines of the text are exactly the line.
int CountLines(const std::string &text, const std::string &line)
{
    int count = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string current = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!current.empty() && current.back() == '\r')
            current.pop_back();
        count += current == line;
    }
    return count;
}

class OtherMonitor : public ProgramCase, protected MenuOnScreen {
protected:
    void SetUp() override
    {
        ProgramCase::SetUp();
        if (IsSkipped())
            return;
        const std::string disc =
            MakeDisc(std::string("monitor-disc-") + CurrentProgram().name,
                     {{ChildBuildDir() + "/tests/wine/helpers/probe-gui.exe", "English/setup.exe"}});
        ASSERT_TRUE(MapDrive('d', disc));
        ASSERT_TRUE(DeleteUninstallEntry());
        launch_.unixDir = disc;
    }

    void StartMenu(const std::string &reports)
    {
        launch_.env = {{"PROBE_REPORTS", WindowsPath(reports)}};
        ASSERT_TRUE(menu_.Start(launch_));
        ASSERT_TRUE(menu_.WaitForWindow(HANG_LIMIT)) << "no window; the program said: " << menu_.Output();
        outer_ = menu_.Outer();
        Expect(false, NONE, "first picture");
    }

    // Runs press-at for the point x,y of the window (frame included) with
    // the window's corner at left,top; what it printed.
    std::string PressAt(int left, int top, int x, int y)
    {
        Launch launch;
        launch.program = WindowsPath(ChildBuildDir() + "/tests/wine/helpers/press-at.exe");
        launch.args = {std::to_string(left), std::to_string(top), std::to_string(x), std::to_string(y)};
        Program helper;
        EXPECT_TRUE(helper.Start(launch));
        std::optional<int> code = helper.WaitExit(HANG_LIMIT);
        EXPECT_EQ(std::optional<int>(0), code) << "press-at said:\n" << helper.Output();
        std::string window = std::to_string(left) + "," + std::to_string(top) + "," +
                             std::to_string(left + OUTER_WIDTH) + "," + std::to_string(top + OUTER_HEIGHT);
        EXPECT_EQ(window, Field(helper.Output(), "window")) << "the menu does not stand where it was put";
        // The system's own hit test, which the dialog falls back to, puts
        // the point in the client: the point is packed as Windows packs it.
        EXPECT_EQ("1", Field(helper.Output(), "hittest")) << "press-at said:\n" << helper.Output();
        return helper.Output();
    }

    Launch launch_;
    Program menu_;
};

TEST_P(OtherMonitor, InstallIsPressedWhereTheScreenCoordinatesAreNegative)
{
    const struct {
        const char *name;
        int left, top;
    } places[] = {
        {"left of the main monitor", -900, 100},
        {"above the main monitor", 100, -700},
        {"left of and above the main monitor", -900, -700},
    };
    // Window coordinates, as the menu measures them: the gap between Play
    // and Install, and the middle of Install.
    const int gapX = 160, gapY = FRAME + Buttons[INSTALL].top + BUTTON_HEIGHT / 2;
    const int installX = FRAME + Buttons[INSTALL].left + BUTTON_WIDTH / 2, installY = gapY;
    for (const auto &place : places) {
        SCOPED_TRACE(place.name);
        const std::string reports = MakeFolder(std::string("monitor-") + CurrentProgram().name + "-" +
                                               std::to_string(place.left) + "-" + std::to_string(place.top));
        const std::string setupReport = reports + "/setup.exe.txt";
        ASSERT_NO_FATAL_FAILURE(StartMenu(reports));

        // A menu that acts ends inside the press and never answers it.
        std::string said = PressAt(place.left, place.top, gapX, gapY);
        EXPECT_EQ("answered", Field(said, "press")) << "a press between Play and Install ended the menu";
        EXPECT_EQ("yes", Field(said, "alive"));
        EXPECT_FALSE(fs::exists(setupReport)) << "a press between Play and Install started the setup";

        said = PressAt(place.left, place.top, installX, installY);
        ExpectEnds(menu_, "a press on Install");
        std::string report;
        bool ended = WaitUntil(
            [&] {
                report = ReadFile(setupReport).value_or("");
                return CountLines(report, "end") > 0;
            },
            HasFailure() ? 1 : HANG_LIMIT, 0.01);
        EXPECT_TRUE(ended) << "the setup did not report its end; report so far:\n" << report << "press-at said:\n"
                           << said;
        EXPECT_EQ(1, CountLines(report, "begin")) << report;
        EXPECT_EQ("D:\\English\\setup.exe", Field(report, "module"));
        EXPECT_EQ("D:\\English", Field(report, "cwd"));
        menu_.Kill();
    }
}

INSTANTIATE_FOR_BOTH_PROGRAMS(OtherMonitor);

}  // namespace
