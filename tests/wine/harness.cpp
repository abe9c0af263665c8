/*
 * Runs the menu programs under Wine on a private X display and gives tests the tools to drive and
 * inspect them. Session::SetUp finds the Wine loaders and Xvfb, makes a temporary run folder,
 * starts Xvfb, builds a prefix with a persistent wineserver and records it all in the file-wide
 * state S, which nearly every other function reads. Every process is started by Spawn in a process
 * group of its own that dies with the test program, and is waited on with a polling timeout; each
 * run gets a numbered log file. One Xlib connection fakes pointer and key input, finds a program's
 * windows by _NET_WM_PID and grabs screen pixels, which are compared as 0xRRGGBB values with
 * Images loaded from BMP files. Session::SetUp must succeed before any helper touching S.x, the
 * prefix or the run folder, and Session::TearDown stops the server and display and removes the run
 * folder.
 */
#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// The process environment, which WineEnvironment copies before adjusting it.
extern char **environ;

namespace fs = std::filesystem;

namespace winetest {

namespace {

// A path that can be overridden from the environment.
std::string Tool(const char *variable, const char *fallback)
{
    // An empty variable counts as unset, so `NAME=` still falls back to the default instead of
    // giving an empty path.
    const char *value = getenv(variable);
    return value && *value ? value : fallback;
}


// The one session state, S; ready turns true only at the very end of a successful Session::SetUp,
// and until then SkipReason reports skipReason.
struct SessionState {
    bool ready = false;
    std::string skipReason = "the session was not set up";
    std::string runDir, prefixDir, tmpDir, logDir;
    std::string wine64, wine32, wineserver, xvfb;
    std::string skip32;   // why the 32-bit program cannot run here; "" when it can
    // Indices follow MenuPrograms(): 0 is the 32-bit program, 1 the 64-bit one; OtherProgram
    // relies on there being exactly these two.
    size_t program = 0;   // index of the current case's program in MenuPrograms()
    // Set during static initialisation, so the override must be in the environment when the test
    // program starts.
    std::string resDir = Tool("AUTORUN_WINE_RES_DIR", AUTORUN_RES_DIR); // the pictures the program carries
    std::string display;
    pid_t xvfbPid = -1;
    // The Xlib connection shared by the input, window and grab helpers; null until StartXvfb opens
    // it, so those helpers need a set-up session.
    Display *x = nullptr;
    // An 8x8 override-redirect window that TakeActivation raises and focuses to take the focus
    // away from Wine's windows.
    Window focusTaker = 0;
    // Stay 0 until Xvfb has been started, so 0 means there is no screen.
    int screenWidth = 0, screenHeight = 0;
    int logCount = 0;
    // BuildLocale's cache: locale name to its folder, or to "" after a failed build, so a failure
    // is not retried.
    std::map<std::string, std::string> locales;
};

SessionState S;

// Seconds on the steady clock; only differences are used, and changes to the wall clock cannot
// stretch or shorten a timeout.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

using Environment = std::map<std::string, std::string>;

// The environment every wine64 call on the prefix gets: one TMPDIR for all,
// so they all meet the same wineserver, and a fixed locale unless a launch
// asks for another.
Environment WineEnvironment()
{
    // Every NAME=VALUE entry is copied; an entry without '=' is dropped.
    Environment env;
    for (char **entry = environ; *entry; entry++) {
        const char *equals = strchr(*entry, '=');
        if (equals)
            env[std::string(*entry, size_t(equals - *entry))] = equals + 1;
    }
    // Removing these keeps a developer's own loader, server, DLL and language settings from
    // reaching the programs; LC_ALL below then sets the one locale.
    for (const char *name : {"WINELOADER", "WINESERVER", "WINEDLLOVERRIDES", "WINEPATH", "LANG", "LANGUAGE"})
        env.erase(name);
    // Erasing returns the next iterator, so the loop advances either through erase or through
    // std::next; rfind(…, 0) == 0 is a prefix test for LC_.
    for (auto it = env.begin(); it != env.end();)
        it = it->first.rfind("LC_", 0) == 0 ? env.erase(it) : std::next(it);
    env["WINEPREFIX"] = S.prefixDir;
    // Silences Wine's debug channels so the logs hold only what the programs print.
    env["WINEDEBUG"] = "-all";
    env["TMPDIR"] = S.tmpDir;
    env["DISPLAY"] = S.display;
    env["LC_ALL"] = "C.UTF-8";
    return env;
}

std::string NewLogPath(const std::string &what)
{
    // Example: with six logs made, "reg" gives logs/7-reg.log; every character that is not a
    // letter or digit becomes '_', the name is cut to 40 characters and the counter keeps each
    // name unique.
    std::string name = what;
    for (char &c : name) {
        if (!isalnum((unsigned char)c))
            c = '_';
    }
    return S.logDir + "/" + std::to_string(++S.logCount) + "-" + name.substr(0, 40) + ".log";
}

// Where a started process reads and writes: its standard input, output and
// error, one Unix file each (output and error may be the same file).
struct Streams {
    std::string in, out, err;
};

Streams LogStreams(const std::string &logPath)
{
    // Standard input is /dev/null, so a process that reads it gets end-of-file at once instead of
    // waiting.
    return {"/dev/null", logPath, logPath};
}

// Starts a process on the streams; it dies with the test program, so a
// crashed run leaves nothing behind.
pid_t Spawn(const std::vector<std::string> &argv, const Environment &env, const std::string &dir,
            const Streams &streams, int keepFd = -1)
{
    // Everything execve needs is built before the fork, so the child only switches descriptors and
    // calls execve on prepared pointers.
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
    // Taken before the fork so the child can tell whether its parent already died before prctl
    // took effect.
    pid_t parent = getpid();
    // On fork failure pid is -1 and goes back through the `pid != 0` branch, so callers see a
    // negative pid.
    pid_t pid = fork();
    // Both sides make the group, so a kill of it right after the start
    // cannot miss.
    if (pid > 0)
        setpgid(pid, pid);
    if (pid != 0)
        return pid;
    // The kernel sends SIGKILL when the parent dies; a parent that died before this call would
    // never send it, which the getppid check below catches.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // A group of its own, which the processes Wine starts for it keep.
    setpgid(0, 0);
    int input = open(streams.in.c_str(), O_RDONLY);
    // O_TRUNC empties the log, and O_APPEND makes each write, from any process of the group that
    // inherits the descriptor, land at the current end.
    const int writing = O_WRONLY | O_CREAT | O_TRUNC | O_APPEND;
    int output = open(streams.out.c_str(), writing, 0644);
    // The same path shares one descriptor, so output and error keep the order in which they were
    // written.
    int error = streams.err == streams.out ? output : open(streams.err.c_str(), writing, 0644);
    if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0)
        _exit(127);
    // Descriptors 3 to 1023 inherited from the test program are closed, except keepFd, which
    // StartXvfb passes for -displayfd.
    for (int fd = 3; fd < 1024; fd++) {
        if (fd != keepFd)
            close(fd);
    }
    // An empty dir keeps the working directory of the test program.
    if (!dir.empty() && chdir(dir.c_str()) != 0)
        _exit(127);
    // execve does no PATH search, so argv[0] must be the program's path.
    execve(args[0], args.data(), envp.data());
    // _exit skips atexit handlers and stdio flushing, which would otherwise run the test program's
    // cleanup in the child.
    _exit(127);
}

// Exit code of a finished child, or -1 when it is still running at the
// timeout (it is then killed).
int WaitChild(pid_t pid, double timeoutSeconds)
{
    // Polls every 5 ms so the timeout holds; a child killed by a signal gives 128 plus its number,
    // e.g. SIGKILL (9) gives 137, and a waitpid error gives -1.
    double end = Now() + timeoutSeconds;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -1;
        if (Now() > end) {
            // The negative pid kills the whole group Spawn made, Wine's processes included; the
            // blocking waitpid then reaps the leader.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        Sleep(0.005);
    }
}

// The last 2000 bytes of a file, enough for a failure message; "" when it cannot be read.
std::string Tail(const std::string &path)
{
    std::optional<std::string> text = ReadFile(path);
    if (!text)
        return "";
    return text->size() > 2000 ? text->substr(text->size() - 2000) : *text;
}

int RunTool(const std::vector<std::string> &argv, const Environment &env, double timeoutSeconds,
            std::string *log = nullptr)
{
    // Example: {"/usr/bin/wineserver", "-k"} gives "wineserver--k", logged as N-wineserver__k.log.
    std::string logPath = NewLogPath(fs::path(argv[0]).filename().string() + "-" + (argv.size() > 1 ? argv[1] : ""));
    pid_t pid = Spawn(argv, env, S.runDir, LogStreams(logPath));
    // A failed fork gives -1, the same as a timeout.
    if (pid < 0)
        return -1;
    int code = WaitChild(pid, timeoutSeconds);
    if (log)
        *log = Tail(logPath);
    return code;
}

// Xlib's default handler ends the process on any protocol error; this one ignores them, so a call
// on a window that has just gone fails instead.
int IgnoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

bool StartXvfb(std::string *problem)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *problem = "pipe failed";
        return false;
    }
    // Xvfb chooses a free display number and writes it, ended by a newline, to the pipe; the
    // screen starts at 1024x768 with 24-bit colour, and -noreset keeps the server as it is when
    // its last client disconnects.
    std::vector<std::string> argv = {S.xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", "-noreset"};
    S.xvfbPid = Spawn(argv, WineEnvironment(), S.runDir, LogStreams(S.runDir + "/xvfb.log"), fds[1]);
    // With the parent's write end closed, read returns 0 once Xvfb exits, and the loop stops
    // instead of waiting out the 15 s.
    close(fds[1]);
    std::string number;
    double end = Now() + 15;
    // Reads in 100 ms polls until a newline arrives or 15 s pass.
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
        *problem = "Xvfb did not report a display: " + Tail(S.runDir + "/xvfb.log");
        return false;
    }
    // Example: "99\n" gives the display ":99".
    S.display = ":" + number.substr(0, number.find('\n'));
    // Installed before the display is opened so no X error from here on ends the run.
    XSetErrorHandler(IgnoreXErrors);
    S.x = XOpenDisplay(S.display.c_str());
    if (!S.x) {
        *problem = "cannot open display " + S.display;
        return false;
    }
    int event, error, major, minor;
    // XTest is what fakes the pointer and key events.
    if (!XTestQueryExtension(S.x, &event, &error, &major, &minor)) {
        *problem = "Xvfb has no XTest extension";
        return false;
    }
    Visual *visual = DefaultVisual(S.x, DefaultScreen(S.x));
    // The exact masks let Grab's pixel values be compared directly with LoadBmp's 0xRRGGBB values.
    if (DefaultDepth(S.x, DefaultScreen(S.x)) != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF) {
        *problem = "the display is not 24-bit RGB";
        return false;
    }
    S.screenWidth = DisplayWidth(S.x, DefaultScreen(S.x));
    S.screenHeight = DisplayHeight(S.x, DefaultScreen(S.x));
    // Override-redirect keeps any window manager from moving or decorating it; it has no
    // _NET_WM_PID, so WindowsOf never counts it as a program's window.
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    S.focusTaker = XCreateWindow(S.x, DefaultRootWindow(S.x), 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(S.x, S.focusTaker);
    // Makes the server map the window before the session goes on.
    XSync(S.x, False);
    return true;
}

