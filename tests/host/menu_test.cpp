#include "menu/menu.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "art_bitmap.h"
#include "launcher/launcher.h"
#include "program/program.h"
#include "substitute/substitute.h"

// The program's own start value, read before any test can change it.
static const int StartHoverSlot = HoverSlot;

static const char *const KeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tervalon";
static const RECT Outer = {193, 142, 831, 626};

// A hit-test lParam as the system packs a screen position: each coordinate
// in 16 bits, x low, y high, negative ones in two's complement.
static LPARAM ScreenPointer(int x, int y)
{
    return (LPARAM)(((DWORD)(WORD)y << 16) | (DWORD)(WORD)x);
}

// A hit-test lParam for a point given relative to the outer window rectangle.
static LPARAM PointerAt(int px, int py)
{
    return ScreenPointer(Outer.left + px, Outer.top + py);
}

// Where each button lights, both ends included, measured from the outer
// window rectangle: what a user finds with the pointer.
struct HitZone {
    const char *name;
    int slot;
    int left, right, top, bottom;
};
static const HitZone HitZones[] = {
    {"Play", SLOT_PLAY, 17, 143, 347, 441},
    {"Install", SLOT_INSTALL, 177, 303, 347, 441},
    {"Uninstall", SLOT_UNINSTALL, 337, 463, 347, 441},
    {"Exit", SLOT_EXIT, 489, 615, 347, 441},
};

struct ZonePoint {
    const char *edge;
    int px, py;
    bool inside;
};

// On each side of a zone, halfway along it: the last point inside and the
// first one past it.
static std::vector<ZonePoint> EdgePoints(const HitZone &zone)
{
    int midX = (zone.left + zone.right) / 2, midY = (zone.top + zone.bottom) / 2;
    return {
        {"left, inside", zone.left, midY, true},     {"left, outside", zone.left - 1, midY, false},
        {"right, inside", zone.right, midY, true},   {"right, outside", zone.right + 1, midY, false},
        {"top, inside", midX, zone.top, true},       {"top, outside", midX, zone.top - 1, false},
        {"bottom, inside", midX, zone.bottom, true}, {"bottom, outside", midX, zone.bottom + 1, false},
    };
}

struct Draw {
    int id;
    int slot;
};

static void ExpectDraws(const std::vector<Draw> &expected)
{
    std::vector<HostDraw> draws = HostDraws();
    ASSERT_EQ(draws.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(testing::Message() << "draw " << i);
        const MenuSlot &slot = MenuSlots[expected[i].slot];
        EXPECT_EQ(draws[i].bitmapId, expected[i].id);
        EXPECT_EQ(draws[i].left, slot.left);
        EXPECT_EQ(draws[i].top, slot.top);
        EXPECT_EQ(draws[i].width, slot.width);
        EXPECT_EQ(draws[i].height, slot.height);
    }
}

class Menu : public testing::Test {
protected:
    void SetUp() override
    {
        HostReset();
        HostSetWindowRect(Outer);
        AppInstance = (HINSTANCE)(uintptr_t)0x400000;
        HoverSlot = SLOT_NONE;
        CurrentInstallState = INSTALL_NONE;
        window = HostWindow();
    }

    void TearDown() override
    {
        HostBalance live = HostLiveObjects();
        EXPECT_EQ(live.keys, 0);
        EXPECT_EQ(live.windowDcs, 0);
        EXPECT_EQ(live.memoryDcs, 0);
        EXPECT_EQ(live.bitmaps, 0);
        EXPECT_EQ(live.misuses, 0);
    }

    void Install(bool installed)
    {
        if (installed) {
            HostRegCreateKey(KeyPath);
            HostRegSetString(KeyPath, "UninstallString", "C:\\WIN\\REMOVE.EXE -aC:\\GAMES\\DEMO\\R.LOG -bX");
        } else {
            HostRegDeleteKey(KeyPath);
        }
    }

    INT_PTR Send(UINT message, LPARAM lParam = 0, WPARAM wParam = 0)
    {
        return MenuDialogProc(window, message, wParam, lParam);
    }

    HWND window;
};

// Each bitmap id of the program, with its width and height, as the build
// takes them: the file that res/autorun.rc names for the id's symbol in
// res/resource.h, and the size in that file's header.
struct PictureSize {
    int width, height;
};

static std::map<int, PictureSize> PictureSizes()
{
    const std::string res = AUTORUN_SOURCE_DIR "/res/";
    std::map<std::string, int> ids;
    std::ifstream header(res + "resource.h");
    for (std::string line; std::getline(header, line);) {
        char name[64];
        int id;
        if (sscanf(line.c_str(), "#define %63s %d", name, &id) == 2)
            ids[name] = id;
    }
    std::map<int, PictureSize> sizes;
    std::ifstream script(res + "autorun.rc");
    for (std::string line; std::getline(script, line);) {
        char name[64], file[64];
        if (sscanf(line.c_str(), "%63s BITMAP \"%63[^\"]\"", name, file) != 2 || ids.count(name) == 0)
            continue;
        std::vector<uint8_t> bytes = ArtReadFile(res + file);
        EXPECT_GE(bytes.size(), 26u) << file;
        int height = (int32_t)ArtLe(bytes, 22, 4);
        sizes[ids[name]] = {(int32_t)ArtLe(bytes, 18, 4), height < 0 ? -height : height};
    }
    return sizes;
}

