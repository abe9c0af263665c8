// The session of one test program: a private Xvfb display, a Wine prefix made
// by tools/wine-prefix and a persistent wineserver, set up before the first
// case and torn down after the last, and what the cases ask of it.
#include "internal.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace winetest {

SessionState S;

namespace {

int IgnoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Xvfb takes any screen size; Wine draws no taskbar on it, so the work area
// is the whole screen.
bool StartXvfb(int width, int height, std::string *problem)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *problem = "pipe failed";
        return false;
    }
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> argv = {S.xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    S.xvfbPid = Spawn(argv, WineEnvironment(), S.runDir, LogStreams(S.runDir + "/xvfb-" + size + ".log"), fds[1]);
    close(fds[1]);
    std::string number;
    double end = Now() + 15;
    while (Now() < end && number.find('\n') == std::string::npos) {
        pollfd wait = {fds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) > 0) {
            char buffer[32];
            ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, size_t(got));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *problem = "Xvfb did not report a display: " + Tail(S.runDir + "/xvfb-" + size + ".log");
        return false;
    }
    S.display = ":" + number.substr(0, number.find('\n'));
    XSetErrorHandler(IgnoreXErrors);
    S.x = XOpenDisplay(S.display.c_str());
    if (!S.x) {
        *problem = "cannot open display " + S.display;
        return false;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(S.x, &event, &error, &major, &minor)) {
        *problem = "Xvfb has no XTest extension";
        return false;
    }
    Visual *visual = DefaultVisual(S.x, DefaultScreen(S.x));
    if (DefaultDepth(S.x, DefaultScreen(S.x)) != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF) {
        *problem = "the display is not 24-bit RGB";
        return false;
    }
    S.screenWidth = DisplayWidth(S.x, DefaultScreen(S.x));
    S.screenHeight = DisplayHeight(S.x, DefaultScreen(S.x));
    if (S.screenWidth != width || S.screenHeight != height) {
        *problem = "Xvfb made a screen of " + std::to_string(S.screenWidth) + "x" + std::to_string(S.screenHeight) +
                   ", not " + size;
        return false;
    }
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    S.focusTaker = XCreateWindow(S.x, DefaultRootWindow(S.x), 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(S.x, S.focusTaker);
    XSync(S.x, False);
    return true;
}

void StopXvfb()
{
    if (S.x) {
        XCloseDisplay(S.x);
        S.x = nullptr;
    }
    if (S.xvfbPid > 0) {
        kill(S.xvfbPid, SIGTERM);
        if (WaitChild(S.xvfbPid, 5) < 0)
            kill(S.xvfbPid, SIGKILL);
        S.xvfbPid = -1;
    }
}

// Why the shipped 32-bit program cannot run here, or "": the kernel must run
// 32-bit code (tools/check-32bit tries a tiny program) and wine32 must be
// installed beside wine64. Only the kernel's refusal, the check's exit 3,
// leaves its cases out; a check that could not run says nothing of the
// kernel and fails.
std::string ThirtyTwoBitProblem()
{
    std::string log;
    int code = RunTool({AUTORUN_SOURCE_DIR "/tools/check-32bit"}, WineEnvironment(), 60, &log);
    std::string line = log.substr(0, log.find('\n'));
    if (code == 3)
        return line;
    if (code != 0) {
        ADD_FAILURE() << "tools/check-32bit ended with " << code << ": " << (line.empty() ? "no reason given" : line);
        return "the 32-bit check failed (see the failure above)";
    }
    // Where the kernel runs 32-bit code, the shipped program must be tested:
    // a missing wine32 is a failure of the setup, not a reason to skip.
    if (access(S.wine32.c_str(), X_OK) != 0) {
        ADD_FAILURE() << "wine32 is not installed (" << S.wine32 << ") although the kernel runs 32-bit programs";
        return "wine32 is not installed (" + S.wine32 + ")";
    }
    return "";
}

// The prefix, made by tools/wine-prefix like every Wine prefix of this
// project: it behaves like Windows at 96 DPI, and D: is a CD-ROM drive in
// every case. Wine takes the drive types when its server starts, so D:
// points at an empty folder until a case maps its disc, and the prefix is
// made before the persistent server below.
bool MakePrefix(std::string *problem)
{
    std::error_code error;
    fs::create_directories(S.runDir + "/no-disc", error);
    std::string log;
    if (RunTool({AUTORUN_SOURCE_DIR "/tools/wine-prefix", S.prefixDir, "--cdrom", S.runDir + "/no-disc"},
                WineEnvironment(), 300, &log) != 0) {
        *problem = "tools/wine-prefix failed: " + log;
        return false;
    }
    // Persistent for a minute after the last program, so a run that dies
    // leaves no server behind for long; TearDown ends it at once.
    if (RunTool({S.wineserver, "-p60"}, WineEnvironment(), 30, &log) != 0) {
        *problem = "wineserver -p failed: " + log;
        return false;
    }
    return true;
}

// The loaders as tools/wine-env.sh names them, overrides included.
void FindLoaders()
{
    std::string command = std::string("'") + AUTORUN_SOURCE_DIR + "/tools/wine-env.sh'";
    FILE *lines = popen(command.c_str(), "r");
    char line[4096];
    while (lines && fgets(line, sizeof line, lines)) {
        std::string entry(line);
        if (!entry.empty() && entry.back() == '\n')
            entry.pop_back();
        size_t equals = entry.find('=');
        std::string name = entry.substr(0, equals), value = equals == std::string::npos ? "" : entry.substr(equals + 1);
        if (name == "AUTORUN_WINE64")
            S.wine64 = value;
        else if (name == "AUTORUN_WINE32")
            S.wine32 = value;
        else if (name == "AUTORUN_WINESERVER")
            S.wineserver = value;
    }
    if (lines)
        pclose(lines);
}

}  // namespace