// Why the shipped 32-bit program cannot run here, or "": the kernel must run
// 32-bit code (tools/check-32bit tries a tiny program) and wine32 must be
// installed beside wine64.
std::string ThirtyTwoBitProblem()
{
    // A failing check gives the first line of its log as the reason, or a generic one when it
    // logged nothing.
    std::string log;
    if (RunTool({AUTORUN_SOURCE_DIR "/tools/check-32bit"}, WineEnvironment(), 60, &log) != 0)
        return log.empty() ? "this kernel does not run 32-bit programs" : log.substr(0, log.find('\n'));
    // Where the kernel runs 32-bit code, the shipped program must be tested:
    // a missing wine32 is a failure of the setup, not a reason to skip.
    if (access(S.wine32.c_str(), X_OK) != 0) {
        // Reported as a failure and also returned, so SkipReason then skips the 32-bit cases
        // instead of letting each one fail.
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
    // The empty folder that D: points at until a case maps its disc; an error here is not checked.
    fs::create_directories(S.runDir + "/no-disc", error);
    std::string log;
    // Making the prefix may take up to 300 s before it counts as failed.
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
    // The path is quoted for the shell so a source folder with spaces still runs; each NAME=VALUE
    // line is read, other names are ignored, and a line without '=' is taken as a name with an
    // empty value.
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
    // When popen fails all three stay empty, which Session::SetUp reports as a failure.
    if (lines)
        pclose(lines);
}

}  // namespace