// Each picture fills its rectangle exactly; the background covers the client
// area, 632 by 478 at 96 dots per inch, and every button lies inside it, apart
// from the others, so that it shows whole and a point finds one button.
TEST(SlotTable, RectanglesFitTheirPicturesAndTheWindow)
{
    const int clientWidth = MENU_CLIENT_WIDTH, clientHeight = MENU_CLIENT_HEIGHT;
    EXPECT_EQ(clientWidth, 632);
    EXPECT_EQ(clientHeight, 478);
    const std::map<int, PictureSize> sizes = PictureSizes();
    ASSERT_FALSE(sizes.empty()) << "no bitmaps found in res/";
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        const MenuSlot &r = MenuSlots[slot];
        const int pictures[] = {r.unavailable, r.normal, r.highlighted};
        // The background has one picture; its other columns are never drawn.
        const int drawn = slot == SLOT_BACKGROUND ? 1 : 3;
        for (int i = 0; i < drawn; i++) {
            int id = pictures[i];
            SCOPED_TRACE(testing::Message() << "slot " << slot << ", bitmap " << id);
            auto size = sizes.find(id);
            ASSERT_NE(size, sizes.end()) << "no picture in res/ has this id";
            EXPECT_EQ(size->second.width, r.width);
            EXPECT_EQ(size->second.height, r.height);
        }
    }
    const MenuSlot &background = MenuSlots[SLOT_BACKGROUND];
    EXPECT_LE(background.left, 0);
    EXPECT_LE(background.top, 0);
    EXPECT_GE(background.left + background.width, clientWidth);
    EXPECT_GE(background.top + background.height, clientHeight);
    for (int slot = 0; slot < BUTTON_COUNT; slot++) {
        SCOPED_TRACE(testing::Message() << "button " << slot);
        const MenuSlot &r = MenuSlots[slot];
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.left + r.width, clientWidth);
        EXPECT_LE(r.top + r.height, clientHeight);
        for (int other = slot + 1; other < BUTTON_COUNT; other++) {
            const MenuSlot &o = MenuSlots[other];
            bool apart = r.left + r.width <= o.left || o.left + o.width <= r.left || r.top + r.height <= o.top ||
                         o.top + o.height <= r.top;
            EXPECT_TRUE(apart) << "overlaps button " << other;
        }
    }
}

TEST_F(Menu, RepaintDrawsBackgroundThenButtonsForTheState)
{
    const struct {
        bool installed;
        InstallState state;
        int play;
        int uninstall;
    } cases[] = {
        {false, INSTALL_NONE, 117, 124},
        {true, INSTALL_FOUND, 118, 123},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.installed ? "installed" : "not installed");
        Install(c.installed);
        HoverSlot = SLOT_EXIT;
        HostClearCalls();
        EXPECT_EQ(Send(WM_PAINT), FALSE);
        EXPECT_EQ(CurrentInstallState, c.state);
        ExpectDraws({{110, SLOT_BACKGROUND}, {120, SLOT_INSTALL}, {126, SLOT_EXIT}, {c.play, SLOT_PLAY},
                     {c.uninstall, SLOT_UNINSTALL}});
        EXPECT_EQ(HoverSlot, SLOT_EXIT) << "a repaint leaves the hover slot alone";
        // The registry is read first, afresh.
        ASSERT_FALSE(HostCalls().empty());
        EXPECT_EQ(HostCalls().front().op, OP_RegOpenKeyExA);
    }
}

TEST_F(Menu, ValueMissingDrawsAsNotInstalled)
{
    HostRegCreateKey(KeyPath);
    Send(WM_INITDIALOG);
    EXPECT_EQ(CurrentInstallState, INSTALL_NO_COMMAND);
    ExpectDraws({{110, SLOT_BACKGROUND}, {120, SLOT_INSTALL}, {126, SLOT_EXIT}, {117, SLOT_PLAY}, {124, SLOT_UNINSTALL}});
}

