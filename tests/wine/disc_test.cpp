// The disc as it ships, end to end: the image tools/make-disc makes from the
// shipped 32-bit program and, as a publisher's content folder, the small
// sample setup, product and uninstaller of the same build, mounted
// read-only through FUSE as the CD-ROM drive D:. The menu is started from it
// as the shell does for autorun.inf's open= line, and a person installs,
// plays and uninstalls the sample product with the pointer, answering the
// sample programs' message boxes with the keyboard. The flow runs under
// Wine's own Windows version and again with Wine reporting Windows 98 and
// Windows NT 4.0: what the system reports changes, the calls Wine offers do
// not (that the program imports only calls those versions had is checked on
// the program file itself).
//
// The product is the sample product of res/product.txt, or the one of the
// description AUTORUN_WINE_PRODUCT names, whose image AUTORUN_DISC_IMAGE
// then names (made by tools/make-disc from a disc folder, with
// AUTORUN_WINE_EXE32 its program and AUTORUN_WINE_RES_DIR its pictures).
#include "menu_screen.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using namespace winetest;
namespace fs = std::filesystem;

std::string Field(const std::string &name)
{
    return ProductField(name);
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)std::toupper(c); });
    return text;
}

// The sample setup's and uninstaller's message boxes are titled after the
// product's key, and so is the sample product's.
std::string SampleTitle()
{
    return Field("key") + " sample disc";
}

// The installation folder under the prefix: C:\NAME is drive_c/NAME.
std::string InstallDirUnder(const std::string &prefix)
{
    std::string folder = Field("folder").substr(3);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return prefix + "/drive_c/" + folder;
}

// The language folders, as the program names them.
const char *const LANGUAGE_FOLDERS[] = {
#define LANGUAGE_FOLDER(index, name) name,
#include "../../src/launcher/languages.def"
#undef LANGUAGE_FOLDER
};

// The small sample programs as the build names them, and their names in each
// language folder: the setup, the product's program and its uninstaller.
std::vector<std::pair<std::string, std::string>> Samples()
{
    const std::string program = Field("program");
    return {{"sample-setup.exe", "setup.exe"}, {program + ".exe", Upper(program) + ".EXE"}, {"uninst.exe", "UNINST.EXE"}};
}


// The sample programs the 32-bit build makes for the disc.
std::string SampleDir()
{
    return ChildBuildDir() + "/tools/sample-disc";
}


