// Play, Install and Uninstall under Wine, with real child programs: copies of
// the probe stand in for setup.exe, the product and its uninstaller, and each
// writes down how it was started (module, command line, current directory,
// the "=D:" variable, its standard handles). The menu is driven as a person
// would: pointer onto a button, wait for it to light, press.
#include "menu_screen.h"
#include "probe_report.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using namespace winetest;
namespace fs = std::filesystem;

// The probes of the menu's own width, GUI and console subsystem, built by
// the same preset as the menu.
std::string ProbeGui()
{
    return ChildBuildDir() + "/tests/wine/helpers/probe-gui.exe";
}

std::string ProbeConsole()
{
    return ChildBuildDir() + "/tests/wine/helpers/probe-console.exe";
}

std::string OwnBits()
{
    return std::to_string(CurrentProgram().bits);
}

// The pieces keep their trailing spaces, and the join adds one more.
const char *const UNINSTALL_LINE = "C:\\WIN\\REMOVE.EXE  -aC:\\GAMES\\DEMO\\REMOVE.LOG  -bC:\\GAMES\\DEMO\\EXTRA.DLL";

const char *const LANGUAGE_FOLDERS[] = {"Brazilian Portuguese", "Dutch", "English", "French", "German",
                                        "Italian", "Japanese", "LA Spanish", "Spanish", "Swedish"};

std::string Safe(std::string name)
{
    for (char &c : name) {
        if (!isalnum((unsigned char)c))
            c = '-';
    }
    return name;
}

std::string ReadOr(const std::string &path, const std::string &fallback)
{
    return ReadFile(path).value_or(fallback);
}

// Field by field, what a started probe must have seen; "=X:" keys name the
// per-drive variable of drive X.
using Expected = std::vector<std::pair<std::string, std::string>>;

void ExpectReport(const Report &report, const Expected &expected)
{
    std::string wrong;
    if (report.starts != 1)
        wrong += "started " + std::to_string(report.starts) + " times\n";
    for (const auto &[key, value] : expected) {
        std::string seen = key.size() == 3 && key[0] == '=' && key[2] == ':' ? report.DriveVariable(key[1])
                                                                             : report.Field(key);
        if (seen != value)
            wrong += key + ": \"" + seen + "\" instead of \"" + value + "\"\n";
    }
    EXPECT_EQ("", wrong) << "the report:\n" << report.text;
}

std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

class Launching : public ProgramCase, protected MenuOnScreen {
protected:
    void SetUp() override
    {
        ProgramCase::SetUp();
        if (IsSkipped())
            return;
        for (const std::string &probe : {ProbeGui(), ProbeConsole()}) {
            ASSERT_TRUE(fs::exists(probe)) << probe << " is missing: build it with `cmake --build --preset "
                                           << CurrentProgram().name << "`";
        }
    }

    void TearDown() override
    {
        if (menu_.Running()) {
            menu_.Kill();
            ADD_FAILURE() << "the menu was still running at the end; it said: " << menu_.Output();
        }
        if (registered_) {
            EXPECT_TRUE(DeleteUninstallEntry());
        }
        if (productFiles_) {
            std::error_code error;
            fs::remove_all(PrefixDir() + "/drive_c/GAMES", error);
            fs::remove_all(PrefixDir() + "/drive_c/WIN", error);
        }
    }

    // A fresh folder for the probes' reports, handed to them through the
    // menu's environment.
    void NewReports(const std::string &name)
    {
        reports_ = MakeFolder("reports-" + Safe(name));
        SetEnv("PROBE_REPORTS", WindowsPath(reports_));
    }

    void SetEnv(const std::string &name, const std::string &value)
    {
        for (auto &entry : launch_.env) {
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        }
        launch_.env.emplace_back(name, value);
    }

    std::string ReportPath(const std::string &program) const { return reports_ + "/" + program + ".txt"; }

