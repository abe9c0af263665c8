// Measures each build of the menu against a bare dialog of the same width,
// side by side in one run under Wine: start to the first complete picture,
// in wall time and in the CPU time the program has used by then, keeping up
// with 1,000 pointer moves, peak resident memory and the program file
// without its pictures. It prints ratios and fails nothing: these
// machines are shared, and only the two programs run in turn are compared.
#include "harness.h"
#include "menu_screen.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace winetest;
namespace fs = std::filesystem;

namespace {

// At least ten; AUTORUN_BENCH_RUNS asks for more.
const int RUNS = std::max(10, getenv("AUTORUN_BENCH_RUNS") ? atoi(getenv("AUTORUN_BENCH_RUNS")) : 0);
constexpr int MOVES = 1000;
const char *const PICTURES[] = {"background.bmp", "play_off.bmp", "play.bmp", "play_hot.bmp",
                                "install.bmp", "install_hot.bmp", "uninstall.bmp", "uninstall_off.bmp",
                                "uninstall_hot.bmp", "exit.bmp", "exit_hot.bmp"};

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Run {
    double firstPicture = -1;   // seconds from start
    double startCpu = -1;       // CPU seconds used by then
    double moves = -1;          // seconds from the first move to the end the press brings
    long peakKb = -1;
};

// The process group of a process, from /proc/PID/stat; -1 when it is gone.
pid_t GroupOf(const std::string &pid)
{
    FILE *file = fopen(("/proc/" + pid + "/stat").c_str(), "r");
    if (!file)
        return -1;
    char line[1024];
    size_t length = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    line[length] = 0;
    // The command name in parentheses may hold anything: the fields from the
    // state on follow its last ')'.
    const char *rest = strrchr(line, ')');
    int group = -1;
    if (!rest || sscanf(rest + 1, " %*c %*d %d", &group) != 1)
        return -1;
    return group;
}

// The time a process's threads have spent on a CPU, user and system, in
// nanoseconds: the first field of each thread's /proc/PID/task/TID/schedstat.
// A thread that has ended is no longer listed, and its time with it.
unsigned long long ThreadNanoseconds(const std::string &pid)
{
    std::error_code error;
    unsigned long long total = 0;
    for (const fs::directory_entry &thread : fs::directory_iterator("/proc/" + pid + "/task", error)) {
        FILE *file = fopen((thread.path() / "schedstat").c_str(), "r");
        if (!file)
            continue;   // ended meanwhile
        unsigned long long onCpu = 0;
        if (fscanf(file, "%llu", &onCpu) == 1)
            total += onCpu;
        fclose(file);
    }
    return total;
}

// The CPU time used so far by every process of a process group, in seconds,
// to the nanosecond; -1 when none is left. Wall time under Wine on a shared
// machine varies with what else runs; the program's own work varies less. The
// 64-bit loader hands a 32-bit program to a process of its own, in the group
// of the loader that was started, so both count. The wineserver's time does
// not: it is one process, outside the group, that serves every Wine program
// of the prefix, and nothing tells which part of its time went to which.
double GroupCpuSeconds(pid_t group)
{
    std::error_code error;
    unsigned long long nanoseconds = 0;
    bool found = false;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || GroupOf(pid) != group)
            continue;
        nanoseconds += ThreadNanoseconds(pid);
        found = true;
    }
    return found ? double(nanoseconds) / 1e9 : -1;
}

// Where the dialog stands: DS_CENTER puts both programs at the same place.
Rect ClientRect()
{
    return {(ScreenWidth() - OUTER_WIDTH) / 2 + FRAME, (ScreenHeight() - OUTER_HEIGHT) / 2 + FRAME, CLIENT_WIDTH,
            CLIENT_HEIGHT};
}

// The menu is complete when its whole picture shows; the bare dialog when
// its client is one even colour other than the empty screen's.
bool Complete(const Image &shot, const Image &empty, bool menu)
{
    static const Image complete = MenuPicture(true, NONE);
    if (menu)
        return shot.pixels == complete.pixels;
    return !shot.pixels.empty() && shot.pixels[0] != empty.pixels[0] &&
           std::all_of(shot.pixels.begin(), shot.pixels.end(), [&](uint32_t p) { return p == shot.pixels[0]; });
}