// A hit test draws the four buttons, each loaded, copied to its place and
// freed within its own draw.
TEST_F(Menu, EveryDrawLoadsCopiesAndFreesInOrder)
{
    Install(true);
    Send(WM_PAINT);
    HostClearCalls();
    Send(WM_NCHITTEST, PointerAt(400, 390));
    const struct {
        int id, left, top;
    } pictures[] = {{118, 16, 346}, {120, 176, 346}, {125, 336, 346}, {126, 488, 346}};
    const HostOp order[] = {OP_GetDC, OP_LoadBitmapA, OP_CreateCompatibleDC, OP_SelectObject,
                            OP_BitBlt, OP_DeleteDC, OP_ReleaseDC, OP_DeleteObject};
    const size_t perDraw = sizeof order / sizeof order[0];
    const std::vector<HostCall> &all = HostCalls();
    ASSERT_EQ(all.size(), 1 + 4 * perDraw);
    EXPECT_EQ(all[0].op, OP_GetWindowRect);
    for (size_t draw = 0; draw < 4; draw++) {
        SCOPED_TRACE(testing::Message() << "draw " << draw);
        const HostCall *calls = &all[1 + draw * perDraw];
        for (size_t i = 0; i < perDraw; i++)
            EXPECT_EQ(calls[i].op, order[i]) << "call " << i;
        uintptr_t windowDc = calls[0].result, bitmap = calls[1].result, memoryDc = calls[2].result;
        EXPECT_EQ(calls[0].handle, (uintptr_t)window);
        EXPECT_EQ(calls[1].handle, (uintptr_t)AppInstance);
        EXPECT_EQ(calls[1].values[0], pictures[draw].id);
        EXPECT_EQ(calls[2].handle, windowDc);
        EXPECT_EQ(calls[3].handle, memoryDc);
        EXPECT_EQ(calls[3].other, bitmap);
        EXPECT_EQ(calls[4].handle, windowDc);
        EXPECT_EQ(calls[4].other, memoryDc);
        const int blit[] = {pictures[draw].id, pictures[draw].left, pictures[draw].top, 128, 96, 0, 0, (int)SRCCOPY};
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(calls[4].values[i], blit[i]) << "blit value " << i;
        EXPECT_EQ(calls[5].handle, memoryDc);
        EXPECT_EQ(calls[6].handle, (uintptr_t)window);
        EXPECT_EQ(calls[6].other, windowDc);
        EXPECT_EQ(calls[7].handle, bitmap);
    }
}

TEST_F(Menu, FailingDrawCallsLeakNothing)
{
    const HostOp failing[] = {OP_GetDC, OP_LoadBitmapA, OP_CreateCompatibleDC, OP_SelectObject, OP_BitBlt};
    for (HostOp op : failing) {
        SCOPED_TRACE(testing::Message() << "failing op " << op);
        HostReset();
        HostFail(op, ERROR_NOT_ENOUGH_MEMORY);
        Send(WM_PAINT);
        EXPECT_EQ(HostCallsOf(op).size(), 5u) << "each of the five draws went ahead";
        HostBalance live = HostLiveObjects();
        EXPECT_EQ(live.windowDcs + live.memoryDcs + live.bitmaps, 0);
    }
    HostReset();
}

// Each zone's first and last point inside, and the point just past it, on
// every side.
TEST_F(Menu, HitTestEdgesOfEveryButton)
{
    for (bool installed : {false, true}) {
        Install(installed);
        Send(WM_ACTIVATE);
        for (const auto &zone : HitZones) {
            bool usable = installed || zone.slot == SLOT_INSTALL || zone.slot == SLOT_EXIT;
            // The edges, and the corners just inside and just past.
            std::vector<ZonePoint> points = EdgePoints(zone);
            points.insert(points.end(), {{"top left, inside", zone.left, zone.top, true},
                                         {"bottom right, inside", zone.right, zone.bottom, true},
                                         {"top left, outside", zone.left - 1, zone.top - 1, false},
                                         {"bottom right, outside", zone.right + 1, zone.bottom + 1, false}});
            for (const auto &p : points) {
                SCOPED_TRACE(testing::Message() << (installed ? "installed" : "not installed") << ", " << zone.name
                                                << ", " << p.edge << " (" << p.px << "," << p.py << ")");
                HoverSlot = SLOT_PLAY;
                HostClearCalls();
                EXPECT_EQ(Send(WM_NCHITTEST, PointerAt(p.px, p.py)), FALSE);
                bool lit = p.inside && usable;
                EXPECT_EQ(HoverSlot, lit ? zone.slot : SLOT_NONE);
                std::vector<Draw> expected;
                for (int other = 0; other < BUTTON_COUNT; other++) {
                    bool otherUsable = installed || other == SLOT_INSTALL || other == SLOT_EXIT;
                    if (other == zone.slot && p.inside) {
                        if (lit)
                            expected.push_back({MenuSlots[other].highlighted, other});
                    } else {
                        expected.push_back({otherUsable ? MenuSlots[other].normal : MenuSlots[other].unavailable, other});
                    }
                }
                ExpectDraws(expected);
            }
        }
    }
}