    // The report of a probe once it has ended.
    Report WaitForReport(const std::string &program)
    {
        double timeoutSeconds = HasFailure() ? 1 : HANG_LIMIT;
        Report report;
        bool ended = WaitUntil(
            [&] {
                report = ParseReport(ReadOr(ReportPath(program), ""));
                return report.Ended();
            },
            timeoutSeconds, 0.01);
        EXPECT_TRUE(ended) << program << " did not report its end; report so far:\n"
                           << report.text << "\nthe menu said: " << menu_.Output();
        return report;
    }

    // The product installed in C:\GAMES\DEMO with its uninstaller in C:\WIN,
    // and its entry in the registry, where the sample uninstall command
    // (COMMAND) has them.
    // The product is the probe of the menu's width unless another is given.
    void InstallProduct(const std::string &product = "")
    {
        std::string drive = PrefixDir() + "/drive_c";
        productFiles_ = true;
        ASSERT_TRUE(CopyFile(product.empty() ? ProbeGui() : product, drive + "/GAMES/DEMO/tervalon.com"));
        ASSERT_TRUE(CopyFile(ProbeGui(), drive + "/GAMES/DEMO/tervalon.exe"));
        ASSERT_TRUE(CopyFile(ProbeGui(), drive + "/WIN/REMOVE.EXE"));
        registered_ = true;
        ASSERT_TRUE(SetUninstallString(COMMAND));
    }

    void RemoveProductEntry()
    {
        ASSERT_TRUE(DeleteUninstallEntry());
    }

    Launch launch_;
    Program menu_;
    std::string reports_;
    bool registered_ = false;
    bool productFiles_ = false;
};

TEST_P(Launching, InstallStartsTheSetupOfTheUserLanguage)
{
    // Every folder has its setup, so only the module tells which one started.
    std::vector<DiscFile> files;
    for (const char *folder : LANGUAGE_FOLDERS)
        files.push_back({ProbeGui(), std::string(folder) + "/setup.exe"});
    const std::string disc = MakeDisc("launch-languages", files);
    ASSERT_TRUE(MapDrive('d', disc));
    RemoveProductEntry();
    launch_.unixDir = disc;
    // The setup's own exit code must not become the menu's.
    SetEnv("PROBE_EXIT", "7");

    const struct {
        const char *locale;
        const char *folder;
    } cases[] = {
        {"de_DE.UTF-8", "German"},
        {"es_ES.UTF-8", "Spanish"},
        {"es_MX.UTF-8", "LA Spanish"},
        {"pt_BR.UTF-8", "Brazilian Portuguese"},
        {"pt_PT.UTF-8", "Brazilian Portuguese"},
        {"ja_JP.UTF-8", "English"},
        {"en_US.UTF-8", "English"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        std::string locales = BuildLocale(c.locale);
        ASSERT_FALSE(locales.empty());
        SetEnv("LC_ALL", c.locale);
        SetEnv("LOCPATH", locales);
        NewReports(std::string("language-") + c.locale);
        ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, false));
        ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
        ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Install"));
        std::string folder = std::string("D:\\") + c.folder;
        ExpectReport(WaitForReport("setup.exe"), {{"bits", OwnBits()},
                                                  {"module", folder + "\\setup.exe"},
                                                  {"cmdline", "setup.exe"},
                                                  {"cwd", folder},
                                                  {"=D:", folder},
                                                  {"argc", "1"},
                                                  {"argv0", "setup.exe"},
                                                  {"stdout", "ok"},
                                                  {"exit", "7"}});
        // The setup wrote through the standard output it inherited.
        EXPECT_NE(std::string::npos, menu_.Output().find("stdout of setup.exe")) << menu_.Output();
    }
}

