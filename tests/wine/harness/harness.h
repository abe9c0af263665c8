// End-to-end harness: runs the real autorun.exe, the shipped 32-bit program
// and its 64-bit twin, under Wine on a private Xvfb display, drives it with
// XTest and reads the screen back. Each file of this folder does one job of
// it; internal.h holds what they share.
//
// One session per test program (main.cpp registers it): the display, the
// prefix and a persistent wineserver are made before the first case and
// shut down after the last; everything lives in one scratch folder that is
// removed at the end (kept when AUTORUN_WINE_KEEP is set). Every case runs
// once per program (ProgramCase below) and begins with REQUIRE_WINE(), which
// skips with the reason when Wine or Xvfb is missing, or when this machine
// cannot run the 32-bit program.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace winetest {

// How long a wait for something the menu must do may last: only a hang
// reaches it, even on a machine whose cores are busy with other work. Once
// a case has failed, its later waits are cut short instead.
constexpr double HANG_LIMIT = 30;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Pictures (images.cpp). 0xRRGGBB pixels, rows top-down.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    uint32_t &At(int x, int y) { return pixels[size_t(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
    Image Crop(Rect r) const;               // r must lie inside
    void Paste(const Image &from, int x, int y);  // clipped to this image
};

// Windows bitmap files: BI_RGB with 1, 4, 8, 24 or 32 bits per pixel, either
// row order. An unreadable file gives an empty image and a test failure.
Image LoadBmp(const std::string &path);
// A picture of the program's res/ folder, e.g. LoadResBmp("play_hot.bmp").
Image LoadResBmp(const std::string &name);
void SavePpm(const Image &image, const std::string &path);

// Named parts of a picture, used to say where two pictures differ. A pixel
// belongs to the first zone that contains it; pixels in none are "rest".
struct Zone {
    std::string name;
    Rect rect;
};
// "" when equal; otherwise, per zone, how many pixels differ and the first.
std::string DescribeDifference(const Image &actual, const Image &expected, const std::vector<Zone> &zones = {});

// The session and the builds under test (session.cpp, menu_programs.cpp).

// The two builds of the menu. Each case runs against both, the shipped
// 32-bit program first; its children (probes, sample programs) come from
// the same build folder, so a 32-bit menu starts 32-bit children.
struct MenuProgram {
    const char *name;       // "win32", "win64": the test name's suffix
    int bits;
    std::string exe;        // build/<name>/autorun.exe, or $AUTORUN_WINE_EXE32 / $AUTORUN_WINE_EXE64
    std::string buildDir;   // build/<name>, where its helper programs are built too
};
const std::vector<MenuProgram> &MenuPrograms();
// How GoogleTest names the parameter in its messages.
void PrintTo(const MenuProgram &program, std::ostream *out);
// The program of the running case, and the other width's build.
const MenuProgram &CurrentProgram();
const MenuProgram &OtherProgram();
void UseProgram(const MenuProgram &program);
const std::string &MenuExe();     // CurrentProgram().exe
const std::string &ChildBuildDir();   // CurrentProgram().buildDir

// Why the current program's cases are skipped; "" when they run. A case
// that starts a 32-bit child from the 64-bit menu also needs the second.
std::string SkipReason();
// True when Wine or Xvfb is missing here and the whole suite was skipped.
bool SuiteSkipped();
const std::string &ThirtyTwoBitSkipReason();
#define REQUIRE_WINE()                                                        \
    do {                                                                      \
        std::string skipReason_ = ::winetest::SkipReason();                   \
        if (!skipReason_.empty())                                             \
            GTEST_SKIP() << "Wine test skipped: " << skipReason_;             \
    } while (0)

// A case that runs once per program: SetUp selects the program and skips
// when it cannot run; every failure names the program it ran.
class ProgramCase : public ::testing::TestWithParam<MenuProgram> {
protected:
    ProgramCase() { UseProgram(GetParam()); }
    void SetUp() override { REQUIRE_WINE(); }

private:
    ::testing::ScopedTrace program_{__FILE__, __LINE__, "program under test: " + GetParam().exe};
};
std::string ProgramCaseName(const ::testing::TestParamInfo<MenuProgram> &info);
#define INSTANTIATE_FOR_BOTH_PROGRAMS(fixture)                                                             \
    INSTANTIATE_TEST_SUITE_P(Menu, fixture, ::testing::ValuesIn(::winetest::MenuPrograms()), \
                             ::winetest::ProgramCaseName)

const std::string &RunDir();        // the scratch folder of this run
const std::string &PrefixDir();     // WINEPREFIX
const std::string &ResDir();        // the program's res/

// The Xvfb screen, a setting of the session: 1024x768 unless a case asks for
// another. Wine draws no taskbar there, so the work area is the whole screen.
constexpr int DEFAULT_SCREEN_WIDTH = 1024, DEFAULT_SCREEN_HEIGHT = 768;
int ScreenWidth();
int ScreenHeight();
// Gives the session a screen of that size, for the running case and those
// after it until another call: Wine takes the screen's size when its desktop
// starts, so a change ends the wineserver with every Wine program, and starts
// Xvfb afresh at the new size and a new persistent wineserver (a few seconds,
// the next program's start included). A suite that changes it puts the
// default back when it ends. False, with a failure, when it cannot.
bool UseScreen(int width, int height);

// Made by main.cpp; sets everything up once and tears it down at the end.
class Session : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// Files, discs and drives (files.cpp).

// A new empty folder under the run folder (its Unix path).
std::string MakeFolder(const std::string &name);
bool CopyFile(const std::string &from, const std::string &to);
bool WriteFile(const std::string &path, const std::string &content);
std::optional<std::string> ReadFile(const std::string &path);

struct DiscFile {
    std::string from;    // Unix path of the source
    std::string to;      // path inside the disc folder, '/' separated
};
// A disc folder holding autorun.exe and the extra files; its Unix path.
std::string MakeDisc(const std::string &name, const std::vector<DiscFile> &extra = {});
// Points a drive letter of the prefix at a Unix folder (dosdevices link).
// D: is a CD-ROM drive, as a disc is.
bool MapDrive(char letter, const std::string &unixDir);
void UnmapDrive(char letter);
// A locale built with localedef into the run folder, once per run; returns
// the folder to give as LOCPATH ("" on failure). Name as "ja_JP.UTF-8".
std::string BuildLocale(const std::string &name);

// Programs and their windows (processes.cpp, programs.cpp, windows.cpp).

// Resident memory of a process now (VmRSS) and at its peak (VmHWM), in kB;
// -1 when it is gone.
long ResidentKb(pid_t pid);
long PeakResidentKb(pid_t pid);
// What Wine shows of a Windows process: its command line as /proc gives it
// (the Windows one, its arguments joined by spaces), its Unix working folder,
// and its process group (-1 when it is gone).
std::string CommandLineOf(pid_t pid);
std::string UnixDirOf(pid_t pid);
pid_t GroupOf(pid_t pid);
// The full path of a Unix tool found along $PATH; "" when there is none.
std::string FindInPath(const std::string &name);

// Every wine64 call gets WINEPREFIX, WINEDEBUG=-all, the run's TMPDIR and
// DISPLAY, and LC_ALL=C.UTF-8 with the caller's LANG and LC_* removed;
// env and unsetEnv change that per launch.
struct Launch {
    std::string program = "D:\\autorun.exe";  // as given to wine64: Windows or Unix path, or a builtin
    std::vector<std::string> args;
    std::string unixDir;                       // working directory; "" keeps the run folder
    std::vector<std::pair<std::string, std::string>> env;  // set or override (LC_ALL, LOCPATH, WINEPATH...)
    std::vector<std::string> unsetEnv;
    // Unix files for standard input, output and error; "" gives /dev/null
    // for input and the program's log (Output()) for the other two.
    std::string stdinPath, stdoutPath, stderrPath;
};

// One wine64 process started by the test. The destructor ends it (by its
// pid) if it is still running.
class Program {
public:
    Program() = default;
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    ~Program();

    // Parks the pointer at (0,0), then starts wine64 with the launch, as the
    // leader of a process group of its own.
    bool Start(const Launch &launch);
    pid_t Pid() const { return pid_; }
    // The visible top-level X window of this program; false on timeout.
    bool WaitForWindow(double timeoutSeconds = HANG_LIMIT);
    unsigned long Window() const { return window_; }
    // The process that owns the window: the started one for a 64-bit
    // program, a process of its own for a 32-bit one.
    pid_t WindowPid() const { return windowPid_; }
    Rect Outer() const { return outer_; }   // screen rectangle of that window
    bool Running();
    // The exit code, or nothing when it is still running at the timeout.
    std::optional<int> WaitExit(double timeoutSeconds);
    void Kill();
    std::string Output() const;   // what it wrote to the log: stdout and stderr unless given files
    const std::string &LogPath() const { return log_; }   // where that is written

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    unsigned long window_ = 0;
    pid_t windowPid_ = -1;
    Rect outer_;
    std::string log_;
};

// A Unix program (make-disc, fuseiso, fusermount...) with the environment of
// the wine64 calls, run in the run folder to its end: its exit code, -1 on
// timeout (then it is killed) or failure to start. *output gets the end of
// what it wrote.
int RunCommand(const std::vector<std::string> &argv, double timeoutSeconds, std::string *output = nullptr);
// The same started in a process group of its own and left running: its pid,
// or -1. It dies with the test program; WaitCommand reaps it.
pid_t StartCommand(const std::vector<std::string> &argv, std::string *logPath = nullptr);
// Its exit code once it ends, or -1 when it still runs at the timeout (then
// it is killed).
int WaitCommand(pid_t pid, double timeoutSeconds);

// Runs wine64 with the launch to its end: its exit code, -1 on timeout (then
// it is killed) or failure to start.
int RunWine(const Launch &launch, double timeoutSeconds = 30);
// Shorthand for a builtin such as "reg" or "cmd" with arguments.
int RunWine(const std::vector<std::string> &commandLine, double timeoutSeconds = 30);

// The topmost visible top-level window of a process the harness started
// (its _NET_WM_PID is that process or one in its process group: the 64-bit
// loader hands a 32-bit program to a process of its own).
struct FoundWindow {
    unsigned long window;
    Rect rect;
    pid_t pid;   // its _NET_WM_PID
};
std::optional<FoundWindow> FindWindowOf(pid_t pid);
// All of them, topmost first.
std::vector<FoundWindow> WindowsOf(pid_t pid);
// The title Wine gives an X window ("" when it has none).
std::string WindowTitle(unsigned long window);

// The registry (registry.cpp).

// A field of the description of the product the program under test was
// built for: the one AUTORUN_WINE_PRODUCT names, or the sample product's
// (res/product.txt); "" for a field it lacks.
std::string ProductField(const std::string &name);

enum class RegistryView { Bits32, Bits64 };
extern const char *const UninstallKey;   // HKLM\...\Uninstall\ and the product's key, as reg.exe takes it
bool RegAddValue(const std::string &key, const std::string &name, const std::string &type, const std::string &data,
                 RegistryView view);
bool RegAddKey(const std::string &key, RegistryView view);
bool RegDeleteKey(const std::string &key, RegistryView view);   // true when gone afterwards
bool SetUninstallString(const std::string &command, RegistryView view = RegistryView::Bits32);
bool DeleteUninstallEntry(RegistryView view = RegistryView::Bits32);

// Input and the screen (input.cpp, screen.cpp, waiting.cpp).

void MovePointer(int x, int y);
void ButtonDown(int button);
void ButtonUp(int button);
void Click(int button);              // down and up where the pointer is
// A key by its X keysym name ("Escape", "F4", "Return"), with modifiers held
// around it ({"Alt_L"}).
void PressKey(const std::string &keysym, const std::vector<std::string> &modifiers = {});
unsigned long FocusWindow();         // the X input focus
// The harness's own window takes the input focus, so Wine deactivates its
// windows; GiveActivation hands it to a window again the way a window
// manager does (focus and WM_TAKE_FOCUS).
void TakeActivation();
void GiveActivation(unsigned long window);
// Draws a filled rectangle straight onto an X window, behind Wine's back.
void FillOnWindow(unsigned long window, Rect rect, uint32_t rgb);

Image Grab(Rect screenRect);
// Polls every few milliseconds until done() holds; false at the timeout.
bool WaitUntil(const std::function<bool()> &done, double timeoutSeconds, double pollSeconds = 0.003);
// Polls the screen rectangle until it equals expected. "" on success, else
// the last difference; the last screen and the expected picture are then
// saved as PPM files in the failure folder, named after the current test.
std::string WaitForScreen(Rect screenRect, const Image &expected, const std::vector<Zone> &zones = {},
                          double timeoutSeconds = HANG_LIMIT);

}  // namespace winetest
