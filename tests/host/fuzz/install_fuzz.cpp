// The installation record as the menu refreshes it, and the menu built on
// it: a run of registry changes (values of any type and length, a value or
// the key removed, the key with other rights), messages (repaints, hit tests
// with the window and the pointer anywhere on a screen of signed 16-bit
// coordinates, presses, and any other message number), and the launcher's
// folder and language. A plain model, written apart from the program, says
// after every step what the record holds (each read on its own, nothing left
// from an earlier longer value), which button the pointer is over and which
// pictures a hit test draws, what a press does (the folder Install joins and
// its length guard, the folder Play starts in, the command Uninstall runs),
// and that every other message does nothing at all.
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

struct Model {
    bool key;
    REGSAM granted;
    bool value;
    std::vector<BYTE> data;
    int state;  // 0 none, 1 found, 2 no command
    std::string program, first, second, folder;
    int hover;  // -1 none, 0 Play ... 3 Exit
    int left, top;  // the window's outer rectangle on the screen
};

// The buttons' rectangles in the client area and their pictures.
const int ButtonLefts[4] = {16, 176, 336, 488};
const int ButtonTop = 346, ButtonWidth = 128, ButtonHeight = 96;
const int Unavailable[4] = {117, 120, 124, 126};
const int Normal[4] = {118, 120, 123, 126};
const int Highlighted[4] = {121, 122, 125, 128};

enum Handling { NOTHING, REPAINT, HIT_TEST, PRESS };

Handling HandlingOf(UINT message)
{
    switch (message) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_PAINT:
    case WM_INITDIALOG:
        return REPAINT;
    case WM_NCHITTEST:
        return HIT_TEST;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return PRESS;
    default:
        return NOTHING;
    }
}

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

bool Offered(const Model &model, int slot)
{
    return (slot != 0 && slot != 2) || model.state == 1;
}

// Whether the pointer is inside a button, edges outside. It comes in screen
// coordinates, each half a signed 16-bit number, and is measured from the
// window's outer rectangle.
bool Inside(const Model &model, int slot, LPARAM lParam)
{
    int px = (int16_t)(lParam & 0xFFFF) - model.left;
    int py = (int16_t)((lParam >> 16) & 0xFFFF) - model.top;
    return px > ButtonLefts[slot] && px < ButtonLefts[slot] + ButtonWidth && py > ButtonTop &&
           py < ButtonTop + ButtonHeight;
}

int Hover(const Model &model, LPARAM lParam)
{
    for (int slot = 0; slot < 4; slot++) {
        if (Inside(model, slot, lParam) && Offered(model, slot))
            return slot;
    }
    return -1;
}