// Why the disc cannot be made or mounted here; "" when it can.
std::string DiscToolsMissing()
{
    for (const char *tool : {"xorriso", "fuseiso", "fusermount", "sha256sum"}) {
        if (FindInPath(tool).empty())
            return std::string(tool) + " is not installed (tools/setup-debian installs it)";
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse cannot be opened, so the image cannot be mounted";
    return "";
}

std::string Sha256(const std::string &path)
{
    std::string output;
    if (RunCommand({FindInPath("sha256sum"), "--", path}, 60, &output) != 0)
        return "";
    return output.substr(0, output.find(' '));
}

// The program file mapped at the image base of a 32-bit process.
std::string ImageOf(pid_t pid)
{
    std::stringstream maps(ReadFile("/proc/" + std::to_string(pid) + "/maps").value_or(""));
    std::string line;
    while (std::getline(maps, line)) {
        if (line.rfind("00400000-", 0) == 0 && line.find('/') != std::string::npos)
            return line.substr(line.find('/'));
    }
    return "(none)";
}

// What a started program runs, with which command line, in which folder
// ("" leaves the folder unchecked).
void ExpectStarted(pid_t pid, const std::string &image, const std::string &commandLine, const std::string &unixDir,
                   const std::string &what)
{
    EXPECT_EQ(image, ImageOf(pid)) << "the program " << what << " started";
    EXPECT_EQ(commandLine, CommandLineOf(pid)) << "the command line " << what << " gave";
    if (!unixDir.empty()) {
        EXPECT_EQ(unixDir, UnixDirOf(pid)) << "the working folder " << what << " gave";
    }
}

// The type Windows programs are given for a drive (3 fixed, 5 CD-ROM), as
// wmic lists it.
std::string DriveType(char letter)
{
    Launch launch;
    launch.program = "wmic";
    launch.args = {"logicaldisk", "get", "DeviceID,DriveType"};
    Program wmic;
    if (!wmic.Start(launch) || wmic.WaitExit(60) != 0)
        return "(wmic failed: " + wmic.Output() + ")";
    // Its table comes in UTF-16, its loader's messages in ASCII.
    std::string output = wmic.Output();
    output.erase(std::remove(output.begin(), output.end(), '\0'), output.end());
    std::stringstream lines(output);
    std::string drive, type;
    while (lines >> drive) {
        if (drive == std::string(1, letter) + ":" && lines >> type)
            return type;
    }
    return "(not listed: " + output + ")";
}

// Gone, or a zombie waiting for a parent that is not the test.
bool Ended(pid_t pid)
{
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    size_t name = stat.rfind(')');
    return name == std::string::npos || stat.compare(name, 3, ") Z") == 0;
}

// A Windows version as the prefix's setting names it (tools/wine-prefix
// --version), and what a 32-bit program's "ver" then prints. Only the
// shipped 32-bit program runs the flow: no 64-bit Windows 98 or NT 4.0
// existed, so its 64-bit twin has nothing to show under them.
struct WindowsVersion {
    const char *name;      // the test name's suffix
    const char *setting;   // "default": Wine's own, which names no version
    const char *reported;  // the start of "ver"'s answer; "" for Wine's own
};

const WindowsVersion VERSIONS[] = {
    {"WineDefault", "default", ""},
    {"Windows98", "win98", "Microsoft Windows 4.10."},
    {"WindowsNT40", "nt40", "Microsoft Windows 4.0.1381"},
};

// The image named by AUTORUN_DISC_IMAGE, or else one from the program under
// test and the sample programs built beside it, as they are: made once for
// every version, "" when that failed (then *problem says why).
const std::string &DiscImage(std::string *problem)
{
    static std::string image, failure;
    static bool made = false;
    const char *given = getenv("AUTORUN_DISC_IMAGE");
    if (!made && given && *given) {
        made = true;
        image = given;
    } else if (!made) {
        made = true;
        const std::string build = MakeFolder("disc-build");
        const std::string content = MakeFolder("disc-content");
        bool copied = CopyFile(MenuExe(), build + "/autorun.exe") &&
                      CopyFile(ChildBuildDir() + "/inputs.sha256", build + "/inputs.sha256");
        for (const char *language : LANGUAGE_FOLDERS) {
            for (const auto &[sample, name] : Samples())
                copied = copied && CopyFile(SampleDir() + "/" + sample, content + "/" + language + "/" + name);
        }
        const std::string out = MakeFolder("disc-image");
        std::string log;
        if (!copied)
            failure = "cannot copy the programs and their inputs' record into " + build + " and " + content;
        else if (RunCommand({AUTORUN_SOURCE_DIR "/tools/make-disc", "--no-build", "--unsigned", "--build", build,
                             "--content", content, "--out", out},
                            300, &log) != 0)
            failure = "tools/make-disc failed: " + log;
        else
            image = out + "/" + Field("image");
    }
    *problem = failure;
    return image;
}

// What a 32-bit program's "ver" prints in the prefix now.
std::string ReportedVersion()
{
    Launch launch;
    launch.program = "C:\\windows\\syswow64\\cmd.exe";
    launch.args = {"/c", "ver"};
    Program cmd;
    if (!cmd.Start(launch) || cmd.WaitExit(60) != 0)
        return "(cmd failed: " + cmd.Output() + ")";
    std::string output = cmd.Output();
    output.erase(std::remove_if(output.begin(), output.end(), [](char c) { return c == '\r' || c == '\n'; }),
                 output.end());
    return output;
}

class FromTheDisc : public ::testing::TestWithParam<WindowsVersion>, protected MenuOnScreen {
private:
    ::testing::ScopedTrace program_{__FILE__, __LINE__, "program under test: " + MenuPrograms()[0].exe};
    ::testing::ScopedTrace version_{__FILE__, __LINE__, std::string("Windows version: ") + GetParam().setting};

protected:
    void SetUp() override
    {
        UseProgram(MenuPrograms()[0]);
        REQUIRE_WINE();
        std::string missing = DiscToolsMissing();
        if (!missing.empty())
            GTEST_SKIP() << "Wine disc test skipped: " << missing;
        ASSERT_FALSE(Field("key").empty() || Field("folder").size() < 4 || Field("program").empty())
            << "the product description gives no key, folder or program";
        const char *given = getenv("AUTORUN_DISC_IMAGE");
        for (const auto &[sample, name] : Samples()) {
            std::string path = SampleDir() + "/" + sample;
            ASSERT_TRUE((given && *given) || fs::exists(path))
                << path << " is missing: build it with `cmake --build --preset win32`";
        }
        if (GetParam().reported[0]) {
            versionSet_ = true;
            ASSERT_NO_FATAL_FAILURE(SetVersion(GetParam().setting));
            const std::string reported = ReportedVersion();
            ASSERT_EQ(0, reported.rfind(GetParam().reported, 0))
                << "Wine does not report " << GetParam().reported << " with the version " << GetParam().setting
                << "; it reports " << reported;
        }
        installDir_ = InstallDirUnder(PrefixDir());
        cleanUp_ = true;
        ASSERT_TRUE(DeleteUninstallEntry());
        std::error_code error;
        fs::remove_all(installDir_, error);
    }

    void TearDown() override
    {
        // Whatever the menus started and a failure left running.
        for (pid_t group : groups_) {
            if (kill(-group, 0) == 0)
                kill(-group, SIGKILL);
        }
        UnmapDrive('d');
        if (mounted_) {
            EXPECT_TRUE(Unmount());
        }
        if (fuseiso_ > 0) {
            kill(fuseiso_, SIGTERM);
            WaitCommand(fuseiso_, 10);
        }
        if (cleanUp_) {
            EXPECT_TRUE(DeleteUninstallEntry());
            std::error_code error;
            fs::remove_all(installDir_, error);
        }
        // The cases after this one run under Wine's own version again.
        if (versionSet_) {
            SetVersion("default");
            EXPECT_NE(0, ReportedVersion().rfind(GetParam().reported, 0)) << "the version stays " << GetParam().setting;
        }
    }

    static void SetVersion(const std::string &setting)
    {
        std::string log;
        ASSERT_EQ(0, RunCommand({AUTORUN_SOURCE_DIR "/tools/wine-prefix", PrefixDir(), "--version", setting}, 60, &log))
            << "tools/wine-prefix --version " << setting << ": " << log;
    }

    // The image's folder tree through FUSE, read-only.
    void Mount(const std::string &image)
    {
        mount_ = MakeFolder("disc-mount");
        std::string log;
        fuseiso_ = StartCommand({FindInPath("fuseiso"), "-n", image, mount_, "-f", "-o", "ro"}, &log);
        ASSERT_GT(fuseiso_, 0);
        mounted_ = true;
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(mount_ + "/autorun.inf"); }, HANG_LIMIT, 0.02))
            << "the image did not appear at " << mount_ << "; fuseiso said: " << ReadFile(log).value_or("");
    }

    // fusermount refuses while a file is still open on the disc.
    bool Unmount()
    {
        std::string log;
        bool done = WaitUntil([&] { return RunCommand({FindInPath("fusermount"), "-u", mount_}, 10, &log) == 0; }, 30, 0.2);
        EXPECT_TRUE(done) << "fusermount -u " << mount_ << " kept failing: " << log;
        if (done) {
            mounted_ = false;
            EXPECT_EQ(0, WaitCommand(fuseiso_, HANG_LIMIT)) << "fuseiso did not end after the unmount";
            fuseiso_ = -1;
        }
        return done;
    }

    // Starts the menu from D:\ as the shell does and waits for its picture.
    void StartFromTheDisc(bool installed, const std::string &when)
    {
        Launch launch;
        launch.program = "D:\\autorun.exe";
        launch.unixDir = mount_;
        StartMenu(menu_, launch, installed, when);
        // What it starts stays in its group, ended at the end even when the
        // menu itself has ended or shows no window.
        if (menu_.Pid() > 0)
            groups_.push_back(menu_.Pid());
    }

    // A message box that a program the last menu started shows, found by its
    // title; the menu's own window is left out.
    FoundWindow WaitForBox(const std::string &title, const std::string &what)
    {
        std::optional<FoundWindow> box;
        std::string seen;
        WaitUntil(
            [&] {
                seen.clear();
                for (const FoundWindow &window : WindowsOf(menu_.Pid())) {
                    std::string name = WindowTitle(window.window);
                    seen += " \"" + name + "\"";
                    if (name == title && window.pid != menu_.WindowPid())
                        box = window;
                }
                return box.has_value();
            },
            HasFailure() ? 2 : 60, 0.02);
        EXPECT_TRUE(box.has_value()) << what << ": no window \"" << title << "\"; windows seen:" << seen
                                     << "; the menu said: " << menu_.Output();
        return box.value_or(FoundWindow{0, {}, -1});
    }

    // A person answers it with Return (OK, or the default Yes); its process
    // then goes on or ends by itself.
    void Answer(const FoundWindow &box)
    {
        GiveActivation(box.window);
        PressKey("Return");
        ASSERT_TRUE(WaitUntil([&] { return WindowGone(box); }, HANG_LIMIT, 0.02))
            << "the message box \"" << WindowTitle(box.window) << "\" stays after Return";
    }

    bool WindowGone(const FoundWindow &box)
    {
        for (const FoundWindow &window : WindowsOf(menu_.Pid())) {
            if (window.window == box.window)
                return false;
        }
        return true;
    }

    bool Registered() { return RunWine({"reg", "query", UninstallKey, "/reg:32"}) == 0; }

    std::string installDir_, mount_;
    pid_t fuseiso_ = -1;
    bool mounted_ = false, cleanUp_ = false, versionSet_ = false;
    std::vector<pid_t> groups_;
    Program menu_;
};

