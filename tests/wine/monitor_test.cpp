// The menu on a monitor left of or above the main one, where screen
// coordinates are negative. Xvfb has no such place for Wine (two Xinerama
// screens both start at 0,0), so press-at, a Windows program of the menu's
// width, moves the window there and hands it the hit test and the press a
// pointer there would bring; the setup the menu starts, or does not, is the
// proof.
#include "menu_screen.h"
#include "probe_report.h"

#include <filesystem>

namespace {

using namespace winetest;
namespace fs = std::filesystem;

class OtherMonitor : public ProgramCase, protected MenuOnScreen {
protected:
    void SetUp() override
    {
        ProgramCase::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(UseSetupDisc("monitor-disc", &launch_));
    }

    // Runs press-at for the point x,y of the window (frame included) with
    // the window's corner at left,top; what it printed.
    Report PressAt(int left, int top, int x, int y)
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
        const Report said = ParseReport(helper.Output());
        EXPECT_EQ(window, said.Field("window")) << "the menu does not stand where it was put";
        // The system's own hit test, which the dialog falls back to, puts
        // the point in the client: the point is packed as Windows packs it.
        EXPECT_EQ("1", said.Field("hittest")) << "press-at said:\n" << helper.Output();
        return said;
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
        launch_.env = {{"PROBE_REPORTS", WindowsPath(reports)}};
        ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, false));

        // A menu that acts ends inside the press and never answers it.
        Report said = PressAt(place.left, place.top, gapX, gapY);
        EXPECT_EQ("answered", said.Field("press")) << "a press between Play and Install ended the menu";
        EXPECT_EQ("yes", said.Field("alive"));
        EXPECT_FALSE(fs::exists(setupReport)) << "a press between Play and Install started the setup";

        said = PressAt(place.left, place.top, installX, installY);
        ExpectEnds(menu_, "a press on Install");
        Report report;
        bool ended = WaitUntil(
            [&] {
                report = ParseReport(ReadFile(setupReport).value_or(""));
                return report.ends > 0;
            },
            HasFailure() ? 1 : HANG_LIMIT, 0.01);
        EXPECT_TRUE(ended) << "the setup did not report its end; report so far:\n" << report.text
                           << "press-at said:\n" << said.text;
        EXPECT_EQ(1, report.starts) << report.text;
        EXPECT_EQ("D:\\English\\setup.exe", report.Field("module"));
        EXPECT_EQ("D:\\English", report.Field("cwd"));
        menu_.Kill();
    }
}

INSTANTIATE_FOR_BOTH_PROGRAMS(OtherMonitor);

}  // namespace
