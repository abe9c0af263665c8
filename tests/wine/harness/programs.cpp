// Programs under Wine and Unix commands that the cases start, wait for and
// end, and the memory a process holds.
#include "internal.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace winetest {

// Every launch runs through wine64 with the program followed by its arguments.
static std::vector<std::string> WineCommand(const Launch &launch)
{
    std::vector<std::string> argv = {S.wine64, launch.program};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    return argv;
}

// launch.env overrides the base environment first, and then unsetEnv removes names, so a name
// given in both ends up unset.
static Environment LaunchEnvironment(const Launch &launch)
{
    Environment env = WineEnvironment();
    for (const auto &[name, value] : launch.env)
        env[name] = value;
    for (const std::string &name : launch.unsetEnv)
        env.erase(name);
    return env;
}

// Starts wine64 with the launch, its streams defaulting to the log file.
static pid_t SpawnWine(const Launch &launch, const std::string &logPath)
{
    Streams streams = LogStreams(logPath);
    // Each stream that the launch names replaces the log-file default; an empty path keeps the
    // log.
    for (auto [path, given] : {std::pair{&streams.in, &launch.stdinPath}, std::pair{&streams.out, &launch.stdoutPath},
                               std::pair{&streams.err, &launch.stderrPath}}) {
        if (!given->empty())
            *path = *given;
    }
    // The process runs in launch.unixDir, or in the run folder when none is given.
    return Spawn(WineCommand(launch), LaunchEnvironment(launch), launch.unixDir.empty() ? S.runDir : launch.unixDir,
                 streams);
}

Program::~Program()
{
    Kill();
}

// Ends any earlier process, parks the pointer at (0,0) away from the new window, and clears all
// window state. It is true whenever the fork succeeded, so a failed exec shows up later as exit
// code 127.
bool Program::Start(const Launch &launch)
{
    Kill();
    MovePointer(0, 0);
    log_ = NewLogPath(launch.program);
    pid_ = SpawnWine(launch, log_);
    reaped_ = false;
    window_ = 0;
    windowPid_ = -1;
    outer_ = {};
    return pid_ > 0;
}

bool Program::WaitForWindow(double timeoutSeconds)
{
    std::optional<FoundWindow> found;
    // Polls every 10 ms until a window of pid_ is found or the process has ended; the found
    // window's pid is kept separately in windowPid_.
    WaitUntil([&] { return (found = FindWindowOf(pid_)).has_value() || !Running(); }, timeoutSeconds, 0.01);
    if (!found)
        return false;
    window_ = found->window;
    outer_ = found->rect;
    windowPid_ = found->pid;
    return true;
}

// Reaps the child the first time waitpid reports it and stores its status in status_. reaped_ then
// stops later calls from waiting on that pid again.
bool Program::Running()
{
    if (pid_ <= 0 || reaped_)
        return false;
    pid_t done = waitpid(pid_, &status_, WNOHANG);
    // An error from waitpid, such as no such child, is also taken as the end of the process.
    if (done == pid_ || done < 0)
        reaped_ = true;
    return !reaped_;
}

std::optional<int> Program::WaitExit(double timeoutSeconds)
{
    if (pid_ <= 0)
        return std::nullopt;
    // Gives nullopt when there is no process or it is still running at the timeout. Otherwise it
    // returns the exit code, or 128 plus the signal number.
    if (!WaitUntil([&] { return !Running(); }, timeoutSeconds, 0.005))
        return std::nullopt;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

// The whole group: a 32-bit program runs in a process of its own in it.
void Program::Kill()
{
    // The negative pid signals the whole process group that Spawn created.
    if (Running()) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
}

// Returns the whole log, or "" before the first Start or when the log cannot be read.
std::string Program::Output() const
{
    return log_.empty() ? "" : ReadFile(log_).value_or("");
}

int RunCommand(const std::vector<std::string> &argv, double timeoutSeconds, std::string *output)
{
    return RunTool(argv, WineEnvironment(), timeoutSeconds, output);
}

// Returns without waiting. WaitCommand collects the process later and kills its group at the
// timeout.
pid_t StartCommand(const std::vector<std::string> &argv, std::string *logPath)
{
    std::string log = NewLogPath(fs::path(argv.at(0)).filename().string());
    if (logPath)
        *logPath = log;
    return Spawn(argv, WineEnvironment(), S.runDir, LogStreams(log));
}

int WaitCommand(pid_t pid, double timeoutSeconds)
{
    return pid > 0 ? WaitChild(pid, timeoutSeconds) : -1;
}

// Returns -1 when the process fails to start or is still running at the timeout.
int RunWine(const Launch &launch, double timeoutSeconds)
{
    pid_t pid = SpawnWine(launch, NewLogPath(launch.program));
    return pid < 0 ? -1 : WaitChild(pid, timeoutSeconds);
}

// commandLine[0] is the program; at() throws when the list is empty.
int RunWine(const std::vector<std::string> &commandLine, double timeoutSeconds)
{
    Launch launch;
    launch.program = commandLine.at(0);
    launch.args.assign(commandLine.begin() + 1, commandLine.end());
    return RunWine(launch, timeoutSeconds);
}

// Reads a line such as "VmRSS:   1234 kB" from /proc. atol skips the spaces and stops at " kB". It
// returns -1 when the field or the process is missing.
static long StatusKb(pid_t pid, const std::string &field)
{
    std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status").value_or("");
    size_t at = status.find(field + ":");
    return at == std::string::npos ? -1 : atol(status.c_str() + at + field.size() + 1);
}

long ResidentKb(pid_t pid)
{
    return StatusKb(pid, "VmRSS");
}

long PeakResidentKb(pid_t pid)
{
    return StatusKb(pid, "VmHWM");
}

std::string CommandLineOf(pid_t pid)
{
    // Arguments in cmdline are NUL-separated, so "wine64\0a.exe\0" becomes "wine64 a.exe".
    std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline").value_or("");
    while (!line.empty() && line.back() == '\0')
        line.pop_back();
    for (char &c : line) {
        if (c == '\0')
            c = ' ';
    }
    return line;
}

std::string UnixDirOf(pid_t pid)
{
    std::error_code error;
    // Returns an empty path when the link cannot be read.
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string();
}

pid_t GroupOf(pid_t pid)
{
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    // The process name in parentheses may contain spaces or ')', so parsing starts after the last
    // ')'. The fields there are state, parent and group; the state and the parent are skipped.
    size_t name = stat.rfind(')');
    int group = -1;
    if (name == std::string::npos || sscanf(stat.c_str() + name + 1, " %*c %*d %d", &group) != 1)
        return -1;
    return group;
}

}  // namespace winetest