TEST_F(Menu, HitTestDrawSequences)
{
    const struct {
        const char *name;
        bool installed;
        int px, py;
        int hover;
        std::vector<Draw> draws;
    } cases[] = {
        {"installed, on Uninstall", true, 400, 390, SLOT_UNINSTALL,
         {{118, SLOT_PLAY}, {120, SLOT_INSTALL}, {125, SLOT_UNINSTALL}, {126, SLOT_EXIT}}},
        {"not installed, on Play: Play is not drawn", false, 80, 390, SLOT_NONE,
         {{120, SLOT_INSTALL}, {124, SLOT_UNINSTALL}, {126, SLOT_EXIT}}},
        {"not installed, on Exit", false, 550, 390, SLOT_EXIT,
         {{117, SLOT_PLAY}, {120, SLOT_INSTALL}, {124, SLOT_UNINSTALL}, {128, SLOT_EXIT}}},
        {"installed, in the gap after Play", true, 160, 390, SLOT_NONE,
         {{118, SLOT_PLAY}, {120, SLOT_INSTALL}, {123, SLOT_UNINSTALL}, {126, SLOT_EXIT}}},
        {"installed, above the buttons", true, 80, 100, SLOT_NONE,
         {{118, SLOT_PLAY}, {120, SLOT_INSTALL}, {123, SLOT_UNINSTALL}, {126, SLOT_EXIT}}},
        {"not installed, on Install", false, 240, 390, SLOT_INSTALL,
         {{117, SLOT_PLAY}, {122, SLOT_INSTALL}, {124, SLOT_UNINSTALL}, {126, SLOT_EXIT}}},
        {"installed, on Play", true, 80, 390, SLOT_PLAY,
         {{121, SLOT_PLAY}, {120, SLOT_INSTALL}, {123, SLOT_UNINSTALL}, {126, SLOT_EXIT}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.installed);
        Send(WM_SETFOCUS);
        HostClearCalls();
        Send(WM_NCHITTEST, PointerAt(c.px, c.py));
        EXPECT_EQ(HoverSlot, c.hover);
        ExpectDraws(c.draws);
        EXPECT_TRUE(HostCallsOf(OP_RegOpenKeyExA).empty()) << "the hit test does not read the registry";
    }
}

TEST_F(Menu, HitTestMeasuresFromTheOuterRectangleWhereverTheWindowIs)
{
    // A second monitor to the left of or above the main one has negative
    // coordinates; one window straddles the main monitor's corner.
    const struct {
        const char *name;
        RECT outer;
    } windows[] = {
        {"main monitor", {193, 142, 831, 626}},
        {"screen origin", {0, 0, 638, 484}},
        {"monitor to the left", {-1473, 142, -835, 626}},
        {"monitor above", {193, -910, 831, -426}},
        {"monitor above and to the left", {-1473, -910, -835, -426}},
        {"across the origin", {-300, -400, 338, 84}},
        {"at the far end of the coordinates", {-32768, -32768, -32130, -32284}},
    };
    Install(true);
    Send(WM_PAINT);
    for (const auto &w : windows) {
        HostSetWindowRect(w.outer);
        for (const auto &zone : HitZones) {
            for (const auto &p : EdgePoints(zone)) {
                SCOPED_TRACE(testing::Message() << w.name << ", " << zone.name << ", " << p.edge);
                HoverSlot = SLOT_PLAY;
                Send(WM_NCHITTEST, ScreenPointer(w.outer.left + p.px, w.outer.top + p.py));
                EXPECT_EQ(HoverSlot, p.inside ? zone.slot : SLOT_NONE);
            }
        }
    }
}

TEST_F(Menu, RepaintWhileOnAButtonShowsItPlain)
{
    Install(true);
    Send(WM_PAINT);
    Send(WM_NCHITTEST, PointerAt(240, 390));
    ASSERT_EQ(HoverSlot, SLOT_INSTALL);
    HostClearCalls();
    Send(WM_ACTIVATE, 0, 0);  // deactivation repaints like activation
    ExpectDraws({{110, SLOT_BACKGROUND}, {120, SLOT_INSTALL}, {126, SLOT_EXIT}, {118, SLOT_PLAY}, {123, SLOT_UNINSTALL}});
}

TEST_F(Menu, EveryMessageAnswersFalseAndOnlyListedOnesAct)
{
    const struct {
        UINT message;
        bool repaints;
    } messages[] = {
        {WM_ACTIVATE, true},       {WM_SETFOCUS, true},       {WM_PAINT, true},        {WM_INITDIALOG, true},
        {WM_KILLFOCUS, false},     {WM_CLOSE, false},         {WM_ERASEBKGND, false},  {WM_COMMAND, false},
        {WM_SYSCOMMAND, false},    {WM_KEYDOWN, false},       {WM_MOUSEMOVE, false},   {WM_LBUTTONUP, false},
        {WM_LBUTTONDBLCLK, false}, {WM_RBUTTONUP, false},     {WM_RBUTTONDBLCLK, false}, {WM_MBUTTONUP, false},
        {WM_MBUTTONDBLCLK, false}, {0, false},                {0x7FFF, false},         {0xFFFFFFFFu, false},
    };
    Install(true);
    for (const auto &m : messages) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << m.message);
        // With the pointer on Exit, an acting message would show.
        Send(WM_NCHITTEST, PointerAt(550, 390));
        HostClearCalls();
        EXPECT_EQ(Send(m.message, PointerAt(550, 390), 2), FALSE);
        EXPECT_FALSE(HostDialogEnded());
        EXPECT_EQ(HoverSlot, SLOT_EXIT);
        if (m.repaints)
            EXPECT_EQ(HostDraws().size(), 5u);
        else
            EXPECT_TRUE(HostCalls().empty());
    }
}

TEST_F(Menu, PressesOnExitEndTheDialogWithZero)
{
    for (UINT press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
        SCOPED_TRACE(testing::Message() << "press 0x" << std::hex << press);
        HostReset();
        HostSetWindowRect(Outer);
        Send(WM_INITDIALOG);
        Send(WM_NCHITTEST, PointerAt(600, 430));
        HostClearCalls();
        EXPECT_EQ(Send(press, 0), FALSE);
        std::vector<HostCall> ends = HostCallsOf(OP_EndDialog);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].handle, (uintptr_t)window);
        EXPECT_EQ(ends[0].values[0], 0);
    }
}