const std::string &RunDir()
{
    return S.runDir;
}

const std::string &PrefixDir()
{
    return S.prefixDir;
}

const std::string &ResDir()
{
    return S.resDir;
}

int ScreenWidth()
{
    return S.screenWidth;
}

int ScreenHeight()
{
    return S.screenHeight;
}

bool UseScreen(int width, int height)
{
    if (!S.ready) {
        ADD_FAILURE() << "no Wine session to give a screen of " << width << "x" << height;
        return false;
    }
    if (S.screenWidth == width && S.screenHeight == height)
        return true;
    double start = Now();
    std::string problem;
    // Wine's desktop takes the screen's size when it starts, with the first
    // program the server serves: the server and every program go, then the
    // display. A first program on the new one starts the desktop and the
    // system's services, which stay and keep the standard output they were
    // given open: so that no later command waits for that output's end,
    // they are given a log.
    S.ready = false;
    RunTool({S.wineserver, "-k"}, WineEnvironment(), 15);
    RunTool({S.wineserver, "-w"}, WineEnvironment(), 15);
    StopXvfb();
    if (StartXvfb(width, height, &problem) && RunTool({S.wineserver, "-p60"}, WineEnvironment(), 30, &problem) == 0 &&
        RunWine({"cmd", "/c", "exit"}) == 0) {
        S.ready = true;
        printf("Screen of %dx%d ready in %.1f s: display %s\n", width, height, Now() - start, S.display.c_str());
        fflush(stdout);
        return true;
    }
    if (problem.empty())
        problem = "the first Wine program on it failed";
    S.skipReason = "the screen of " + std::to_string(width) + "x" + std::to_string(height) +
                   " could not be set up (see the failure above)";
    ADD_FAILURE() << "no screen of " << width << "x" << height << ": " << problem;
    return false;
}

void Session::SetUp()
{
    S.skipReason = "the Wine session could not be set up (see the failure above)";
    FindLoaders();
    if (S.wine64.empty() || S.wine32.empty() || S.wineserver.empty()) {
        ADD_FAILURE() << "tools/wine-env.sh did not name the three Wine loaders";
        return;
    }
    S.xvfb = FindInPath("Xvfb");
    std::string missing;
    if (access(S.wine64.c_str(), X_OK) != 0 || access(S.wineserver.c_str(), X_OK) != 0)
        missing = "wine64 is not installed (" + S.wine64 + ", " + S.wineserver + ")";
    else if (S.xvfb.empty())
        missing = "Xvfb is not installed";
    if (!missing.empty()) {
        S.skipReason = missing;
        S.suiteSkipped = true;
        // The reason on a line of its own; the exit code (main.cpp) makes it a skip.
        printf("WINE SUITE SKIPPED: %s\n", missing.c_str());
        return;
    }
    S.skipReason = "the Wine session could not be set up (see the failure above)";
    for (const MenuProgram &program : MenuPrograms()) {
        if (access(program.exe.c_str(), R_OK) != 0) {
            ADD_FAILURE() << program.exe << " is missing: build it first with `cmake --preset " << program.name
                          << " && cmake --build --preset " << program.name << "`";
            return;
        }
    }
    S.skip32 = ThirtyTwoBitProblem();
    std::string pattern = (fs::temp_directory_path() / "autorun-wine.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    S.runDir = pattern;
    S.prefixDir = S.runDir + "/prefix";
    S.tmpDir = S.runDir + "/tmp";
    S.logDir = S.runDir + "/logs";
    fs::create_directories(S.tmpDir);
    fs::create_directories(S.logDir);
    double start = Now();
    std::string problem;
    if (!StartXvfb(DEFAULT_SCREEN_WIDTH, DEFAULT_SCREEN_HEIGHT, &problem) || !MakePrefix(&problem)) {
        ADD_FAILURE() << problem;
        return;
    }
    // A prefix made without the 32-bit loader has an empty syswow64 and
    // cannot run 32-bit programs; this one is new, so only a missing wine32
    // can leave it so.
    if (S.skip32.empty() && fs::is_empty(S.prefixDir + "/drive_c/windows/syswow64")) {
        S.skip32 = "the new Wine prefix has no 32-bit system folder (syswow64)";
        ADD_FAILURE() << S.skip32;
    }
    printf("Wine session ready in %.1f s: display %s, prefix %s\n", Now() - start, S.display.c_str(),
           S.prefixDir.c_str());
    if (!S.skip32.empty())
        printf("32-BIT WINE CASES SKIPPED: %s\n", S.skip32.c_str());
    fflush(stdout);
    S.ready = true;
}

void Session::TearDown()
{
    S.ready = false;
    if (!S.prefixDir.empty() && fs::exists(S.prefixDir))
        RunTool({S.wineserver, "-k"}, WineEnvironment(), 15);
    StopXvfb();
    if (S.runDir.empty())
        return;
    if (getenv("AUTORUN_WINE_KEEP")) {
        printf("Wine run folder kept: %s\n", S.runDir.c_str());
        return;
    }
    std::error_code error;
    fs::remove_all(S.runDir, error);   // symlinks (dosdevices) are removed, not followed
}

}  // namespace winetest