TEST_P(Launching, InstallUsesTheFolderBesideTheMenuWhereverItIsStarted)
{
    const struct {
        const char *name;
        std::string menuFolder;   // on D:, "" for the root
        std::vector<DiscFile> files;
        bool startInDrive;   // else in a folder of Z:
        const char *folder;
    } cases[] = {
        // Started from elsewhere: the folder comes from the menu's own path.
        {"root of D:", "", {{ProbeGui(), "English/setup.exe"}}, false, "D:\\English"},
        // A setup in the drive's own English folder must not be taken.
        {"sub-folder of D:",
         "Menu",
         {{ProbeGui(), "English/setup.exe"}, {ProbeGui(), "Menu/English/setup.exe"}},
         true,
         "D:\\Menu\\English"},
    };
    RemoveProductEntry();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drive = MakeFolder("launch-" + Safe(c.name));
        std::string menuPath = c.menuFolder.empty() ? "autorun.exe" : c.menuFolder + "/autorun.exe";
        ASSERT_TRUE(CopyFile(MenuExe(), drive + "/" + menuPath));
        for (const DiscFile &file : c.files) {
            ASSERT_TRUE(CopyFile(file.from, drive + "/" + file.to));
        }
        ASSERT_TRUE(MapDrive('d', drive));
        launch_.program = "D:\\" + (c.menuFolder.empty() ? "" : c.menuFolder + "\\") + "autorun.exe";
        launch_.unixDir = c.startInDrive ? drive : RunDir();
        NewReports(c.name);
        ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, false));
        ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
        ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Install"));
        std::string folder = c.folder;
        ExpectReport(WaitForReport("setup.exe"), {{"module", folder + "\\setup.exe"},
                                                  {"cmdline", "setup.exe"},
                                                  {"cwd", folder},
                                                  {"=D:", folder}});
    }
}

TEST_P(Launching, InstallFindsSetupAlongPathWhenTheLanguageFolderIsMissing)
{
    // No English folder; the German one must not stand in for it.
    const std::string disc = MakeDisc("launch-path", {{ProbeGui(), "bin/setup.exe"}, {ProbeGui(), "German/setup.exe"}});
    ASSERT_TRUE(MapDrive('d', disc));
    RemoveProductEntry();
    launch_.unixDir = disc;
    SetEnv("LC_ALL", "en_US.UTF-8");
    SetEnv("LOCPATH", BuildLocale("en_US.UTF-8"));
    SetEnv("WINEPATH", "D:\\bin");
    NewReports("path");
    ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, false));
    ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Install"));
    // The change into the missing folder failed: it starts where the menu was started.
    ExpectReport(WaitForReport("setup.exe"),
                 {{"module", "D:\\bin\\setup.exe"}, {"cmdline", "setup.exe"}, {"cwd", "D:\\"}, {"argc", "1"}});
}