// The first executable match in PATH order, with /usr/bin:/bin when PATH is unset; "" when there
// is none.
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

// Images -------------------------------------------------------------------

Image Image::Crop(Rect r) const
{
    // No bounds are checked here, so r must lie inside this image.
    Image part(r.width, r.height);
    for (int y = 0; y < r.height; y++) {
        for (int x = 0; x < r.width; x++)
            part.At(x, y) = At(r.x + x, r.y + y);
    }
    return part;
}

void Image::Paste(const Image &from, int x0, int y0)
{
    for (int y = 0; y < from.height; y++) {
        for (int x = 0; x < from.width; x++) {
            // Pixels that would fall outside this image are dropped, so pasting at negative or
            // large offsets clips.
            if (x0 + x >= 0 && x0 + x < width && y0 + y >= 0 && y0 + y < height)
                At(x0 + x, y0 + y) = from.At(x, y);
        }
    }
}

// Little-endian reads; each byte goes through unsigned char so bytes of 0x80 and above do not
// sign-extend.
static uint32_t Le32(const std::string &d, size_t at)
{
    return uint32_t((unsigned char)d[at]) | uint32_t((unsigned char)d[at + 1]) << 8 |
           uint32_t((unsigned char)d[at + 2]) << 16 | uint32_t((unsigned char)d[at + 3]) << 24;
}

static uint16_t Le16(const std::string &d, size_t at)
{
    return uint16_t((unsigned char)d[at] | (unsigned char)d[at + 1] << 8);
}