TEST_F(Menu, PressesOverNothingOrAnUnavailableButtonDoNothing)
{
    const struct {
        const char *name;
        bool installed;
        int px, py;
    } cases[] = {
        {"background", true, 300, 100},
        {"gap between Uninstall and Exit", true, 475, 390},
        {"Exit's own left edge", true, 488, 390},
        {"unavailable Play", false, 80, 390},
        {"unavailable Uninstall", false, 400, 390},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.installed);
        Send(WM_PAINT);
        Send(WM_NCHITTEST, PointerAt(c.px, c.py));
        HostClearCalls();
        for (UINT press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN})
            EXPECT_EQ(Send(press, 0), FALSE);
        EXPECT_TRUE(HostCalls().empty());
        EXPECT_FALSE(HostDialogEnded());
    }
}

TEST_F(Menu, PressBeforeAnyHitTestDoesNothing)
{
    EXPECT_EQ(StartHoverSlot, SLOT_NONE) << "slot 0 is Play";
    HoverSlot = StartHoverSlot;
    Install(true);
    Send(WM_INITDIALOG);
    HostClearCalls();
    Send(WM_LBUTTONDOWN);
    EXPECT_TRUE(HostCalls().empty());
}

TEST_F(Menu, DialogRunsUntilExitIsPressed)
{
    HostSetModulePath("D:\\autorun.exe");
    HostQueueMessage(WM_PAINT, 0, 0);
    HostQueueMessage(WM_NCHITTEST, 0, PointerAt(80, 390));
    HostQueueMessage(WM_LBUTTONDOWN, 0, 0);
    HostQueueMessage(WM_CLOSE, 0, 0);
    HostQueueMessage(WM_COMMAND, 2, 0);
    HostQueueMessage(WM_NCHITTEST, 0, PointerAt(550, 390));
    HostQueueMessage(WM_MBUTTONDOWN, 0, 0);
    HostQueueMessage(WM_PAINT, 0, 0);
    EXPECT_EQ(WinMain(AppInstance, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(HostDialogEnded());
    EXPECT_EQ(HostDialogResult(), 0);
    // Initialisation and the first paint repaint; the trailing paint never arrives.
    EXPECT_EQ(HostCallsOf(OP_RegOpenKeyExA).size(), 2u);
}

static RECT WindowRect()
{
    RECT rect = {};
    EXPECT_TRUE(GetWindowRect(HostWindow(), &rect));
    return rect;
}

static RECT ClientRect()
{
    RECT rect = {};
    EXPECT_TRUE(GetClientRect(HostWindow(), &rect));
    return rect;
}

static std::string Describe(const RECT &rect)
{
    return "{" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + "}";
}

// The world of a start: the primary monitor, perhaps a second one, the
// monitor the dialog manager shows the dialog on, and whether USER32 has the
// monitor calls (Windows 95 and NT 4.0 do not).
struct Screens {
    HostMonitor primary;
    bool second;
    HostMonitor other;
    int dialogMonitor;
    bool monitorCalls;
};

// Starts the menu in that world with the dialog font's base units, the
// calls given failing until the dialog ends.
static void StartIn(const Screens &screens, int baseX, int baseY, const std::vector<HostOp> &failing = {})
{
    HostReset();
    HostSetModulePath("D:\\autorun.exe");
    HostSetPrimaryMonitor(screens.primary);
    if (screens.second)
        HostAddMonitor(screens.other);
    HostSetDialogMonitor(screens.dialogMonitor);
    if (!screens.monitorCalls)
        HostRemoveMonitorCalls();
    HostSetDialogBaseUnits(baseX, baseY);
    for (HostOp op : failing)
        HostFail(op, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WinMain(AppInstance, nullptr, nullptr, 0), 0);
    for (HostOp op : failing)
        HostHeal(op);
}

static Screens OneScreen(RECT monitor, RECT work)
{
    return Screens{{monitor, work}, false, {}, 0, true};
}

// The window the menu gives itself on WM_INITDIALOG, wherever the dialog
// manager's base units put the template's size: a 632x478 client area, before
// anything is read or drawn, exactly where the dialog manager puts the
// 96-dpi window on the same monitor, which is where the window stands at
// 96 dpi; at the usual size no call moves it. A window too large for the work
// area, which the dialog manager keeps at the work area's top-left corner, is
// centred on the work area where the smaller one fits; on a 640x480 screen it
// stays in the corner, never above or left of the work area. The work area is
// that of the monitor under the window's top-left corner, or, without the
// monitor calls, the one SystemParametersInfoA gives. The created rectangles
// are the dialog manager's as measured under Wine: 0,3 at 120 dpi on 800x600,
// and 0,0 for the 96-dpi window on 640x480, where centring gives 1,-2.
TEST_F(Menu, InitialisationSizesTheWindowToThePicturesWhereTheyStandAt96Dpi)
{
    const RECT screen = {0, 0, 1024, 768}, svga = {0, 0, 800, 600}, vga = {0, 0, 640, 480};
    const Screens usual = OneScreen(screen, screen);
    const Screens vgaBare = OneScreen(vga, vga), vgaTaskbar = OneScreen(vga, {0, 0, 640, 452});
    const Screens secondMonitor = {{screen, {0, 0, 1024, 740}},
                                   true,
                                   {{-801, -123, 0, 477}, {-801, -123, 0, 448}},
                                   1,
                                   true};
    const Screens windows95 = {{svga, {0, 28, 800, 600}}, false, {}, 0, false};
    const struct {
        const char *name;
        Screens screens;
        int baseX, baseY;
        RECT created;  // what the dialog manager makes of the template
        RECT expected;
    } cases[] = {
        {"96 dpi", usual, 6, 13, {193, 142, 831, 626}, {193, 142, 831, 626}},
        {"120 dpi", usual, 8, 16, {88, 87, 936, 681}, {193, 142, 831, 626}},
        {"144 dpi, odd width", usual, 9, 20, {35, 13, 988, 754}, {193, 142, 831, 626}},
        {"a smaller font", usual, 5, 11, {246, 179, 778, 589}, {193, 142, 831, 626}},
        {"wider and shorter", usual, 7, 12, {140, 160, 883, 607}, {193, 142, 831, 626}},
        {"120 dpi on 800x600, too wide", OneScreen(svga, svga), 8, 16, {0, 3, 848, 597}, {81, 58, 719, 542}},
        {"144 dpi on 800x600 above a taskbar", OneScreen(svga, {0, 0, 800, 572}), 9, 20, {0, 0, 953, 741},
         {81, 44, 719, 528}},
        {"120 dpi, taskbar at the left of 800x600", OneScreen(svga, {60, 0, 800, 600}), 8, 16, {60, 3, 908, 597},
         {111, 58, 749, 542}},
        {"96 dpi on 640x480", vgaBare, 6, 13, {0, 0, 638, 484}, {0, 0, 638, 484}},
        {"120 dpi on 640x480", vgaBare, 8, 16, {0, 0, 848, 594}, {0, 0, 638, 484}},
        {"144 dpi on 640x480", vgaBare, 9, 20, {0, 0, 953, 741}, {0, 0, 638, 484}},
        {"96 dpi on 640x480 above a taskbar", vgaTaskbar, 6, 13, {0, 0, 638, 484}, {0, 0, 638, 484}},
        {"120 dpi on 640x480 above a taskbar", vgaTaskbar, 8, 16, {0, 0, 848, 594}, {0, 0, 638, 484}},
        {"144 dpi on 640x480 above a taskbar", vgaTaskbar, 9, 20, {0, 0, 953, 741}, {0, 0, 638, 484}},
        {"120 dpi on 640x480 below a taskbar", OneScreen(vga, {0, 28, 640, 480}), 8, 16, {0, 28, 848, 622},
         {0, 28, 638, 512}},
        {"144 dpi, a work area from an odd corner", OneScreen(screen, {61, 37, 1024, 768}), 9, 20,
         {66, 37, 1019, 778}, {223, 160, 861, 644}},
        {"120 dpi, a screen exactly the window's size", OneScreen({0, 0, 638, 484}, {0, 0, 638, 484}), 8, 16,
         {0, 0, 848, 594}, {0, 0, 638, 484}},
        {"120 dpi, a screen 4 pixels wider and 5 taller than the window", OneScreen({0, 0, 642, 489}, {0, 0, 642, 489}),
         8, 16, {0, 0, 848, 594}, {1, 2, 639, 486}},
        {"120 dpi, a screen a frame wider and taller than the window", OneScreen({0, 0, 644, 490}, {0, 0, 644, 490}),
         8, 16, {0, 0, 848, 594}, {3, 3, 641, 487}},
        {"120 dpi, a screen 7 pixels wider and 8 taller than the window", OneScreen({0, 0, 645, 492}, {0, 0, 645, 492}),
         8, 16, {0, 0, 848, 594}, {3, 4, 641, 488}},
        {"120 dpi on a second monitor above and to the left", secondMonitor, 8, 16, {-801, -123, 47, 471},
         {-719, -79, -81, 405}},
        {"144 dpi on a second monitor above and to the left", secondMonitor, 9, 20, {-801, -123, 152, 618},
         {-719, -79, -81, 405}},
        {"120 dpi on Windows 95, below a taskbar on 800x600", windows95, 8, 16, {0, 28, 848, 622},
         {81, 72, 719, 556}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartIn(c.screens, 6, 13);
        RECT usualPlace = WindowRect();
        EXPECT_TRUE(HostCallsOf(OP_SetWindowPos).empty()) << "the window was moved at 96 dpi";
        StartIn(c.screens, c.baseX, c.baseY);
        std::vector<HostCall> moves = HostCallsOf(OP_SetWindowPos);
        RECT outer = WindowRect(), client = ClientRect();
        EXPECT_EQ(Describe(HostCreatedWindowRect()), Describe(c.created));
        EXPECT_EQ(Describe(outer), Describe(c.expected));
        EXPECT_EQ(Describe(outer), Describe(usualPlace)) << "not where the window stands at 96 dpi";
        EXPECT_EQ(client.right, MENU_CLIENT_WIDTH);
        EXPECT_EQ(client.bottom, MENU_CLIENT_HEIGHT);
        if (c.baseX == 6 && c.baseY == 13) {
            EXPECT_TRUE(moves.empty()) << "a window of the right size was moved";
            continue;
        }
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].handle, (uintptr_t)HostWindow());
        EXPECT_EQ(moves[0].other, 0u) << "no window to go behind";
        const int given[] = {(int)c.expected.left, (int)c.expected.top, 638, 484, (int)(SWP_NOZORDER | SWP_NOACTIVATE)};
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(moves[0].values[i], given[i]) << "value " << i;
        // The monitor under the window's top-left corner gives the work area;
        // without the monitor calls the primary monitor's work area does.
        std::vector<HostCall> monitors = HostCallsOf(OP_MonitorFromPoint);
        if (c.screens.monitorCalls) {
            ASSERT_EQ(monitors.size(), 1u);
            EXPECT_EQ(monitors[0].values[0], c.created.left);
            EXPECT_EQ(monitors[0].values[1], c.created.top);
            EXPECT_EQ(monitors[0].values[2], (int)MONITOR_DEFAULTTONEAREST);
            EXPECT_EQ(HostCallsOf(OP_GetMonitorInfoA).size(), 1u);
        }
        EXPECT_EQ(HostCallsOf(OP_SystemParametersInfoA).size(), c.screens.monitorCalls ? 0u : 1u);
        // Before the first repaint reads the registry and draws, which it
        // still does.
        const std::vector<HostCall> &calls = HostCalls();
        size_t move = 0, firstRead = 0, firstDraw = 0;
        for (size_t i = calls.size(); i-- > 0;) {
            if (calls[i].op == OP_SetWindowPos) move = i;
            if (calls[i].op == OP_RegOpenKeyExA) firstRead = i;
            if (calls[i].op == OP_GetDC) firstDraw = i;
        }
        EXPECT_LT(move, firstRead);
        EXPECT_LT(move, firstDraw);
        EXPECT_EQ(HostDraws().size(), 5u);
    }
}

// Wherever the window stands and whatever its size, it takes its place on
// the work area of the monitor under its top-left corner, or of the nearest
// one when none is, and only WM_INITDIALOG sizes it.
TEST_F(Menu, OnlyInitialisationSizesTheWindowWhereverItStands)
{
    const struct {
        const char *name;
        RECT before, after;
    } cases[] = {
        {"120 dpi, on a monitor above and to the left", {-900, -700, -52, -106}, {-831, -626, -193, -142}},
        {"one pixel too wide", {193, 142, 832, 626}, {193, 142, 831, 626}},
        {"one pixel too short", {193, 142, 831, 625}, {193, 142, 831, 626}},
        {"far too small", {400, 300, 600, 400}, {193, 142, 831, 626}},
        {"120 dpi, its corner on no monitor, nearest the main one", {1100, 100, 1948, 694}, {193, 142, 831, 626}},
    };
    const UINT others[] = {WM_PAINT, WM_ACTIVATE, WM_SETFOCUS, WM_NCHITTEST, WM_LBUTTONDOWN, WM_CLOSE};
    HostAddMonitor({{-1024, -768, 0, 0}, {-1024, -768, 0, 0}});
    Install(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostSetWindowRect(c.before);
        for (UINT message : others)
            Send(message, ScreenPointer(c.before.left + 300, c.before.top + 100));
        EXPECT_TRUE(HostCallsOf(OP_SetWindowPos).empty()) << "a message other than WM_INITDIALOG moved the window";
        EXPECT_EQ(Describe(WindowRect()), Describe(c.before));
        HostClearCalls();
        EXPECT_EQ(Send(WM_INITDIALOG), FALSE);
        EXPECT_EQ(Describe(WindowRect()), Describe(c.after));
        EXPECT_EQ(HostDraws().size(), 5u);
        HostClearCalls();
    }
}

// Each call of the placement failing, alone or with others: a failed call
// leaves its buffer unwritten, which the substitute poisons, so a rectangle
// read from it would put the window far off. Without the monitor calls the
// work area is the primary monitor's; without any work area the window
// keeps the centre the dialog manager gave it; when its own rectangles cannot
// be read it is left as it is, and when it cannot be moved it stays too.
// Either way the first repaint follows.
TEST_F(Menu, InitialisationPlacesTheWindowByWhatItCanRead)
{
    // 120 dpi on a second monitor left of a main one with a taskbar.
    const Screens screens = {{{0, 0, 1024, 768}, {0, 0, 1024, 740}}, true, {{-800, 0, 0, 600}, {-800, 0, 0, 600}},
                             1, true};
    const RECT created = {-800, 3, 48, 597}, onItsMonitor = {-719, 58, -81, 542}, onTheMain = {193, 128, 831, 612},
               centreKept = {-695, 58, -57, 542};
    const struct {
        const char *name;
        std::vector<HostOp> failing;
        bool monitorCalls;
        RECT expected;
        size_t moves;
    } cases[] = {
        {"nothing", {}, true, onItsMonitor, 1},
        {"USER32's module handle", {OP_GetModuleHandleA}, true, onTheMain, 1},
        {"the look-up of the monitor calls", {OP_GetProcAddress}, true, onTheMain, 1},
        {"Windows 95's USER32", {}, false, onTheMain, 1},
        {"the monitor under the corner", {OP_MonitorFromPoint}, true, onTheMain, 1},
        {"the monitor's work area", {OP_GetMonitorInfoA}, true, onTheMain, 1},
        {"the main work area, not needed", {OP_SystemParametersInfoA}, true, onItsMonitor, 1},
        {"both work areas", {OP_GetMonitorInfoA, OP_SystemParametersInfoA}, true, centreKept, 1},
        {"Windows 95's USER32 and its work area", {OP_SystemParametersInfoA}, false, centreKept, 1},
        {"every call that finds a work area",
         {OP_GetModuleHandleA, OP_GetProcAddress, OP_MonitorFromPoint, OP_GetMonitorInfoA, OP_SystemParametersInfoA},
         true, centreKept, 1},
        {"the client rectangle", {OP_GetClientRect}, true, created, 0},
        {"the window rectangle", {OP_GetWindowRect}, true, created, 0},
        {"the move", {OP_SetWindowPos}, true, created, 1},
        {"every call of the placement",
         {OP_GetClientRect, OP_GetWindowRect, OP_GetModuleHandleA, OP_GetProcAddress, OP_MonitorFromPoint,
          OP_GetMonitorInfoA, OP_SystemParametersInfoA, OP_SetWindowPos},
         true, created, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Screens world = screens;
        world.monitorCalls = c.monitorCalls;
        StartIn(world, 8, 16, c.failing);
        EXPECT_EQ(Describe(HostCreatedWindowRect()), Describe(created));
        EXPECT_EQ(Describe(WindowRect()), Describe(c.expected));
        EXPECT_EQ(HostCallsOf(OP_SetWindowPos).size(), c.moves);
        EXPECT_EQ(HostDraws().size(), 5u);
    }
}

// Deterministic noise over the handled and unhandled messages, with the
// registry entry coming and going: nothing may be left acquired.
TEST_F(Menu, TenThousandMixedMessagesLeaveEverythingReleased)
{
    const UINT messages[] = {WM_ACTIVATE, WM_SETFOCUS, WM_PAINT, WM_NCHITTEST, WM_NCHITTEST, WM_NCHITTEST,
                             WM_INITDIALOG, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_CLOSE, WM_COMMAND,
                             WM_MOUSEMOVE, WM_LBUTTONUP, WM_ERASEBKGND};
    const size_t count = sizeof messages / sizeof messages[0];
    uint32_t seed = 12345;
    int draws = 0;
    for (int i = 0; i < 10000; i++) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 24) % 50 == 0)
            Install(((seed >> 8) & 1) != 0);
        UINT message = messages[(seed >> 16) % count];
        int px = (int)((seed >> 4) % 700), py = (int)((seed >> 12) % 520);
        EXPECT_EQ(Send(message, PointerAt(px, py)), FALSE);
        ASSERT_GE(HoverSlot, SLOT_NONE);
        ASSERT_LT(HoverSlot, BUTTON_COUNT);
        draws += (int)HostDraws().size();
        HostClearCalls();
    }
    EXPECT_GT(draws, 10000);
    HostLaunchBalance launch = HostLiveLaunchObjects();
    EXPECT_EQ(launch.heapBlocks, 0);
    EXPECT_EQ(launch.processes + launch.threads, 0);
    EXPECT_EQ(launch.misuses, 0);
}