TEST_P(Launching, InstallWithoutAnySetupKeepsTheMenuAndRepaintsIt)
{
    // The menu in D:\Menu, started from D:\, with no language folder at all.
    const std::string drive = MakeFolder("launch-nosetup");
    ASSERT_TRUE(CopyFile(MenuExe(), drive + "/Menu/autorun.exe"));
    ASSERT_TRUE(MapDrive('d', drive));
    InstallProduct();
    launch_.program = "D:\\Menu\\autorun.exe";
    launch_.unixDir = drive;
    NewReports("nosetup");
    ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, true));

    // An inactive menu would be repainted by the activation a press brings.
    ASSERT_TRUE(WaitUntil([&] { return FocusWindow() == menu_.Window(); }, HANG_LIMIT))
        << "the menu does not hold the focus; it is on " << FocusWindow();

    // Mark the title behind Wine's back: only a repaint of the whole picture
    // brings it back, as hit tests redraw the buttons alone. A press on the
    // background, which starts nothing, must leave the mark.
    const Rect patch = {FRAME + 180, FRAME + 140, 280, 120};
    const uint32_t mark = 0xFF00FF;
    const Rect patchOnScreen = {outer_.x + patch.x, outer_.y + patch.y, patch.width, patch.height};
    // Wine may still deliver a late activation with the first press, so the
    // press is repeated until one leaves the mark.
    std::string control;
    for (int attempt = 0; attempt < 3; attempt++) {
        FillOnWindow(menu_.Window(), patch, mark);
        PointAt(320, 300);
        Click(1);
        PointAtButton(EXIT);
        ASSERT_EQ("", WaitForPicture(ButtonOnScreen(EXIT), Picture("exit_hot.bmp"), Picture("exit.bmp"), HANG_LIMIT));
        control = DescribeDifference(Grab(patchOnScreen), Image(patch.width, patch.height, mark));
        if (control.empty())
            break;
    }
    ASSERT_EQ("", control) << "every press on the background repainted the menu";

    ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
    Image background = Picture("background.bmp").Crop({patch.x - FRAME, patch.y - FRAME, patch.width, patch.height});
    EXPECT_EQ("", WaitForScreen(patchOnScreen, background, {}, HANG_LIMIT)) << "no repaint after the failed Install";
    PointAtButton(EXIT);
    Expect(true, EXIT, "pointer on Exit after the failed Install");
    ASSERT_TRUE(menu_.Running()) << "the menu ended although nothing was started";

    // The failed Install changed back to the menu's folder, where the
    // uninstaller now starts.
    ASSERT_NO_FATAL_FAILURE(Press(UNINSTALL));
    ExpectReport(WaitForReport("REMOVE.EXE"), {{"cmdline", UNINSTALL_LINE}, {"cwd", "D:\\Menu"}});
    EXPECT_FALSE(fs::exists(ReportPath("setup.exe")));
    PointAtButton(EXIT);
    Expect(true, EXIT, "pointer on Exit after Uninstall");
    Click(1);
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Exit"));
}

TEST_P(Launching, PlayStartsTervalonComInTheInstallationFolder)
{
    const std::string disc = MakeDisc("launch-play");
    ASSERT_TRUE(MapDrive('d', disc));
    InstallProduct();
    launch_.unixDir = disc;
    NewReports("play");
    ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, true));
    ASSERT_NO_FATAL_FAILURE(Press(PLAY));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Play"));
    ExpectReport(WaitForReport("tervalon.com"), {{"bits", OwnBits()},
                                                 {"module", "C:\\GAMES\\DEMO\\tervalon.com"},
                                                 {"cmdline", "tervalon"},
                                                 {"cwd", "C:\\GAMES\\DEMO"},
                                                 {"=C:", "C:\\GAMES\\DEMO"},
                                                 {"argc", "1"},
                                                 {"argv0", "tervalon"},
                                                 {"stdout", "ok"}});
    EXPECT_FALSE(fs::exists(ReportPath("tervalon.exe"))) << "tervalon.exe was started too";
}

TEST_P(Launching, PlayStartsAProductOfTheOtherWidth)
{
    // The 32-bit menu starts a 64-bit product, and the 64-bit menu a 32-bit one.
    if (!ThirtyTwoBitSkipReason().empty())
        GTEST_SKIP() << "Wine test skipped: " << ThirtyTwoBitSkipReason();
    const std::string disc = MakeDisc("launch-play-other");
    ASSERT_TRUE(MapDrive('d', disc));
    InstallProduct(OtherProgram().buildDir + "/tests/wine/helpers/probe-gui.exe");
    launch_.unixDir = disc;
    NewReports("play-other");
    ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, true));
    ASSERT_NO_FATAL_FAILURE(Press(PLAY));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Play"));
    ExpectReport(WaitForReport("tervalon.com"), {{"bits", std::to_string(OtherProgram().bits)},
                                                 {"module", "C:\\GAMES\\DEMO\\tervalon.com"},
                                                 {"cmdline", "tervalon"},
                                                 {"cwd", "C:\\GAMES\\DEMO"}});
}