Image LoadBmp(const std::string &path)
{
    std::optional<std::string> file = ReadFile(path);
    // 54 bytes cover the 14-byte file header and the 40-byte info header, so every field read
    // below lies inside the file.
    if (!file || file->size() < 54 || file->compare(0, 2, "BM") != 0) {
        ADD_FAILURE() << "not a bitmap file: " << path;
        return {};
    }
    const std::string &d = *file;
    // Standard BMP fields: pixel data offset, info header size, width, height, bits per pixel,
    // compression and colours used.
    uint32_t bitsAt = Le32(d, 10), headerSize = Le32(d, 14);
    int32_t width = int32_t(Le32(d, 18)), height = int32_t(Le32(d, 22));
    uint16_t bits = Le16(d, 28);
    uint32_t compression = Le32(d, 30), used = Le32(d, 46);
    // A positive height means rows are stored bottom-up, a negative one top-down.
    bool bottomUp = height > 0;
    height = bottomUp ? height : -height;
    // Rows are padded to 4 bytes; example: 638 pixels at 24 bits are 15312 bits, (15312 + 31) / 32
    // = 479 words, so 1916 bytes, two past the 1914 of pixel data.
    size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    size_t paletteAt = 14 + headerSize;
    // The colours-used field, or 2^bits when it is 0, e.g. 256 entries at 8 bits; 24- and 32-bit
    // files have no palette here.
    size_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    // Compressed, empty or odd-depth files are refused, as are a palette running into the pixel
    // data and pixel data past the end of the file, so every read below stays in the file.
    if (compression != 0 || width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) ||
        paletteAt + colours * 4 > bitsAt || bitsAt + stride * size_t(height) > d.size()) {
        ADD_FAILURE() << "unsupported or truncated bitmap: " << path;
        return {};
    }
    std::vector<uint32_t> palette(colours);
    for (size_t i = 0; i < colours; i++)
        palette[i] = Le32(d, paletteAt + 4 * i) & 0xFFFFFF;
    Image image(width, height);
    for (int y = 0; y < height; y++) {
        // For bottom-up files, image row y is file row height - 1 - y.
        size_t row = bitsAt + stride * size_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; x++) {
            uint32_t rgb;
            if (bits <= 8) {
                // The leftmost pixel lies in the high bits; example at 4 bits, x = 3: bit 12, byte
                // 1, shift 8 - 4 - 4 = 0, so the low nibble.
                size_t bit = size_t(x) * bits;
                unsigned byte = (unsigned char)d[row + bit / 8];
                unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A palette shorter than 2^bits can be indexed past its end, so such a file is
                // refused.
                if (index >= colours) {
                    ADD_FAILURE() << path << ": colour index " << index << " past the palette";
                    return {};
                }
                rgb = palette[index];
            } else {
                // Bytes are blue, green, red and, at 32 bits, a fourth byte that is ignored.
                size_t at = row + size_t(x) * (bits / 8);
                rgb = uint32_t((unsigned char)d[at + 2]) << 16 | uint32_t((unsigned char)d[at + 1]) << 8 |
                      (unsigned char)d[at];
            }
            image.At(x, y) = rgb;
        }
    }
    return image;
}

Image LoadResBmp(const std::string &name)
{
    return LoadBmp(S.resDir + "/" + name);
}

// Binary P6: a header with width, height and maximum 255, then three bytes red, green, blue per
// pixel; nothing reports whether writing worked.
void SavePpm(const Image &image, const std::string &path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (uint32_t rgb : image.pixels) {
        char px[3] = {char(rgb >> 16), char(rgb >> 8), char(rgb)};
        out.write(px, 3);
    }
}

static std::string Hex(uint32_t rgb)
{
    char text[16];
    // Six uppercase hex digits, e.g. 0xFF8000 gives "FF8000".
    snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}

std::string DescribeDifference(const Image &actual, const Image &expected, const std::vector<Zone> &zones)
{
    // A size mismatch is reported alone, as pixels cannot be paired.
    if (actual.width != expected.width || actual.height != expected.height)
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " instead of " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    struct Tally {
        int differ = 0, total = 0, firstX = 0, firstY = 0;
        uint32_t got = 0, want = 0;
    };
    // One tally per zone plus a last one, "rest", for pixels in no zone; a pixel in overlapping
    // zones counts for the first.
    std::vector<Tally> tallies(zones.size() + 1);
    for (int y = 0; y < actual.height; y++) {
        for (int x = 0; x < actual.width; x++) {
            size_t zone = 0;
            while (zone < zones.size() && !zones[zone].rect.Contains(x, y))
                zone++;
            Tally &t = tallies[zone];
            t.total++;
            // The post-increment is 0 only at the first difference, so its place and colours are
            // kept while later ones are just counted.
            if (actual.At(x, y) != expected.At(x, y) && t.differ++ == 0) {
                t.firstX = x;
                t.firstY = y;
                t.got = actual.At(x, y);
                t.want = expected.At(x, y);
            }
        }
    }
    std::string text;
    for (size_t zone = 0; zone < tallies.size(); zone++) {
        const Tally &t = tallies[zone];
        if (t.differ == 0)
            continue;
        // Zones without differences are left out, others joined by "; ", e.g. "rest: 12 of 400
        // pixels differ, first at (3,5) FF0000 instead of 000000"; equal images give "".
        text += (text.empty() ? "" : "; ") + (zone < zones.size() ? zones[zone].name : std::string("rest")) + ": " +
                std::to_string(t.differ) + " of " + std::to_string(t.total) + " pixels differ, first at (" +
                std::to_string(t.firstX) + "," + std::to_string(t.firstY) + ") " + Hex(t.got) + " instead of " +
                Hex(t.want);
    }
    return text;
}

// Session ------------------------------------------------------------------

const std::vector<MenuProgram> &MenuPrograms()
{
    // Built once on first call; each exe may come from AUTORUN_WINE_EXE32 or AUTORUN_WINE_EXE64,
    // and the order sets the indices S.program uses.
    static const std::vector<MenuProgram> programs = {
        {"win32", 32, Tool("AUTORUN_WINE_EXE32", AUTORUN_BUILD_ROOT "/win32/autorun.exe"), AUTORUN_BUILD_ROOT "/win32"},
        {"win64", 64, Tool("AUTORUN_WINE_EXE64", AUTORUN_BUILD_ROOT "/win64/autorun.exe"), AUTORUN_BUILD_ROOT "/win64"},
    };
    return programs;
}

void PrintTo(const MenuProgram &program, std::ostream *out)
{
    *out << program.exe;
}

const MenuProgram &CurrentProgram()
{
    return MenuPrograms()[S.program];
}

