// The Unix processes the harness starts: their environment, their logs,
// their start in a process group of their own, and their end.
#include "internal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

extern char **environ;

namespace fs = std::filesystem;

namespace winetest {

// The environment every wine64 call on the prefix gets: one TMPDIR for all,
// so they all meet the same wineserver, and a fixed locale unless a launch
// asks for another.
Environment WineEnvironment()
{
    Environment env;
    for (char **entry = environ; *entry; entry++) {
        const char *equals = strchr(*entry, '=');
        if (equals)
            env[std::string(*entry, size_t(equals - *entry))] = equals + 1;
    }
    for (const char *name : {"WINELOADER", "WINESERVER", "WINEDLLOVERRIDES", "WINEPATH", "LANG", "LANGUAGE"})
        env.erase(name);
    for (auto it = env.begin(); it != env.end();)
        it = it->first.rfind("LC_", 0) == 0 ? env.erase(it) : std::next(it);
    env["WINEPREFIX"] = S.prefixDir;
    env["WINEDEBUG"] = "-all";
    env["TMPDIR"] = S.tmpDir;
    env["DISPLAY"] = S.display;
    env["LC_ALL"] = "C.UTF-8";
    return env;
}

std::string NewLogPath(const std::string &what)
{
    std::string name = what;
    for (char &c : name) {
        if (!isalnum((unsigned char)c))
            c = '_';
    }
    return S.logDir + "/" + std::to_string(++S.logCount) + "-" + name.substr(0, 40) + ".log";
}

Streams LogStreams(const std::string &logPath)
{
    return {"/dev/null", logPath, logPath};
}

// Starts a process on the streams; it dies with the test program, so a
// crashed run leaves nothing behind.
pid_t Spawn(const std::vector<std::string> &argv, const Environment &env, const std::string &dir,
            const Streams &streams, int keepFd)
{
    std::vector<std::string> envStrings;
    for (const auto &[name, value] : env)
        envStrings.push_back(name + "=" + value);
    std::vector<char *> args, envp;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    for (std::string &entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    // Both sides make the group, so a kill of it right after the start
    // cannot miss.
    if (pid > 0)
        setpgid(pid, pid);
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // A group of its own, which the processes Wine starts for it keep.
    setpgid(0, 0);
    int input = open(streams.in.c_str(), O_RDONLY);
    const int writing = O_WRONLY | O_CREAT | O_TRUNC | O_APPEND;
    int output = open(streams.out.c_str(), writing, 0644);
    int error = streams.err == streams.out ? output : open(streams.err.c_str(), writing, 0644);
    if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0)
        _exit(127);
    for (int fd = 3; fd < 1024; fd++) {
        if (fd != keepFd)
            close(fd);
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0)
        _exit(127);
    execve(args[0], args.data(), envp.data());
    _exit(127);
}

// Exit code of a finished child, or -1 when it is still running at the
// timeout (it is then killed).
int WaitChild(pid_t pid, double timeoutSeconds)
{
    double end = Now() + timeoutSeconds;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -1;
        if (Now() > end) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        Sleep(0.005);
    }
}

std::string Tail(const std::string &path)
{
    std::optional<std::string> text = ReadFile(path);
    if (!text)
        return "";
    return text->size() > 2000 ? text->substr(text->size() - 2000) : *text;
}

int RunTool(const std::vector<std::string> &argv, const Environment &env, double timeoutSeconds,
            std::string *log)
{
    std::string logPath = NewLogPath(fs::path(argv[0]).filename().string() + "-" + (argv.size() > 1 ? argv[1] : ""));
    pid_t pid = Spawn(argv, env, S.runDir, LogStreams(logPath));
    if (pid < 0)
        return -1;
    int code = WaitChild(pid, timeoutSeconds);
    if (log)
        *log = Tail(logPath);
    return code;
}

std::string FindInPath(const std::string &name)
{
    const char *path = getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

}  // namespace winetest