// A press goes to the action of the button the hit test found: each one's
// first step tells which ran.
TEST_F(Menu, PressRunsTheActionOfTheButtonUnderThePointer)
{
    const struct {
        const char *name;
        int px, py;
        HostOp firstOp;
        const char *firstText;
    } cases[] = {
        {"Play", 80, 390, OP_SetCurrentDirectoryA, "C:\\GAMES\\DEMO\\"},
        {"Install", 240, 390, OP_SetCurrentDirectoryA, "D:\\DISC\\English"},
        {"Uninstall", 400, 390, OP_GetFileAttributesA, "C:\\WIN\\REMOVE.EXE "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostReset();
        HostSetWindowRect(Outer);
        Install(true);
        strcpy(LauncherDir, "D:\\DISC");
        CurrentLanguage = 2;
        Send(WM_INITDIALOG);
        Send(WM_NCHITTEST, PointerAt(c.px, c.py));
        HostClearCalls();
        HostRunUntilExit([this] { Send(WM_RBUTTONDOWN); });
        const HostCall *first = nullptr;
        for (const HostCall &call : HostCalls()) {
            if (call.op == OP_SetCurrentDirectoryA || call.op == OP_GetFileAttributesA) {
                first = &call;
                break;
            }
        }
        ASSERT_NE(first, nullptr) << "the press started no action";
        EXPECT_EQ(first->op, c.firstOp);
        EXPECT_EQ(first->text, c.firstText);
    }
}