// What a hit test draws, button by button: the highlighted picture where the
// pointer is on an offered button, nothing where it is on one not offered,
// the resting picture elsewhere.
void CheckHitTestDraws(const Model &model, LPARAM lParam)
{
    std::vector<HostDraw> draws = HostDraws();
    size_t next = 0;
    for (int slot = 0; slot < 4; slot++) {
        int picture = Offered(model, slot) ? Normal[slot] : Unavailable[slot];
        if (Inside(model, slot, lParam))
            picture = Offered(model, slot) ? Highlighted[slot] : 0;
        if (picture == 0)
            continue;
        FUZZ_CHECK(next < draws.size());
        FUZZ_CHECK(draws[next].bitmapId == picture && draws[next].left == ButtonLefts[slot] &&
                   draws[next].top == ButtonTop && draws[next].width == ButtonWidth &&
                   draws[next].height == ButtonHeight);
        next++;
    }
    FUZZ_CHECK(next == draws.size());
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

// Hands the menu one message and checks what it did against the model.
// False when a press ended the launcher.
bool Deliver(Model &model, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = HostWindow();
    std::string launcherDir = LauncherDir;
    // The substitute keeps every start of the run: only this message's count.
    size_t earlierStarts = HostStarts().size();
    bool ended = HostDialogEnded();
    INT_PTR answer = TRUE;
    HostExit exit = HostRunUntilExit([&] { answer = MenuDialogProc(window, message, wParam, lParam); });
    FUZZ_CHECK(exit.exited || answer == FALSE);
    Handling handling = HandlingOf(message);
    if (handling == REPAINT) {
        Refresh(model);
        CheckRecord(model);
        FUZZ_CHECK(Repainted());
        return true;
    }
    if (handling == HIT_TEST) {
        model.hover = Hover(model, lParam);
        FUZZ_CHECK(HoverSlot == model.hover);
        CheckHitTestDraws(model, lParam);
        return true;
    }
    if (handling == NOTHING) {
        FUZZ_CHECK(!exit.exited && HostCalls().empty() && HostStarts().size() == earlierStarts);
        FUZZ_CHECK(HoverSlot == model.hover && HostDialogEnded() == ended);
        CheckRecord(model);
        return true;
    }
    std::vector<std::string> changes = DirectoryChanges();
    std::vector<HostStart> starts(HostStarts().begin() + (long)earlierStarts, HostStarts().end());
    bool refreshed = false;
    if (model.hover == 0) {
        FUZZ_CHECK(!changes.empty() && changes[0] == model.folder);
        FUZZ_CHECK(FirstProbe() == ".\\tervalon.com");
        FUZZ_CHECK(starts.empty() || starts[0].commandLine == "tervalon");
        FUZZ_CHECK(exit.exited || (changes.size() == 2 && changes[1] == launcherDir && HostDraws().empty()));
    } else if (model.hover == 1) {
        std::string folder = launcherDir + "\\" + InstallFolderNames[CurrentLanguage];
        if (folder.size() >= 264) {
            FUZZ_CHECK(!exit.exited && HostCalls().empty());
        } else {
            FUZZ_CHECK(!changes.empty() && changes[0] == folder);
            FUZZ_CHECK(FirstProbe() == ".\\setup.exe");
            FUZZ_CHECK(starts.empty() ||
                       (starts[0].application == ".\\setup.exe" && starts[0].commandLine == "setup.exe"));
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
        return false;
    if (refreshed) {
        Refresh(model);
        CheckRecord(model);
    }
    return true;
}

// The current directory every input starts in.
void BuildWorld()
{
    HostAddFolder("C:\\WORK");
    HostSetCurrentDirectory("C:\\WORK");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input = {data, size, 0};
    FuzzWorld world(BuildWorld);
    AppInstance = (HINSTANCE)(uintptr_t)0x400000;
    HoverSlot = SLOT_NONE;
    CurrentInstallState = INSTALL_NONE;
    memset(&UninstallCommand, 0, sizeof UninstallCommand);
    memset(InstallDir, 0, sizeof InstallDir);
    strcpy(LauncherDir, "D:\\DISC");
    CurrentLanguage = 2;
    Model model = {};
    model.granted = KEY_ALL_ACCESS;
    model.hover = -1;
    model.left = 193;
    model.top = 142;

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
            model.key = model.value = false;
            model.granted = 0;
            model.data.clear();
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
            // A repaint, or (with bit 3) any message number with any
            // parameters, a negative lParam reaching the upper half of a
            // 64-bit one.
            const UINT repaints[5] = {WM_PAINT, WM_ACTIVATE, WM_SETFOCUS, WM_INITDIALOG, WM_PAINT};
            if ((op & 8) == 0) {
                Deliver(model, repaints[NextByte(input) % 5], 0, 0);
                break;
            }
            UINT message = NextWord(input);
            WPARAM wParam = NextByte(input);
            LPARAM lParam = (int32_t)NextWord(input);
            if (!Deliver(model, message, wParam, lParam))
                return 0;
            break;
        }
        case 5: {
            // A hit test, after (with bit 3) the window has moved anywhere
            // on a screen of signed 16-bit coordinates.
            if ((op & 8) != 0) {
                model.left = (int16_t)(NextByte(input) | NextByte(input) << 8);
                model.top = (int16_t)(NextByte(input) | NextByte(input) << 8);
                HostSetWindowRect(RECT{model.left, model.top, model.left + 638, model.top + 484});
            }
            unsigned x = NextByte(input) | NextByte(input) << 8;
            unsigned y = NextByte(input) | NextByte(input) << 8;
            Deliver(model, WM_NCHITTEST, 0, (LPARAM)(y << 16 | x));
            break;
        }
        case 6: {
            const UINT presses[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            if (!Deliver(model, presses[NextByte(input) % 3], 0, 0))
                return 0;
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
            std::string language = std::string(LauncherDir) + "\\" + InstallFolderNames[CurrentLanguage];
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
