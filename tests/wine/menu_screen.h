// What the menu window must show, drawn from the committed pictures in res/,
// shared by the Wine cases.
#pragma once

#include "harness.h"
// The program's own header, by its path: it includes nothing.
#include "../../src/menu/client_size.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace winetest {

// The dialog template at 96 DPI: the client area the pictures are made for,
// 632x478, inside a 3-pixel modal frame.
constexpr int FRAME = 3;
constexpr int CLIENT_WIDTH = MENU_CLIENT_WIDTH, CLIENT_HEIGHT = MENU_CLIENT_HEIGHT;
constexpr int OUTER_WIDTH = CLIENT_WIDTH + 2 * FRAME, OUTER_HEIGHT = CLIENT_HEIGHT + 2 * FRAME;
constexpr int BUTTON_WIDTH = 128, BUTTON_HEIGHT = 96;

enum { PLAY, INSTALL, UNINSTALL, EXIT, BUTTON_COUNT, NONE = -1 };

struct Button {
    const char *name;
    int left, top;   // client coordinates, where the picture is drawn
    const char *unavailable, *normal, *highlighted;
};

inline const Button Buttons[BUTTON_COUNT] = {
    {"Play", 16, 346, "play_off.bmp", "play.bmp", "play_hot.bmp"},
    {"Install", 176, 346, "install.bmp", "install.bmp", "install_hot.bmp"},
    {"Uninstall", 336, 346, "uninstall_off.bmp", "uninstall.bmp", "uninstall_hot.bmp"},
    {"Exit", 488, 346, "exit.bmp", "exit.bmp", "exit_hot.bmp"},
};

// The uninstall command of the tests, in the form the menu takes apart.
inline const char *const COMMAND = "C:\\WIN\\REMOVE.EXE -aC:\\GAMES\\DEMO\\REMOVE.LOG -bC:\\GAMES\\DEMO\\EXTRA.DLL";

inline bool Available(int button, bool installed)
{
    return installed || button == INSTALL || button == EXIT;
}

inline const Image &Picture(const std::string &name)
{
    static std::map<std::string, Image> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end())
        it = loaded.emplace(name, LoadResBmp(name)).first;
    return it->second;
}

// The client area as the program must show it, straight from res/.
inline Image MenuPicture(bool installed, int lit)
{
    Image client(CLIENT_WIDTH, CLIENT_HEIGHT);
    client.Paste(Picture("background.bmp"), 0, 0);
    for (int b = 0; b < BUTTON_COUNT; b++) {
        const Button &button = Buttons[b];
        const char *name = b == lit ? button.highlighted : Available(b, installed) ? button.normal : button.unavailable;
        client.Paste(Picture(name), button.left, button.top);
    }
    return client;
}