Run Measure(const std::string &exe, bool menu)
{
    Run run;
    Program program;
    Launch launch;
    launch.program = exe;
    Rect client = ClientRect();
    MovePointer(0, 0);
    const Image empty = Grab(client);
    double start = Now();
    if (!program.Start(launch))
        return run;
    if (!WaitUntil([&] { return Complete(Grab(client), empty, menu); }, 30, 0.001))
        return run;
    run.firstPicture = Now() - start;
    run.startCpu = GroupCpuSeconds(program.Pid());
    if (!program.WaitForWindow(10))
        return run;
    const int y = client.y + Buttons[EXIT].top + BUTTON_HEIGHT / 2;
    double movesStart = Now();
    for (int i = 0; i < MOVES; i++)
        MovePointer(client.x + 20 + (i * 37) % (CLIENT_WIDTH - 40), y + i % 2);
    MovePointer(client.x + Buttons[EXIT].left + BUTTON_WIDTH / 2, y);
    static const Image exitLit = MenuPicture(true, EXIT);
    if (menu && !WaitUntil([&] { return Grab(client).pixels == exitLit.pixels; }, 30, 0.001))
        return run;
    run.peakKb = PeakResidentKb(program.WindowPid());
    Click(1);
    if (!program.WaitExit(30).has_value())
        return run;
    run.moves = Now() - movesStart;
    return run;
}

struct Spread {
    double median, min, max;
};

Spread Of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// The program file less the eleven pictures as they are stored in it: each
// bitmap resource is its .bmp file without the 14-byte file header.
long SizeWithoutPictures(const std::string &exe, bool menu)
{
    std::error_code error;
    long size = long(fs::file_size(exe, error));
    if (error)
        return -1;
    if (menu) {
        for (const char *picture : PICTURES)
            size -= long(fs::file_size(ResDir() + "/" + picture, error)) - 14;
    }
    return size;
}

void PrintRow(const char *what, const char *unit, double scale, const std::vector<double> &menu,
              const std::vector<double> &bare)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < menu.size() && i < bare.size(); i++)
        ratios.push_back(menu[i] / bare[i]);
    Spread m = Of(menu), b = Of(bare), r = Of(ratios);
    printf("  %-28s menu %8.1f %-3s (%.1f-%.1f)   bare %8.1f %-3s (%.1f-%.1f)   ratio %5.2f (%.2f-%.2f)\n", what,
           m.median * scale, unit, m.min * scale, m.max * scale, b.median * scale, unit, b.min * scale,
           b.max * scale, r.median, r.min, r.max);
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Session session;
    session.SetUp();
    int status = 0;
    for (const MenuProgram &program : MenuPrograms()) {
        UseProgram(program);
        std::string bare = program.buildDir + "/tools/bench/bare-dialog.exe";
        printf("%s: %s against %s, %d interleaved runs each\n", program.name, program.exe.c_str(), bare.c_str(),
               RUNS);
        if (!SkipReason().empty() || !fs::exists(bare)) {
            printf("  skipped: %s\n", SkipReason().empty() ? (bare + " is missing").c_str() : SkipReason().c_str());
            status = 1;
            continue;
        }
        const std::string disc = MakeDisc(std::string("bench-") + program.name);
        CopyFile(bare, disc + "/bare-dialog.exe");
        MapDrive('d', disc);
        SetUninstallString(COMMAND);
        // One start of each first, so both are in the file cache.
        Measure("D:\\autorun.exe", true);
        Measure("D:\\bare-dialog.exe", false);
        // A round counts only when both were measured, so ratios pair runs
        // made side by side.
        std::vector<double> start[2], startCpu[2], moves[2], peak[2];
        for (int i = 0; i < RUNS; i++) {
            Run runs[2];
            bool measured = true;
            for (int menu = 1; menu >= 0; menu--) {
                runs[menu] = Measure(menu ? "D:\\autorun.exe" : "D:\\bare-dialog.exe", menu);
                if (runs[menu].firstPicture < 0 || runs[menu].startCpu < 0 || runs[menu].moves < 0 ||
                    runs[menu].peakKb < 0) {
                    printf("  run %d of the %s failed\n", i + 1, menu ? "menu" : "bare dialog");
                    status = 1;
                    measured = false;
                }
            }
            for (int menu = 0; measured && menu < 2; menu++) {
                start[menu].push_back(runs[menu].firstPicture);
                startCpu[menu].push_back(runs[menu].startCpu);
                moves[menu].push_back(runs[menu].moves);
                peak[menu].push_back(double(runs[menu].peakKb));
            }
        }
        DeleteUninstallEntry();
        if (start[0].empty() || start[1].empty())
            continue;
        PrintRow("start to first picture", "ms", 1000, start[1], start[0]);
        PrintRow("CPU time to first picture", "ms", 1000, startCpu[1], startCpu[0]);
        PrintRow("1,000 moves, press, end", "ms", 1000, moves[1], moves[0]);
        PrintRow("peak resident memory", "MB", 1.0 / 1024, peak[1], peak[0]);
        double menuSize = double(SizeWithoutPictures(program.exe, true));
        double bareSize = double(SizeWithoutPictures(bare, false));
        printf("  %-28s menu %8.1f kB   bare %8.1f kB   ratio %5.2f\n", "file without its pictures",
               menuSize / 1024, bareSize / 1024, menuSize / bareSize);
    }
    session.TearDown();
    return status;
}