const MenuProgram &OtherProgram()
{
    // 1 - index picks the other of the two programs.
    return MenuPrograms()[1 - S.program];
}

void UseProgram(const MenuProgram &program)
{
    for (size_t i = 0; i < MenuPrograms().size(); i++) {
        // Matched by name, compared as strings; an unknown name leaves the current program
        // unchanged.
        if (MenuPrograms()[i].name == std::string(program.name))
            S.program = i;
    }
}

const std::string &MenuExe()
{
    return CurrentProgram().exe;
}

const std::string &ChildBuildDir()
{
    return CurrentProgram().buildDir;
}

std::string ProgramCaseName(const ::testing::TestParamInfo<MenuProgram> &info)
{
    return info.param.name;
}

std::string SkipReason()
{
    // Before the session is ready every case gets the session's reason; after, only 32-bit
    // programs can be skipped, with skip32, which is "" when they can run.
    if (!S.ready)
        return S.skipReason;
    return CurrentProgram().bits == 32 ? S.skip32 : "";
}

const std::string &ThirtyTwoBitSkipReason()
{
    return S.skip32;
}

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

void Session::SetUp()
{
    // Set first so every early return below leaves a reason that points at the reported failure.
    S.skipReason = "the Wine session could not be set up (see the failure above)";
    FindLoaders();
    if (S.wine64.empty() || S.wine32.empty() || S.wineserver.empty()) {
        ADD_FAILURE() << "tools/wine-env.sh did not name the three Wine loaders";
        return;
    }
    S.xvfb = FindInPath("Xvfb");
    std::string missing;
    // A missing Wine or Xvfb is a skip, while a missing build output below is a failure.
    if (access(S.wine64.c_str(), X_OK) != 0 || access(S.wineserver.c_str(), X_OK) != 0)
        missing = "wine64 is not installed (" + S.wine64 + ", " + S.wineserver + ")";
    else if (S.xvfb.empty())
        missing = "Xvfb is not installed";
    if (!missing.empty()) {
        S.skipReason = missing;
        // ctest turns this line into a skip of the whole suite.
        printf("WINE SUITE SKIPPED: %s\n", missing.c_str());
        return;
    }
    S.skipReason = "the Wine session could not be set up (see the failure above)";
    // Both programs must be built, even where the 32-bit one will be skipped.
    for (const MenuProgram &program : MenuPrograms()) {
        if (access(program.exe.c_str(), R_OK) != 0) {
            ADD_FAILURE() << program.exe << " is missing: build it first with `cmake --preset " << program.name
                          << " && cmake --build --preset " << program.name << "`";
            return;
        }
    }
    S.skip32 = ThirtyTwoBitProblem();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder it made.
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
    // Xvfb comes first so S.display, which WineEnvironment passes on, is already set when the
    // prefix is made.
    if (!StartXvfb(&problem) || !MakePrefix(&problem)) {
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
    // Set last, so cases run only when every step above worked.
    S.ready = true;
}

void Session::TearDown()
{
    // Cleared first, so any later SkipReason call gives skipReason.
    S.ready = false;
    if (!S.prefixDir.empty() && fs::exists(S.prefixDir))
        RunTool({S.wineserver, "-k"}, WineEnvironment(), 15);
    if (S.x) {
        XCloseDisplay(S.x);
        S.x = nullptr;
    }
    if (S.xvfbPid > 0) {
        // SIGTERM first; WaitChild gives Xvfb 5 s before killing it.
        kill(S.xvfbPid, SIGTERM);
        if (WaitChild(S.xvfbPid, 5) < 0)
            kill(S.xvfbPid, SIGKILL);
        S.xvfbPid = -1;
    }
    if (S.runDir.empty())
        return;
    // With AUTORUN_WINE_KEEP set to any value, the logs and prefix stay for inspection.
    if (getenv("AUTORUN_WINE_KEEP")) {
        printf("Wine run folder kept: %s\n", S.runDir.c_str());
        return;
    }
    std::error_code error;
    fs::remove_all(S.runDir, error);   // symlinks (dosdevices) are removed, not followed
}

// Files and drives ---------------------------------------------------------

std::string MakeFolder(const std::string &name)
{
    fs::path folder = fs::path(S.runDir) / name;
    std::error_code error;
    // Any folder of that name is removed first, so every call starts empty; errors are ignored and
    // the path is returned regardless.
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    return folder.string();
}

bool CopyFile(const std::string &from, const std::string &to)
{
    std::error_code error;
    fs::create_directories(fs::path(to).parent_path(), error);
    // Parent folders are made first and an existing file is overwritten.
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

bool WriteFile(const std::string &path, const std::string &content)
{
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    // An existing file is replaced; the result is the stream state after writing.
    std::ofstream out(path, std::ios::binary);
    out << content;
    return bool(out);
}

std::optional<std::string> ReadFile(const std::string &path)
{
    // Reads the whole file as bytes; nullopt only when it cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string MakeDisc(const std::string &name, const std::vector<DiscFile> &extra)
{
    // A fresh folder holding the current program as autorun.exe plus the extra files; a failed
    // copy is a test failure, but the folder is still returned.
    std::string disc = MakeFolder(name);
    if (!CopyFile(MenuExe(), disc + "/autorun.exe"))
        ADD_FAILURE() << "cannot copy " << MenuExe() << " to " << disc;
    for (const DiscFile &file : extra) {
        if (!CopyFile(file.from, disc + "/" + file.to))
            ADD_FAILURE() << "cannot copy " << file.from << " to " << disc << "/" << file.to;
    }
    return disc;
}

static std::string DrivePath(char letter)
{
    // Wine's drive links are named by lowercase letter, e.g. 'D' gives prefix/dosdevices/d:.
    return S.prefixDir + "/dosdevices/" + char(tolower((unsigned char)letter)) + ":";
}

bool MapDrive(char letter, const std::string &unixDir)
{
    // Any earlier mapping is removed first, so the link ends up pointing at unixDir.
    UnmapDrive(letter);
    std::error_code error;
    fs::create_directory_symlink(unixDir, DrivePath(letter), error);
    return !error;
}

void UnmapDrive(char letter)
{
    std::error_code error;
    // Removes only the link, not the folder it pointed at; a missing link is ignored.
    fs::remove(DrivePath(letter), error);
}

std::string BuildLocale(const std::string &name)
{
    auto known = S.locales.find(name);
    if (known != S.locales.end())
        return known->second;
    std::string folder = S.runDir + "/locales";
    // Example: "fr_FR.ISO-8859-1" gives input "fr_FR" and charmap "ISO-8859-1", built into
    // runDir/locales/fr_FR.ISO-8859-1; a name without '.' uses UTF-8.
    std::string input = name.substr(0, name.find('.'));
    std::string charmap = name.find('.') == std::string::npos ? "UTF-8" : name.substr(name.find('.') + 1);
    fs::create_directories(folder);
    std::string localedef = FindInPath("localedef");
    std::string log;
    // Without localedef the code is -1 and the build counts as failed.
    int code = localedef.empty() ? -1
                                 : RunTool({localedef, "-i", input, "-f", charmap, folder + "/" + name},
                                           WineEnvironment(), 60, &log);
    // localedef answers 1 for warnings while still writing the locale.
    bool built = (code == 0 || code == 1) && fs::exists(folder + "/" + name);
    if (!built)
        ADD_FAILURE() << "localedef " << name << " failed: " << log;
    // Caches the folder, or "" after a failure, so each name is built at most once.
    S.locales[name] = built ? folder : "";
    return S.locales[name];
}

// Programs -----------------------------------------------------------------

static std::vector<std::string> WineCommand(const Launch &launch)
{
    // Every launch goes through the wine64 loader named by tools/wine-env.sh.
    std::vector<std::string> argv = {S.wine64, launch.program};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    return argv;
}

static Environment LaunchEnvironment(const Launch &launch)
{
    // The launch's variables replace the defaults, then unsetEnv removes names, so an unset wins
    // over a set of the same name.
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
    // Each stream given by the launch replaces the log file; an empty path keeps the log.
    for (auto [path, given] : {std::pair{&streams.in, &launch.stdinPath}, std::pair{&streams.out, &launch.stdoutPath},
                               std::pair{&streams.err, &launch.stderrPath}}) {
        if (!given->empty())
            *path = *given;
    }
    // Runs in the launch's Unix folder, or in the run folder when none is given.
    return Spawn(WineCommand(launch), LaunchEnvironment(launch), launch.unixDir.empty() ? S.runDir : launch.unixDir,
                 streams);
}

Program::~Program()
{
    // Kills the whole group, so a failed case leaves no program running for the next one.
    Kill();
}

bool Program::Start(const Launch &launch)
{
    // Ends any earlier run, then clears the window and status state so nothing of it carries over.
    Kill();
    // Moves the pointer to the screen's top-left corner before the new program starts.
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
    // Polls every 10 ms for a window of the process or its group and stops early when the process
    // exits; with none found the window fields stay cleared.
    WaitUntil([&] { return (found = FindWindowOf(pid_)).has_value() || !Running(); }, timeoutSeconds, 0.01);
    if (!found)
        return false;
    window_ = found->window;
    outer_ = found->rect;
    windowPid_ = found->pid;
    return true;
}

bool Program::Running()
{
    if (pid_ <= 0 || reaped_)
        return false;
    // reaped_ keeps waitpid from being called again on a reaped pid, which could by then name
    // another process; status_ keeps the status for WaitExit.
    pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_ || done < 0)
        reaped_ = true;
    return !reaped_;
}

std::optional<int> Program::WaitExit(double timeoutSeconds)
{
    if (pid_ <= 0)
        return std::nullopt;
    if (!WaitUntil([&] { return !Running(); }, timeoutSeconds, 0.005))
        return std::nullopt;
    // nullopt when never started or still running at the timeout; a signal death gives 128 plus
    // its number.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

// The whole group: a 32-bit program runs in a process of its own in it.
void Program::Kill()
{
    if (Running()) {
        // The negative pid kills the whole group, then the blocking waitpid reaps the leader.
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
}

std::string Program::Output() const
{
    // The whole log of the last start, "" before any.
    return log_.empty() ? "" : ReadFile(log_).value_or("");
}

int RunCommand(const std::vector<std::string> &argv, double timeoutSeconds, std::string *output)
{
    // Runs a Unix command with the Wine environment; output receives the last 2000 bytes of its
    // log.
    return RunTool(argv, WineEnvironment(), timeoutSeconds, output);
}

pid_t StartCommand(const std::vector<std::string> &argv, std::string *logPath)
{
    std::string log = NewLogPath(fs::path(argv.at(0)).filename().string());
    if (logPath)
        *logPath = log;
    // Does not wait; the caller reaps it with WaitCommand.
    return Spawn(argv, WineEnvironment(), S.runDir, LogStreams(log));
}

int WaitCommand(pid_t pid, double timeoutSeconds)
{
    // A failed start gives -1, as a timeout does.
    return pid > 0 ? WaitChild(pid, timeoutSeconds) : -1;
}

int RunWine(const Launch &launch, double timeoutSeconds)
{
    pid_t pid = SpawnWine(launch, NewLogPath(launch.program));
    // Waits up to the timeout, then kills the group and gives -1.
    return pid < 0 ? -1 : WaitChild(pid, timeoutSeconds);
}

int RunWine(const std::vector<std::string> &commandLine, double timeoutSeconds)
{
    Launch launch;
    // The first element is the program and the rest its arguments; an empty list throws from at().
    launch.program = commandLine.at(0);
    launch.args.assign(commandLine.begin() + 1, commandLine.end());
    return RunWine(launch, timeoutSeconds);
}

// The process group of a process, from /proc; -1 when it is gone.
static pid_t GroupOf(pid_t pid)
{
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    // The name in parentheses can hold spaces or ')', so parsing starts after the last ')';
    // example: "1234 (wine64) S 1 1234 …" skips state S and parent 1, giving group 1234.
    size_t name = stat.rfind(')');
    int group = -1;
    if (name == std::string::npos || sscanf(stat.c_str() + name + 1, " %*c %*d %d", &group) != 1)
        return -1;
    return group;
}

// The _NET_WM_PID of an X window; -1 when it has none.
static pid_t OwnerOf(Window window)
{
    Atom pidAtom = XInternAtom(S.x, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    pid_t owner = -1;
    // One 32-bit CARDINAL; Xlib hands format-32 data back as unsigned long, hence the cast.
    if (XGetWindowProperty(S.x, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32)
        owner = pid_t(*(unsigned long *)data);
    if (data)
        XFree(data);
    return owner;
}

std::vector<FoundWindow> WindowsOf(pid_t pid)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<FoundWindow> found;
    // Only top-level windows, children of the root, are searched.
    if (!S.x || !XQueryTree(S.x, DefaultRootWindow(S.x), &root, &parent, &children, &count))
        return found;
    // XQueryTree lists children bottom to top, so walking backwards puts the topmost window first.
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes attributes;
        // Unmapped windows and those of 1 pixel or less are skipped.
        if (!XGetWindowAttributes(S.x, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.width <= 1 || attributes.height <= 1)
            continue;
        pid_t owner = OwnerOf(children[i]);
        // Spawn makes each started process a group leader, so a window owned by another process in
        // its group, like a 32-bit program's, is also found.
        if (owner > 0 && (owner == pid || GroupOf(owner) == pid)) {
            Rect rect{attributes.x, attributes.y, attributes.width, attributes.height};
            found.push_back({children[i], rect, owner});
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<FoundWindow> FindWindowOf(pid_t pid)
{
    std::vector<FoundWindow> found = WindowsOf(pid);
    if (found.empty())
        return std::nullopt;
    // The topmost window of the process or its group.
    return found.front();
}

std::string WindowTitle(unsigned long window)
{
    char *name = nullptr;
    std::string title;
    if (S.x && XFetchName(S.x, window, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

static long StatusKb(pid_t pid, const std::string &field)
{
    std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status").value_or("");
    size_t at = status.find(field + ":");
    // Reads a line such as "VmRSS:   1234 kB" as 1234, as atol skips the spaces; -1 when the
    // process is gone or the field is absent.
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

// Registry -----------------------------------------------------------------

const char *const UninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tervalon";

static const char *ViewSwitch(RegistryView view)
{
    // Selects the 32- or 64-bit registry view for reg.
    return view == RegistryView::Bits32 ? "/reg:32" : "/reg:64";
}

bool RegAddValue(const std::string &key, const std::string &name, const std::string &type, const std::string &data,
                 RegistryView view)
{
    // /f makes reg replace an existing value without asking.
    return RunWine({"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f", ViewSwitch(view)}) == 0;
}

bool RegAddKey(const std::string &key, RegistryView view)
{
    return RunWine({"reg", "add", key, "/f", ViewSwitch(view)}) == 0;
}

bool RegDeleteKey(const std::string &key, RegistryView view)
{
    if (RunWine({"reg", "delete", key, "/f", ViewSwitch(view)}) == 0)
        return true;
    // A failed delete still succeeds when the key is absent, so deleting a missing key counts as
    // done.
    return RunWine({"reg", "query", key, ViewSwitch(view)}) != 0;
}

bool SetUninstallString(const std::string &command, RegistryView view)
{
    return RegAddValue(UninstallKey, "UninstallString", "REG_SZ", command, view);
}

bool DeleteUninstallEntry(RegistryView view)
{
    return RegDeleteKey(UninstallKey, view);
}

// Input and screen ---------------------------------------------------------

void MovePointer(int x, int y)
{
    XTestFakeMotionEvent(S.x, DefaultScreen(S.x), x, y, CurrentTime);
    // XSync waits until the server has taken the event before returning.
    XSync(S.x, False);
}

void ButtonDown(int button)
{
    XTestFakeButtonEvent(S.x, unsigned(button), True, CurrentTime);
    XSync(S.x, False);
}

void ButtonUp(int button)
{
    XTestFakeButtonEvent(S.x, unsigned(button), False, CurrentTime);
    XSync(S.x, False);
}

void Click(int button)
{
    // Presses and releases at wherever the pointer is.
    ButtonDown(button);
    ButtonUp(button);
}

static KeyCode Key(const std::string &name)
{
    // Names are X keysym names such as "Return" or "Control_L"; an unknown name is reported as a
    // failure and gives keycode 0.
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(S.x, sym);
    if (code == 0)
        ADD_FAILURE() << "no key " << name << " on the display's keyboard";
    return code;
}

void PressKey(const std::string &keysym, const std::vector<std::string> &modifiers)
{
    // Modifiers go down in order and up in reverse, e.g. {"Control_L", "Shift_L"} around the key.
    for (const std::string &modifier : modifiers)
        XTestFakeKeyEvent(S.x, Key(modifier), True, CurrentTime);
    XTestFakeKeyEvent(S.x, Key(keysym), True, CurrentTime);
    XTestFakeKeyEvent(S.x, Key(keysym), False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(S.x, Key(*it), False, CurrentTime);
    XSync(S.x, False);
}

unsigned long FocusWindow()
{
    Window focus = 0;
    int revert;
    XGetInputFocus(S.x, &focus, &revert);
    return focus;
}

void TakeActivation()
{
    // Raising and focusing the session's own window takes activation away from every Wine window.
    XRaiseWindow(S.x, S.focusTaker);
    XSetInputFocus(S.x, S.focusTaker, RevertToPointerRoot, CurrentTime);
    XSync(S.x, False);
}

void GiveActivation(unsigned long window)
{
    // Sets the X focus and sends WM_TAKE_FOCUS as a window manager would under the ICCCM, as Xvfb
    // has none.
    XSetInputFocus(S.x, window, RevertToPointerRoot, CurrentTime);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(S.x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(S.x, "WM_TAKE_FOCUS", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(S.x, window, False, NoEventMask, &event);
    XSync(S.x, False);
}

void FillOnWindow(unsigned long window, Rect rect, uint32_t rgb)
{
    GC gc = XCreateGC(S.x, window, 0, nullptr);
    // rgb is used directly as a pixel value, which StartXvfb's 24-bit RGB check makes right.
    XSetForeground(S.x, gc, rgb);
    XFillRectangle(S.x, window, gc, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height));
    XFreeGC(S.x, gc);
    XSync(S.x, False);
}

Image Grab(Rect r)
{
    XImage *shot = XGetImage(S.x, DefaultRootWindow(S.x), r.x, r.y, unsigned(r.width), unsigned(r.height), AllPlanes,
                             ZPixmap);
    if (!shot) {
        ADD_FAILURE() << "XGetImage failed for " << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
        return {};
    }
    Image image(r.width, r.height);
    for (int y = 0; y < r.height; y++) {
        // 32-bit little-endian rows are read directly, other layouts through XGetPixel; masking to
        // 24 bits gives LoadBmp's 0xRRGGBB form.
        if (shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst) {
            const uint32_t *row = reinterpret_cast<const uint32_t *>(shot->data + size_t(y) * shot->bytes_per_line);
            for (int x = 0; x < r.width; x++)
                image.At(x, y) = row[x] & 0xFFFFFF;
        } else {
            for (int x = 0; x < r.width; x++)
                image.At(x, y) = uint32_t(XGetPixel(shot, x, y)) & 0xFFFFFF;
        }
    }
    XDestroyImage(shot);
    return image;
}

bool WaitUntil(const std::function<bool()> &done, double timeoutSeconds, double pollSeconds)
{
    double end = Now() + timeoutSeconds;
    for (;;) {
        // done runs before the first check of the clock, so a zero timeout still tests once.
        if (done())
            return true;
        if (Now() > end)
            return false;
        Sleep(pollSeconds);
    }
}

std::string WaitForScreen(Rect screenRect, const Image &expected, const std::vector<Zone> &zones,
                          double timeoutSeconds)
{
    Image shot;
    // Equal pixel vectors also mean equal size; the last grab is kept for the report.
    if (WaitUntil([&] { return (shot = Grab(screenRect)).pixels == expected.pixels; }, timeoutSeconds))
        return "";
    std::string difference = DescribeDifference(shot, expected, zones);
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The current case's name, or "session" outside any case, becomes part of the file names.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
    for (char &c : name) {
        if (!isalnum((unsigned char)c) && c != '.')
            c = '_';
    }
    // Counts across the whole run, so each failure gets its own files.
    static int failures = 0;
    std::string base = std::string(AUTORUN_WINE_FAILURE_DIR) + "/" + name + "-" + std::to_string(++failures);
    std::error_code error;
    fs::create_directories(AUTORUN_WINE_FAILURE_DIR, error);
    SavePpm(shot, base + "-screen.ppm");
    SavePpm(expected, base + "-expected.ppm");
    return difference + " (screen and expected picture saved as " + base + "-*.ppm)";
}

}  // namespace winetest
