// The menu at the font scales Windows offers beside the usual 96 dpi:
// "Large Fonts" (120 dpi, 125 %) and 144 dpi (150 %), set in the prefix where
// Windows keeps them. The template's dialog units then come out larger, but
// the menu must still be its 638x484 picture window, standing where it stands
// at 96 dpi, and act where its pictures are: on the usual screen, and on the
// small screens of the PCs the disc was made for, where the larger window
// does not fit. Each case puts 96 dpi back at its end, even when it fails,
// so that no other case sees the setting, and the suite puts the usual
// screen back when it ends.
#include "menu_screen.h"
#include "probe_report.h"

#include <cstdio>

namespace {

using namespace winetest;

const char *const FONT_SCALE_KEYS[] = {
    "HKCU\\Control Panel\\Desktop",
    "HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
};

class FontScale : public ProgramCase, protected MenuOnScreen {
protected:
    void SetUp() override
    {
        ProgramCase::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(UseSetupDisc("fontscale-disc", &launch_));
        reports_ = MakeFolder(std::string("fontscale-reports-") + CurrentProgram().name);
        launch_.env = {{"PROBE_REPORTS", WindowsPath(reports_)}};
    }

    void TearDown() override
    {
        menu_.Kill();
        if (!scaled_)
            return;
        EXPECT_TRUE(SetDpi(96)) << "the prefix keeps another font scale after the case";
    }

    static void TearDownTestSuite()
    {
        // A suite that was skipped had no screen, and has none to put back.
        if (ScreenWidth() != 0 && (ScreenWidth() != DEFAULT_SCREEN_WIDTH || ScreenHeight() != DEFAULT_SCREEN_HEIGHT))
            UseScreen(DEFAULT_SCREEN_WIDTH, DEFAULT_SCREEN_HEIGHT);
    }

    // The prefix at the font scale, in both places where Windows keeps it.
    bool SetDpi(int dpi)
    {
        std::string log;
        EXPECT_EQ(0, RunCommand({AUTORUN_SOURCE_DIR "/tools/wine-prefix", PrefixDir(), "--dpi", std::to_string(dpi)},
                                60, &log))
            << "tools/wine-prefix --dpi " << dpi << ": " << log;
        char hex[16];
        snprintf(hex, sizeof hex, "0x%x", dpi);
        bool set = true;
        for (const char *key : FONT_SCALE_KEYS) {
            std::string value = LogPixels(key);
            EXPECT_EQ(hex, value) << key;
            set = set && value == hex;
        }
        return set;
    }

    // The LogPixels value of a key as reg prints it ("0x60"), or what reg said.
    std::string LogPixels(const std::string &key)
    {
        Launch query;
        query.program = "reg";
        query.args = {"query", key, "/v", "LogPixels"};
        query.stdoutPath = reports_ + "/logpixels.txt";
        if (RunWine(query) != 0)
            return "(no value)";
        std::string said = ReadFile(query.stdoutPath).value_or("");
        size_t at = said.find("REG_DWORD");
        if (at == std::string::npos)
            return said;
        at = said.find_first_not_of(" \t", at + 9);
        return said.substr(at, said.find_first_of(" \t\r\n", at) - at);
    }

    // The whole way at one font scale: the window, its first picture, the
    // pointer on Install, and the press that starts the English setup.
    void ShowsThePictureWindowAndInstalls(int dpi)
    {
        scaled_ = true;
        ASSERT_TRUE(SetDpi(dpi));
        ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, false));
        Rect outer = menu_.Outer();
        EXPECT_EQ(OUTER_WIDTH, outer.width) << "window width at " << dpi << " dpi";
        EXPECT_EQ(OUTER_HEIGHT, outer.height) << "window height at " << dpi << " dpi";
        EXPECT_EQ((ScreenWidth() - OUTER_WIDTH) / 2, outer.x) << "window left at " << dpi << " dpi";
        EXPECT_EQ((ScreenHeight() - OUTER_HEIGHT) / 2, outer.y) << "window top at " << dpi << " dpi";
        ExpectClientEnds();

        PointAtButton(INSTALL);
        Expect(false, INSTALL, "pointer on Install");
        ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
        ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Install"));
        double timeout = HasFailure() ? 1 : HANG_LIMIT;
        Report report;
        EXPECT_TRUE(WaitUntil(
            [&] { return (report = ParseReport(ReadFile(reports_ + "/setup.exe.txt").value_or(""))).Ended(); },
            timeout, 0.01))
            << "setup.exe did not report its end; the menu said: " << menu_.Output();
        EXPECT_EQ(1, report.starts) << report.text;
        EXPECT_EQ("D:\\English\\setup.exe", report.Field("module")) << report.text;
        EXPECT_EQ("D:\\English", report.Field("cwd")) << report.text;
    }

    // On a screen of that size, at 96 dpi and then at 120 and 144: at each
    // the window is the picture window, stands where the dialog manager put
    // it at 96 dpi, its top-left corner on the screen, shows its picture as
    // far as the screen does, and lights Install under the pointer.
    void StandsWhereItStandsAt96Dpi(int width, int height)
    {
        ASSERT_TRUE(UseScreen(width, height));
        scaled_ = true;
        Rect usual;
        for (int dpi : {96, 120, 144}) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi on " << width << "x" << height);
            ASSERT_TRUE(SetDpi(dpi));
            ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, false));
            Rect outer = menu_.Outer();
            printf("%s at %d dpi on %dx%d: %dx%d at %d,%d\n", CurrentProgram().name, dpi, width, height, outer.width,
                   outer.height, outer.x, outer.y);
            EXPECT_EQ(OUTER_WIDTH, outer.width);
            EXPECT_EQ(OUTER_HEIGHT, outer.height);
            EXPECT_GE(outer.x, 0) << "left of the screen";
            EXPECT_GE(outer.y, 0) << "above the screen";
            if (dpi == 96)
                usual = outer;
            EXPECT_EQ(usual.x, outer.x) << "not where the window stands at 96 dpi";
            EXPECT_EQ(usual.y, outer.y) << "not where the window stands at 96 dpi";
            ExpectClientEnds();
            PointAtButton(INSTALL);
            Expect(false, INSTALL, "pointer on Install");
            menu_.Kill();
        }
    }

    Launch launch_;
    Program menu_;
    std::string reports_;
    bool scaled_ = false;
};

TEST_P(FontScale, LargeFontsAt120DpiKeepThePictureWindow)
{
    ShowsThePictureWindowAndInstalls(120);
}

TEST_P(FontScale, OneAndAHalfTimesAt144DpiKeepsThePictureWindow)
{
    ShowsThePictureWindowAndInstalls(144);
}

// The screen of many PCs of the time, and Windows 95's own before a display
// driver is installed: the 96-dpi window does not fit it either, and the
// dialog manager keeps it at the top-left corner.
TEST_P(FontScale, On640x480TheWindowStandsWhereItStandsAt96Dpi)
{
    StandsWhereItStandsAt96Dpi(640, 480);
}

TEST_P(FontScale, On800x600TheWindowStandsWhereItStandsAt96Dpi)
{
    StandsWhereItStandsAt96Dpi(800, 600);
}

INSTANTIATE_FOR_BOTH_PROGRAMS(FontScale);

}  // namespace