// The part of a screen rectangle that lies on the screen; a window larger
// than a small screen shows only that much.
inline Rect OnScreen(Rect r)
{
    int left = std::max(r.x, 0), top = std::max(r.y, 0);
    int right = std::min(r.x + r.width, ScreenWidth()), bottom = std::min(r.y + r.height, ScreenHeight());
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// Where a case last put the pointer, in screen coordinates.
inline int PointerX = 0, PointerY = 0;

inline void PointTo(int x, int y)
{
    PointerX = x;
    PointerY = y;
    MovePointer(x, y);
}

// Waits until the area shows the expected picture. A repaint for an
// activation that Wine delivers late draws every button at rest, even the
// one under the pointer, as the menu should: while the area shows the
// buttons at rest instead, the pointer steps off by a pixel and back, and
// the hit test that follows must light the button again.
inline std::string WaitForPicture(Rect area, const Image &expected, const Image &resting, double timeout,
                                  const std::vector<Zone> &zones = {})
{
    for (int nudge = 0; nudge < 5 && timeout > 2 && expected.pixels != resting.pixels; nudge++) {
        Image shot;
        if (WaitUntil([&] { return (shot = Grab(area)).pixels == expected.pixels; }, 2, 0.0005))
            return "";
        if (shot.pixels != resting.pixels)
            break;
        MovePointer(PointerX + 1, PointerY);
        MovePointer(PointerX, PointerY);
    }
    return WaitForScreen(area, expected, zones, timeout);
}

// The buttons and the rest, to say where two pictures of the client differ.
inline const std::vector<Zone> &MenuZones()
{
    static const std::vector<Zone> zones = [] {
        std::vector<Zone> z;
        for (const Button &button : Buttons)
            z.push_back({button.name, {button.left, button.top, BUTTON_WIDTH, BUTTON_HEIGHT}});
        z.push_back({"background", {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT}});
        return z;
    }();
    return zones;
}

inline std::string Describe(bool installed, int lit)
{
    return std::string(installed ? "installed" : "not installed") + ", " +
           (lit == NONE ? std::string("no button lit") : std::string(Buttons[lit].name) + " lit");
}

// A menu on the screen as a case drives it: where its picture stands, what
// it must show, where the pointer goes. outer_ is its window's rectangle
// once the case has found the window. After a first failure the program is
// wrong anyway, so the waits of the rest are cut short.
class MenuOnScreen {
protected:
    Rect Client() const { return {outer_.x + FRAME, outer_.y + FRAME, CLIENT_WIDTH, CLIENT_HEIGHT}; }

    Rect ButtonOnScreen(int button) const
    {
        return {Client().x + Buttons[button].left, Client().y + Buttons[button].top, BUTTON_WIDTH, BUTTON_HEIGHT};
    }

    // Every client pixel that is on the screen.
    void Expect(bool installed, int lit, const std::string &when)
    {
        double timeout = ::testing::Test::HasFailure() ? 0.3 : HANG_LIMIT;
        Rect client = Client(), shown = OnScreen(client);
        Rect part = {shown.x - client.x, shown.y - client.y, shown.width, shown.height};
        std::vector<Zone> zones = MenuZones();
        for (Zone &zone : zones) {
            zone.rect.x -= part.x;
            zone.rect.y -= part.y;
        }
        ASSERT_GT(part.width * part.height, 0) << when << ": the client area is off the screen";
        EXPECT_EQ("", WaitForPicture(shown, MenuPicture(installed, lit).Crop(part),
                                     MenuPicture(installed, NONE).Crop(part), timeout, zones))
            << when << ": expected " << Describe(installed, lit);
    }

    // The picture lines up at (3,3) (Expect compares every client pixel);
    // the client ends at 632x478, so the frame's first column and row past it
    // do not carry on the background, where they are on the screen.
    void ExpectClientEnds()
    {
        Rect shown = OnScreen(outer_);
        ASSERT_EQ(outer_.x, shown.x) << "the window's left edge is off the screen";
        ASSERT_EQ(outer_.y, shown.y) << "the window's top edge is off the screen";
        Image window = Grab(shown);
        const Image &background = Picture("background.bmp");
        int sameColumn = 0, sameRow = 0, rows = std::min(CLIENT_HEIGHT, shown.height - FRAME);
        int columns = std::min(CLIENT_WIDTH, shown.width - FRAME);
        if (FRAME + CLIENT_WIDTH < shown.width) {
            for (int y = 0; y < rows; y++)
                sameColumn += window.At(FRAME + CLIENT_WIDTH, FRAME + y) == background.At(CLIENT_WIDTH, y);
            EXPECT_LT(sameColumn, rows) << "the background shows right of a 632-pixel client";
        }
        if (FRAME + CLIENT_HEIGHT < shown.height) {
            for (int x = 0; x < columns; x++)
                sameRow += window.At(FRAME + x, FRAME + CLIENT_HEIGHT) == background.At(x, CLIENT_HEIGHT);
            EXPECT_LT(sameRow, columns) << "the background shows below a 478-pixel client";
        }
    }

    // The hit test measures from the outer window rectangle, so these are
    // window coordinates, not client ones.
    void PointAt(int px, int py) { PointTo(outer_.x + px, outer_.y + py); }

    void PointAtButton(int button, int offset = 0)
    {
        PointAt(FRAME + Buttons[button].left + BUTTON_WIDTH / 2 + offset,
                FRAME + Buttons[button].top + BUTTON_HEIGHT / 2);
    }

    // Pointer onto the button; once it lights up, the left button pressed.
    void Press(int button)
    {
        PointAtButton(button);
        ASSERT_EQ("", WaitForPicture(ButtonOnScreen(button), Picture(Buttons[button].highlighted),
                                     Picture(Buttons[button].normal), HANG_LIMIT))
            << Buttons[button].name << " does not light up under the pointer";
        Click(1);
    }

    // Starts the menu and waits for its window and its picture. A menu that
    // shows no window fails the case here, at once, rather than in every
    // press that would follow.
    void StartMenu(Program &menu, const Launch &launch, bool installed, const std::string &when = "first picture")
    {
        ASSERT_TRUE(menu.Start(launch)) << "cannot start " << launch.program;
        ASSERT_TRUE(menu.WaitForWindow(HANG_LIMIT)) << "no window (" << when << "); the program said: " << menu.Output();
        outer_ = menu.Outer();
        Expect(installed, NONE, when);
    }

    // D: is a disc of its own whose English setup is the probe, no product
    // is installed, and the menu starts from D:\.
    static void UseSetupDisc(const std::string &name, Launch *launch)
    {
        const std::string disc = MakeDisc(name + "-" + CurrentProgram().name,
                                          {{ChildBuildDir() + "/tests/wine/helpers/probe-gui.exe", "English/setup.exe"}});
        ASSERT_TRUE(MapDrive('d', disc));
        ASSERT_TRUE(DeleteUninstallEntry());
        launch->unixDir = disc;
    }

    // A successful Play or Install, and Exit, end the menu with 0 at once.
    static void ExpectEnds(Program &menu, const std::string &after)
    {
        std::optional<int> code = menu.WaitExit(::testing::Test::HasFailure() ? 1 : HANG_LIMIT);
        ASSERT_TRUE(code.has_value()) << "the menu still runs after " << after;
        EXPECT_EQ(0, *code) << "exit code after " << after;
    }

    Rect outer_;
};

}  // namespace winetest