TEST_P(FromTheDisc, InstallPlayAndUninstallTheSampleProduct)
{
    std::string problem;
    const std::string image = DiscImage(&problem);
    ASSERT_FALSE(image.empty()) << problem;
    const std::string out = fs::path(image).parent_path().string();
    const std::string sha = Sha256(image);
    ASSERT_FALSE(sha.empty()) << "no checksum of " << image;
    EXPECT_NE(std::string::npos, ReadFile(out + "/SHA256SUMS").value_or("").find(sha + "  " + Field("image")))
        << "SHA256SUMS does not hold the image's checksum " << sha;

    ASSERT_NO_FATAL_FAILURE(Mount(image));
    EXPECT_EQ(ReadFile(MenuExe()), ReadFile(mount_ + "/autorun.exe")) << "the disc's menu is not this build's";
    ASSERT_TRUE(MapDrive('d', mount_));
    EXPECT_EQ("5", DriveType('D')) << "D: is not a CD-ROM drive (type 5)";

    // Install: the setup of the user's language (English in the harness's
    // C locale), from the disc.
    ASSERT_NO_FATAL_FAILURE(StartFromTheDisc(false, "first start from the disc"));
    ASSERT_NO_FATAL_FAILURE(Press(INSTALL));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Install"));
    FoundWindow setup = WaitForBox(SampleTitle(), "the setup's closing message");
    ASSERT_GT(setup.pid, 0);
    ExpectStarted(setup.pid, mount_ + "/English/setup.exe", "setup.exe", mount_ + "/English", "Install");
    ASSERT_NO_FATAL_FAILURE(Answer(setup));
    ASSERT_TRUE(WaitUntil([&] { return Ended(setup.pid); }, HANG_LIMIT, 0.02)) << "the setup does not end";
    const std::string programFile = Upper(Field("program")) + ".EXE";
    for (const std::string &file : {programFile, std::string("UNINST.EXE"), std::string("INSTALL.LOG")})
        EXPECT_TRUE(fs::exists(installDir_ + "/" + file)) << "the setup did not install " << file;
    ASSERT_TRUE(Registered()) << "the setup wrote no uninstall entry";

    // Play: the installed product, in its folder.
    ASSERT_NO_FATAL_FAILURE(StartFromTheDisc(true, "start after the setup"));
    ASSERT_NO_FATAL_FAILURE(Press(PLAY));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Play"));
    FoundWindow product = WaitForBox(Field("key"), "the product");
    ASSERT_GT(product.pid, 0);
    ExpectStarted(product.pid, installDir_ + "/" + programFile, Field("program"), installDir_, "Play");
    ASSERT_NO_FATAL_FAILURE(Answer(product));
    ASSERT_TRUE(WaitUntil([&] { return Ended(product.pid); }, HANG_LIMIT, 0.02)) << "the product does not end";

    // Uninstall: the menu waits for the uninstaller, then shows the product gone.
    ASSERT_NO_FATAL_FAILURE(StartFromTheDisc(true, "start after Play"));
    ASSERT_NO_FATAL_FAILURE(Press(UNINSTALL));
    FoundWindow question = WaitForBox(SampleTitle(), "the uninstaller's question");
    ASSERT_GT(question.pid, 0);
    const std::string folder = Field("folder");
    ExpectStarted(question.pid, installDir_ + "/UNINST.EXE",
                  folder + "\\UNINST.EXE -a" + folder + "\\INSTALL.LOG -b" + Upper(Field("program")), "", "Uninstall");
    ASSERT_NO_FATAL_FAILURE(Answer(question));
    FoundWindow done = WaitForBox(SampleTitle(), "the uninstaller's closing message");
    EXPECT_TRUE(menu_.Running()) << "the menu did not wait for the uninstaller";
    EXPECT_FALSE(Registered()) << "the uninstaller left the entry";
    ASSERT_NO_FATAL_FAILURE(Answer(done));
    ASSERT_TRUE(WaitUntil([&] { return Ended(done.pid); }, HANG_LIMIT, 0.02)) << "the uninstaller does not end";
    EXPECT_FALSE(fs::exists(installDir_ + "/INSTALL.LOG")) << "the uninstaller did not get its log";
    EXPECT_FALSE(fs::exists(installDir_ + "/" + programFile)) << "the uninstaller could not remove the product";
    PointAtButton(PLAY);
    Expect(false, NONE, "after the uninstaller ended, pointer on the unavailable Play");
    ASSERT_NO_FATAL_FAILURE(Press(EXIT));
    ASSERT_NO_FATAL_FAILURE(ExpectEnds(menu_, "Exit"));

    // Nothing was written to the disc, and nothing can be.
    for (const auto &[path, flags] : {std::pair{mount_ + "/written.txt", O_WRONLY | O_CREAT},
                                      std::pair{mount_ + "/autorun.exe", O_WRONLY}}) {
        int fd = open(path.c_str(), flags, 0644);
        EXPECT_LT(fd, 0) << "the mounted disc takes a write to " << path;
        if (fd >= 0)
            close(fd);
    }
    UnmapDrive('d');
    ASSERT_TRUE(Unmount());
    EXPECT_EQ(sha, Sha256(image)) << "the image changed";
}

INSTANTIATE_TEST_SUITE_P(Disc, FromTheDisc, ::testing::ValuesIn(VERSIONS),
                         [](const ::testing::TestParamInfo<WindowsVersion> &info) { return info.param.name; });

}  // namespace