TEST_P(Launching, UninstallRunsTheCommandAndWaitsForItsEnd)
{
    const std::string disc = MakeDisc("launch-uninstall");
    ASSERT_TRUE(MapDrive('d', disc));
    InstallProduct();
    launch_.unixDir = disc;
    NewReports("uninstall");
    SetEnv("PROBE_DELETE_ENTRY", "1");
    SetEnv("PROBE_SLEEP_MS", "3000");
    SetEnv("PROBE_EXIT", "3");
    ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, true));
    ASSERT_NO_FATAL_FAILURE(Press(UNINSTALL));

    // The uninstaller has removed the entry and now lingers. The menu must
    // neither light Exit under the pointer nor show the new state until it
    // has ended. Each screen is taken before the report is read, so a change
    // seen while the report is still open happened during the wait.
    ASSERT_TRUE(WaitUntil([&] { return ParseReport(ReadOr(ReportPath("REMOVE.EXE"), "")).Field("sleep") == "3000"; },
                          HANG_LIMIT, 0.01))
        << "the uninstaller did not start; the menu said: " << menu_.Output();
    const Image waiting = MenuPicture(true, UNINSTALL);
    PointAtButton(EXIT);
    int looks = 0;
    bool ended = WaitUntil(
        [&] {
            Image shot = Grab(Client());
            if (ParseReport(ReadOr(ReportPath("REMOVE.EXE"), "")).Ended())
                return true;
            looks++;
            EXPECT_EQ("", DescribeDifference(shot, waiting)) << "the menu reacted while the uninstaller ran";
            return shot.pixels != waiting.pixels;
        },
        HANG_LIMIT, 0.02);
    ASSERT_TRUE(ended) << "the uninstaller did not end";
    EXPECT_GE(looks, 3) << "too few looks at the screen while the uninstaller ran";

    Report report = WaitForReport("REMOVE.EXE");
    ExpectReport(report, {{"bits", OwnBits()},
                          {"module", "C:\\WIN\\REMOVE.EXE"},
                          {"cmdline", UNINSTALL_LINE},
                          {"cwd", "D:\\"},
                          {"argc", "3"},
                          {"argv0", "C:\\WIN\\REMOVE.EXE"},
                          {"argv1", "-aC:\\GAMES\\DEMO\\REMOVE.LOG"},
                          {"argv2", "-bC:\\GAMES\\DEMO\\EXTRA.DLL"},
                          {"stdout", "ok"},
                          {"deleted", "0"},
                          {"exit", "3"}});
    registered_ = report.Field("deleted") != "0";

    // Then the repaint reads the registry afresh: Play and Uninstall are
    // unavailable, and a press on Play starts nothing.
    PointAtButton(EXIT, 5);
    Expect(false, EXIT, "after the uninstaller ended");
    PointAtButton(PLAY);
    Expect(false, NONE, "pointer on the unavailable Play");
    Click(1);
    // Input is handled in order: once Install lights up, the press is past.
    PointAtButton(INSTALL);
    Expect(false, INSTALL, "pointer on Install after the press on Play");
    EXPECT_TRUE(menu_.Running()) << "the press on Play ended the menu";
    EXPECT_FALSE(fs::exists(ReportPath("tervalon.com")) || fs::exists(ReportPath("tervalon.exe")))
        << "the press on the unavailable Play started the product";
    // The pieces of the removed entry are still held; a press on the
    // unavailable Uninstall must not run them again.
    PointAtButton(UNINSTALL);
    Expect(false, NONE, "pointer on the unavailable Uninstall");
    Click(1);
    PointAtButton(INSTALL);
    Expect(false, INSTALL, "pointer on Install after the press on Uninstall");
    std::string removals = ReadOr(ReportPath("REMOVE.EXE"), "");
    size_t starts = 0;
    for (size_t at = removals.find("begin"); at != std::string::npos; at = removals.find("begin", at + 1))
        starts++;
    EXPECT_EQ(starts, 1u) << "the press on the unavailable Uninstall ran the uninstaller again";
    PointAtButton(EXIT);
    Expect(false, EXIT, "pointer on Exit");
    Click(1);
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Exit"));
}

