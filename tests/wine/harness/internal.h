// What the harness's own files share: the session's state and the Unix
// processes it starts. Cases and the benchmark use harness.h instead.
#pragma once

#include "harness.h"

#include <X11/Xlib.h>

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace winetest {

// A path that can be overridden from the environment.
std::string Tool(const char *variable, const char *fallback);

struct SessionState {
    bool ready = false;
    bool suiteSkipped = false;
    std::string skipReason = "the session was not set up";
    std::string runDir, prefixDir, tmpDir, logDir;
    std::string wine64, wine32, wineserver, xvfb;
    std::string skip32;   // why the 32-bit program cannot run here; "" when it can
    size_t program = 0;   // index of the current case's program in MenuPrograms()
    std::string resDir = Tool("AUTORUN_WINE_RES_DIR", AUTORUN_RES_DIR); // the pictures the program carries
    std::string display;
    pid_t xvfbPid = -1;
    Display *x = nullptr;
    Window focusTaker = 0;
    int screenWidth = 0, screenHeight = 0;
    int logCount = 0;
    std::map<std::string, std::string> locales;
};

// The one session of the test program (session.cpp).
extern SessionState S;

// Seconds on a steady clock, and a pause (waiting.cpp).
double Now();
void Sleep(double seconds);

// Unix processes (processes.cpp).
using Environment = std::map<std::string, std::string>;
Environment WineEnvironment();
// A new log file in the run's log folder, named after what it logs.
std::string NewLogPath(const std::string &what);

// Where a started process reads and writes: its standard input, output and
// error, one Unix file each (output and error may be the same file).
struct Streams {
    std::string in, out, err;
};
Streams LogStreams(const std::string &logPath);
pid_t Spawn(const std::vector<std::string> &argv, const Environment &env, const std::string &dir,
            const Streams &streams, int keepFd = -1);
int WaitChild(pid_t pid, double timeoutSeconds);
// The last 2,000 bytes of a file.
std::string Tail(const std::string &path);
// Runs a Unix program in the run folder to its end, its output logged: its
// exit code, -1 on timeout or failure to start. *log gets the log's end.
int RunTool(const std::vector<std::string> &argv, const Environment &env, double timeoutSeconds,
            std::string *log = nullptr);

}  // namespace winetest
