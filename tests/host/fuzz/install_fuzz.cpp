// The installation record as the menu refreshes it, and the menu built on
// it: a run of registry changes (values of any type and length, a value or
// the key removed, the key with other rights), repaints, pointer positions
// and presses, and the launcher's folder and language. A plain model, written
// apart from the program, says after every step what the record holds (each
// read on its own, nothing left from an earlier longer value), which button
// the pointer is over, and what a press does: the folder Install joins and
// its length guard, the folder Play starts in, the command Uninstall runs.
#include <string.h>

#include <vector>

#include "actions/actions.h"
#include "fuzz_input.h"
#include "install/install.h"
#include "launcher/launcher.h"
#include "menu/menu.h"
#include "substitute/substitute.h"

namespace {

const char *const KeyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tervalon";
const char *const FolderNames[10] = {"Brazilian Portuguese", "Dutch", "English", "French", "German",
                                     "Italian", "Japanese", "LA Spanish", "Spanish", "Swedish"};

struct Model {
    bool key;
    REGSAM granted;
    bool value;
    std::vector<BYTE> data;
    int state;  // 0 none, 1 found, 2 no command
    std::string program, first, second, folder;
    int hover;  // -1 none, 0 Play ... 3 Exit
};

std::string Piece(const std::string &text, size_t from, size_t to)
{
    if (from >= text.size())
        return "";
    std::string piece = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    return piece.substr(0, 255);
}

// One refresh: the key must open for reading, and the value must fit 257
// bytes; its text is its data up to the first zero byte or their end.
void Refresh(Model &model)
{
    if (!model.key || (model.granted & KEY_QUERY_VALUE) == 0) {
        model.state = 0;
        return;
    }
    if (!model.value || model.data.size() > 257) {
        model.state = 2;
        return;
    }
    model.state = 1;
    std::string text(model.data.begin(), model.data.end());
    text = text.substr(0, text.find('\0'));
    size_t dash = text.find('-');
    size_t dash2 = dash == std::string::npos ? std::string::npos : text.find('-', dash + 1);
    model.program = Piece(text, 0, dash);
    model.first = dash == std::string::npos ? "" : Piece(text, dash, dash2);
    model.second = dash2 == std::string::npos ? "" : Piece(text, dash2, std::string::npos);
    size_t colon = model.first.find(':');
    if (colon == std::string::npos || colon == 0) {
        model.folder = "";
        return;
    }
    model.folder = model.first.substr(colon - 1);
    size_t backslash = model.folder.rfind('\\');
    model.folder = model.folder.substr(0, backslash == std::string::npos ? 1 : backslash + 1);
}

void CheckRecord(const Model &model)
{
    FUZZ_CHECK((int)CurrentInstallState == model.state);
    FUZZ_CHECK(model.program == UninstallCommand.Program);
    FUZZ_CHECK(model.first == UninstallCommand.FirstOption);
    FUZZ_CHECK(model.second == UninstallCommand.SecondOption);
    FUZZ_CHECK(model.folder == InstallDir);
    FUZZ_CHECK(HostLiveObjects().keys == 0);
}

// The buttons' rectangles in the window, edges outside; the pointer comes in
// screen coordinates, each a signed 16-bit number, and the window stands at
// 193, 142.
int Hover(const Model &model, unsigned x, unsigned y)
{
    const int lefts[4] = {16, 176, 336, 488};
    int px = (int16_t)x - 193, py = (int16_t)y - 142;
    for (int slot = 0; slot < 4; slot++) {
        bool inside = px > lefts[slot] && px < lefts[slot] + 128 && py > 346 && py < 346 + 96;
        bool offered = (slot != 0 && slot != 2) || model.state == 1;
        if (inside && offered)
            return slot;
    }
    return -1;
}

std::vector<std::string> DirectoryChanges()
{
    std::vector<std::string> texts;
    for (const HostCall &call : HostCallsOf(OP_SetCurrentDirectoryA))
        texts.push_back(call.text);
    return texts;
}

std::string FirstProbe()
{
    std::vector<HostCall> probes = HostCallsOf(OP_GetFileAttributesA);
    return probes.empty() ? "" : probes[0].text;
}

bool Repainted()
{
    std::vector<HostDraw> draws = HostDraws();
    return draws.size() == 5 && draws[0].bitmapId == 110;
}

bool IsDrivePath(const std::string &path)
{
    return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && path[2] == '\\';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input = {data, size, 0};
    FuzzWorld world;
    AppInstance = (HINSTANCE)(uintptr_t)0x400000;
    HoverSlot = SLOT_NONE;
    CurrentInstallState = INSTALL_NONE;
    memset(&UninstallCommand, 0, sizeof UninstallCommand);
    memset(InstallDir, 0, sizeof InstallDir);
    strcpy(LauncherDir, "D:\\DISC");
    CurrentLanguage = 2;
    HostAddFolder("C:\\WORK");
    HostSetCurrentDirectory("C:\\WORK");
    Model model = {};
    model.granted = KEY_ALL_ACCESS;
    model.hover = -1;
    HWND window = HostWindow();

    for (int steps = 0; input.at < input.size && steps < 64; steps++) {
        uint8_t op = NextByte(input);
        HostClearCalls();
        switch (op % 8) {
        case 0: {
            DWORD type = NextByte(input) % 5;
            size_t length = NextByte(input) | (NextByte(input) & 1) << 8;
            std::vector<BYTE> bytes;
            for (size_t i = 0; i < length && input.at < input.size; i++)
                bytes.push_back(NextByte(input));
            HostRegSetValue(KeyPath, "UninstallString", type, bytes);
            if (!model.key)
                model.granted = KEY_ALL_ACCESS;
            model.key = model.value = true;
            model.data = bytes;
            break;
        }
        case 1:
            HostRegDeleteValue(KeyPath, "UninstallString");
            model.value = false;
            break;
        case 2:
            HostRegDeleteKey(KeyPath);
            model = Model{false, 0, false, {}, model.state, model.program, model.first, model.second, model.folder,
                          model.hover};
            break;
        case 3: {
            const REGSAM grants[3] = {KEY_ALL_ACCESS, KEY_READ, KEY_SET_VALUE};
            REGSAM granted = grants[NextByte(input) % 3];
            HostRegDeleteKey(KeyPath);
            HostRegCreateKey(KeyPath, granted);
            model.key = true;
            model.granted = granted;
            model.value = false;
            break;
        }
        case 4: {
            const UINT repaints[5] = {WM_PAINT, WM_ACTIVATE, WM_SETFOCUS, WM_INITDIALOG, WM_PAINT};
            MenuDialogProc(window, repaints[NextByte(input) % 5], 0, 0);
            Refresh(model);
            CheckRecord(model);
            FUZZ_CHECK(Repainted());
            break;
        }
        case 5: {
            unsigned x = NextByte(input) | NextByte(input) << 8;
            unsigned y = NextByte(input) | NextByte(input) << 8;
            MenuDialogProc(window, WM_NCHITTEST, 0, (LPARAM)(y << 16 | x));
            model.hover = Hover(model, x, y);
            FUZZ_CHECK(HoverSlot == model.hover);
            break;
        }
        case 6: {
            const UINT presses[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            UINT press = presses[NextByte(input) % 3];
            std::string launcherDir = LauncherDir;
            // The substitute keeps every start of the run: only this press's count.
            size_t earlierStarts = HostStarts().size();
            HostExit exit = HostRunUntilExit([&] { MenuDialogProc(window, press, 0, 0); });
            std::vector<std::string> changes = DirectoryChanges();
            std::vector<HostStart> starts(HostStarts().begin() + (long)earlierStarts, HostStarts().end());
            bool refreshed = false;
            if (model.hover == 0) {
                FUZZ_CHECK(!changes.empty() && changes[0] == model.folder);
                FUZZ_CHECK(FirstProbe() == ".\\tervalon.com");
                FUZZ_CHECK(starts.empty() || starts[0].commandLine == "tervalon");
                FUZZ_CHECK(exit.exited || (changes.size() == 2 && changes[1] == launcherDir && HostDraws().empty()));
            } else if (model.hover == 1) {
                std::string folder = launcherDir + "\\" + FolderNames[CurrentLanguage];
                if (folder.size() >= 264) {
                    FUZZ_CHECK(!exit.exited && HostCalls().empty());
                } else {
                    FUZZ_CHECK(!changes.empty() && changes[0] == folder);
                    FUZZ_CHECK(FirstProbe() == ".\\setup.exe");
                    FUZZ_CHECK(starts.empty() || (starts[0].application == ".\\setup.exe" &&
                                                  starts[0].commandLine == "setup.exe"));
                    FUZZ_CHECK(exit.exited || (changes.size() == 2 && changes[1] == launcherDir && Repainted()));
                    refreshed = true;
                }
            } else if (model.hover == 2) {
                FUZZ_CHECK(!exit.exited && changes.empty() && Repainted());
                refreshed = true;
                std::string line = model.program.empty() ? "" : model.program + " " + model.first + " " + model.second;
                for (const HostStart &start : starts)
                    FUZZ_CHECK(start.viaShell || start.commandLine == line);
            } else if (model.hover == 3) {
                FUZZ_CHECK(HostDialogEnded() && HostCalls().size() == 1);
            } else {
                FUZZ_CHECK(HostCalls().empty());
            }
            if (exit.exited)
                return 0;
            if (refreshed) {
                Refresh(model);
                CheckRecord(model);
            }
            break;
        }
        default: {
            // The disc's folder, of up to 258 characters, the language, and
            // the programs the presses may find.
            uint8_t world = NextByte(input);
            std::string launcherDir = "D:\\DISC" + std::string(NextByte(input), 'd');
            strcpy(LauncherDir, launcherDir.substr(0, 258).c_str());
            CurrentLanguage = NextByte(input) % 10;
            DWORD createError = (world & 8) != 0 ? ERROR_ELEVATION_REQUIRED : 0;
            HostProgram program = {0, createError, 0, {}, (world & 16) != 0};
            std::string language = std::string(LauncherDir) + "\\" + FolderNames[CurrentLanguage];
            if ((world & 1) != 0)
                HostAddProgram(language + "\\setup.exe", program);
            if ((world & 2) != 0 && IsDrivePath(model.folder))
                HostAddProgram(model.folder + "tervalon.exe", program);
            if ((world & 4) != 0 && IsDrivePath(model.program))
                HostAddProgram(model.program, program);
            break;
        }
        }
    }
    return 0;
}