TEST_P(Launching, UninstallAfterAShorterValueStartsNoSplicedCommand)
{
    // The value is replaced, while the menu runs, by four bytes without a
    // zero. Spliced onto the rest of the old command they would name
    // D:\AAAA\UNINST.EXE; read as they are, they name the program AAAA.
    const struct {
        const char *type;
        const char *data;
    } cases[] = {{"REG_DWORD", "0x41414141"}, {"REG_BINARY", "41414141"}};
    const std::string disc =
        MakeDisc("launch-spliced", {{ProbeGui(), "AAAA/UNINST.EXE"}, {ProbeGui(), "AAAA.exe"}});
    ASSERT_TRUE(MapDrive('d', disc));
    launch_.unixDir = disc;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        NewReports(std::string("spliced-") + c.type);
        registered_ = true;
        ASSERT_TRUE(SetUninstallString("C:\\T\\UNINST.EXE -aC:\\T\\X.LOG -bY"));
        ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, true));
        ASSERT_TRUE(RegAddValue(UninstallKey, "UninstallString", c.type, c.data, RegistryView::Bits32));
        // Exit lit, then the activation taken away: the repaint that reads
        // the new value draws it at rest.
        PointAtButton(EXIT);
        Expect(true, EXIT, "pointer on Exit");
        TakeActivation();
        Expect(true, NONE, "activation taken away");
        GiveActivation(menu_.Window());
        ASSERT_NO_FATAL_FAILURE(Press(UNINSTALL));
        ExpectReport(WaitForReport("AAAA.exe"), {{"module", "D:\\AAAA.exe"}, {"cmdline", "AAAA  "}, {"cwd", "D:\\"}});
        EXPECT_FALSE(fs::exists(ReportPath("UNINST.EXE"))) << "the spliced command D:\\AAAA\\UNINST.EXE was started";
        PointAtButton(EXIT, 5);
        Expect(true, EXIT, "pointer on Exit after Uninstall");
        Click(1);
        ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Exit"));
    }
}

TEST_P(Launching, StandardHandlesReachTheSetupThroughTheMenu)
{
    // The menu's standard input, output and error are three files, handed to
    // wine64 below Wine. A console setup gets a console window of its own
    // (as on Windows), so its C runtime writes to the menu's files and reads
    // the menu's input only through the handle table that the menu passes in
    // the startup record. Started through cmd instead, the console setup got
    // the files even from a menu that passed no table; hence wine64 is
    // started here directly.
    const std::string input = "typed for the setup";
    const struct {
        const char *name;
        std::string probe;
        bool readsInput;
    } cases[] = {{"console setup", ProbeConsole(), true}, {"GUI setup", ProbeGui(), false}};
    RemoveProductEntry();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disc = MakeDisc("launch-" + Safe(c.name), {{c.probe, "English/setup.exe"}});
        ASSERT_TRUE(MapDrive('d', disc));
        NewReports(c.name);
        launch_.unixDir = disc;
        const std::string in = reports_ + "/menu-in.txt";
        ASSERT_TRUE(WriteFile(in, input + "\r\n"));
        launch_.stdinPath = in;
        launch_.stdoutPath = reports_ + "/menu-out.txt";
        launch_.stderrPath = reports_ + "/menu-err.txt";
        ASSERT_NO_FATAL_FAILURE(StartMenu(menu_, launch_, false));
        ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
        ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Install"));
        Report report = WaitForReport("setup.exe");
        Expected expected = {{"bits", OwnBits()}, {"cmdline", "setup.exe"}, {"cwd", "D:\\English"}, {"stdout", "ok"}};
        if (c.readsInput)
            expected.push_back({"stdin", input});
        ExpectReport(report, expected);
        EXPECT_EQ("stdout of setup.exe\n", WithoutCarriageReturns(ReadOr(launch_.stdoutPath, "(no file)")))
            << "the menu's standard output";
        EXPECT_EQ("stderr of setup.exe\n", WithoutCarriageReturns(ReadOr(launch_.stderrPath, "(no file)")))
            << "the menu's standard error";
    }
}

INSTANTIATE_FOR_BOTH_PROGRAMS(Launching);

}  // namespace
