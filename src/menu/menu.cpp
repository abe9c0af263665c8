#include "menu/menu.h"

#include "actions/actions.h"
#include "launcher/launcher.h"
#include "res/resource.h"

// A button's slot is the number of its action, so a press hands it on as it is.
static_assert((int)SLOT_PLAY == (int)ACTION_PLAY && (int)SLOT_INSTALL == (int)ACTION_INSTALL &&
                  (int)SLOT_UNINSTALL == (int)ACTION_UNINSTALL && (int)SLOT_EXIT == (int)ACTION_COUNT,
              "slots and actions are numbered alike");

// Rectangles are in client coordinates, where the pictures are drawn.
constexpr MenuSlot MenuSlots[SLOT_COUNT] = {
    {16, 346, 128, 96, IDB_PLAY_OFF, IDB_PLAY, IDB_PLAY_HOT},
    {176, 346, 128, 96, IDB_INSTALL, IDB_INSTALL, IDB_INSTALL_HOT},
    {336, 346, 128, 96, IDB_UNINSTALL_OFF, IDB_UNINSTALL, IDB_UNINSTALL_HOT},
    {488, 346, 128, 96, IDB_EXIT, IDB_EXIT, IDB_EXIT_HOT},
    {0, 0, 640, 480, IDB_BACKGROUND, 0, 0},
};

// The client area the window keeps shows every button whole, and the
// background covers all of it.
static constexpr bool SlotsFitTheClientArea()
{
    for (int slot = 0; slot < BUTTON_COUNT; slot++) {
        const MenuSlot &rect = MenuSlots[slot];
        if (rect.left < 0 || rect.top < 0 || rect.left + rect.width > MENU_CLIENT_WIDTH ||
            rect.top + rect.height > MENU_CLIENT_HEIGHT)
            return false;
    }
    const MenuSlot &background = MenuSlots[SLOT_BACKGROUND];
    return background.left <= 0 && background.top <= 0 && background.left + background.width >= MENU_CLIENT_WIDTH &&
           background.top + background.height >= MENU_CLIENT_HEIGHT;
}
static_assert(SlotsFitTheClientArea(), "the client area shows every button and is covered by the background");

// No button until the first hit test, so a press that somehow comes first
// cannot start Play.
int HoverSlot = SLOT_NONE;
InstallState CurrentInstallState = INSTALL_NONE;

// Nothing is cached, on purpose: each draw loads its picture afresh, made
// for the display as it is at that moment, and frees it with its device
// contexts before it returns. No GDI object is held between messages, so
// none is left to free when a start ends the process from inside the window
// procedure; the pictures lie in the program's own mapped image, so a load
// costs little.
static void DrawSlotBitmap(HWND window, int bitmapId, int slot)
{
    const MenuSlot &rect = MenuSlots[slot];
    HDC windowDc = GetDC(window);
    HBITMAP bitmap = LoadBitmapA(AppInstance, MAKEINTRESOURCEA(bitmapId));
    HDC memoryDc = CreateCompatibleDC(windowDc);
    SelectObject(memoryDc, bitmap);
    BitBlt(windowDc, rect.left, rect.top, rect.width, rect.height, memoryDc, 0, 0, SRCCOPY);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    DeleteObject(bitmap);
}

// Play and Uninstall exist only while the product's entry can be read.
static bool SlotAvailable(int slot)
{
    return (slot != SLOT_PLAY && slot != SLOT_UNINSTALL) || CurrentInstallState == INSTALL_FOUND;
}

static int RestingPicture(int slot)
{
    return SlotAvailable(slot) ? MenuSlots[slot].normal : MenuSlots[slot].unavailable;
}

// Every repaint draws through GetDC, the one for WM_PAINT too, and never
// calls BeginPaint: the same whole-window drawing serves initialisation,
// activation, focus and the end of an action, where there is no paint cycle.
// WM_PAINT is answered with FALSE, so the dialog manager's own BeginPaint and
// EndPaint then validate the window. The buttons are drawn Install, Exit,
// Play, Uninstall on purpose: the order earlier versions of the menu drew
// them in, the two always offered first. They do not overlap, so any order
// would look the same once done; this one is kept.
void RepaintMenu(HWND window)
{
    static const int drawOrder[BUTTON_COUNT] = {SLOT_INSTALL, SLOT_EXIT, SLOT_PLAY, SLOT_UNINSTALL};
    CurrentInstallState = QueryInstallState();
    DrawSlotBitmap(window, IDB_BACKGROUND, SLOT_BACKGROUND);
    for (int slot : drawOrder)
        DrawSlotBitmap(window, RestingPicture(slot), slot);
}

// The edges themselves are outside: all four comparisons are strict. Not an
// off-by-one: earlier versions of the menu lit a button only strictly
// inside its rectangle, and its zones are kept exactly as they were.
static bool PointInSlot(int slot, int px, int py)
{
    const MenuSlot &rect = MenuSlots[slot];
    return px > rect.left && px < rect.left + rect.width && py > rect.top && py < rect.top + rect.height;
}

// The buttons light on WM_NCHITTEST, not on WM_MOUSEMOVE: the system sends
// it first for every pointer event over the window, a press included, so a
// press finds HoverSlot already set for its own position. Its position is in
// screen coordinates and is measured from the outer window rectangle, frame
// included, while the pictures are placed in the client area. Intended, not
// a missing ScreenToClient: earlier versions of the menu measured so, and
// under the 3-pixel modal frame each zone lies 3 pixels up and left of its
// picture, as the Wine suite sees it on screen.
static void TrackPointer(HWND window, LPARAM lParam)
{
    RECT outer;
    GetWindowRect(window, &outer);
    HoverSlot = SLOT_NONE;
    // Each half is a signed 16-bit screen coordinate, as GET_X_LPARAM and
    // GET_Y_LPARAM read it: a monitor to the left of or above the main one
    // has negative coordinates.
    DWORD packed = (DWORD)lParam;
    int px = (int)(short)(WORD)(packed & 0xFFFF) - outer.left;
    int py = (int)(short)(WORD)(packed >> 16) - outer.top;
    for (int slot = 0; slot < BUTTON_COUNT; slot++) {
        if (!PointInSlot(slot, px, py)) {
            DrawSlotBitmap(window, RestingPicture(slot), slot);
        } else if (SlotAvailable(slot)) {
            HoverSlot = slot;
            DrawSlotBitmap(window, MenuSlots[slot].highlighted, slot);
        }
    }
}

// Where the dialog manager puts a window of this size on one axis of the
// work area (measured under Wine on screens of many sizes): centred, the half
// of the sum truncated toward zero as C divides, for a work area at negative
// coordinates too; then moved back so that one frame's width stays clear of
// the work area's right or bottom edge; and last kept inside its left or top
// edge, so that a window too large for the work area starts at its corner.
static int PlaceOnAxis(int workLow, int workHigh, int size, int frame)
{
    int place = (workLow + workHigh - size) / 2;
    if (place > workHigh - frame - size)
        place = workHigh - frame - size;
    return place < workLow ? workLow : place;
}

typedef HMONITOR(WINAPI *MonitorFromPointProc)(POINT point, DWORD flags);
typedef BOOL(WINAPI *GetMonitorInfoProc)(HMONITOR monitor, LPMONITORINFO info);

// The work area of the monitor the dialog manager chose: it keeps the
// window's top-left corner inside that work area, so the monitor is the one
// under the corner (the one the window mostly covers may be another, when the
// window is larger than its own). Windows 95 and NT 4.0 know one monitor and
// have no calls that name one, so the calls are looked up in USER32, which
// is loaded already, not imported; where they are missing or fail, the work
// area is the primary monitor's. False when even that cannot be read.
static bool ReadWorkArea(const RECT &outer, RECT *work)
{
    HMODULE user32 = GetModuleHandleA("user32.dll");
    MonitorFromPointProc monitorFromPoint =
        user32 != NULL ? (MonitorFromPointProc)(void (*)(void))GetProcAddress(user32, "MonitorFromPoint") : NULL;
    GetMonitorInfoProc getMonitorInfo =
        user32 != NULL ? (GetMonitorInfoProc)(void (*)(void))GetProcAddress(user32, "GetMonitorInfoA") : NULL;
    if (monitorFromPoint != NULL && getMonitorInfo != NULL) {
        POINT corner = {outer.left, outer.top};
        HMONITOR monitor = monitorFromPoint(corner, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info;
        info.cbSize = sizeof info;
        if (monitor != NULL && getMonitorInfo(monitor, &info)) {
            *work = info.rcWork;
            return true;
        }
    }
    return SystemParametersInfoA(SPI_GETWORKAREA, 0, work, 0) != FALSE;
}

// The template gives the window's size in dialog units, which the dialog
// manager turns into pixels with the dialog font's base units: only at 96 dpi
// with the usual font is that the client area the pictures are made for. At
// any other font scale, or with another dialog font, the window takes that
// size in pixels here, before it is shown or drawn, and stands exactly where
// the dialog manager puts a window of the new size on the same monitor, so
// where it stands at 96 dpi; the frame keeps its own width.
static void InitialiseWindow(HWND window)
{
    RECT client, outer, work;
    if (GetClientRect(window, &client) && GetWindowRect(window, &outer) &&
        (client.right != MENU_CLIENT_WIDTH || client.bottom != MENU_CLIENT_HEIGHT)) {
        int frameWidth = outer.right - outer.left - client.right, frameHeight = outer.bottom - outer.top - client.bottom;
        int width = MENU_CLIENT_WIDTH + frameWidth, height = MENU_CLIENT_HEIGHT + frameHeight;
        int left, top;
        if (ReadWorkArea(outer, &work)) {
            left = PlaceOnAxis(work.left, work.right, width, frameWidth / 2);
            top = PlaceOnAxis(work.top, work.bottom, height, frameHeight / 2);
        } else {
            // Nothing to place it by: it keeps the centre the dialog manager
            // gave it, to within the half pixel an odd difference leaves.
            left = outer.left + (outer.right - outer.left - width) / 2;
            top = outer.top + (outer.bottom - outer.top - height) / 2;
        }
        SetWindowPos(window, NULL, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RepaintMenu(window);
}

// Acts on the button the latest hit test found; the press is not tested anew.
// An action that comes back asks for the repaint, which shows the state it
// left (an Uninstall that removed the product, say).
static void PressButton(HWND window)
{
    if (HoverSlot == SLOT_EXIT)
        EndDialog(window, 0);
    else if (HoverSlot >= SLOT_PLAY && HoverSlot < SLOT_EXIT && RunMenuAction(HoverSlot))
        RepaintMenu(window);
}

// Every message is answered FALSE, so the dialog manager's own handling
// follows each one. Everything else goes to it untouched, on purpose: it
// ends a dialog only when the procedure calls EndDialog, so Escape
// (WM_COMMAND with IDCANCEL) and a close request (WM_CLOSE, which it turns
// into the same) do nothing, as in every earlier version of the menu; Exit
// is the one way out.
INT_PTR CALLBACK MenuDialogProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitialiseWindow(window);
        return FALSE;
    case WM_ACTIVATE:
        RepaintMenu(window);
        return FALSE;
    case WM_SETFOCUS:
        RepaintMenu(window);
        return FALSE;
    case WM_PAINT:
        RepaintMenu(window);
        return FALSE;
    case WM_NCHITTEST:
        TrackPointer(window, lParam);
        return FALSE;
    case WM_LBUTTONDOWN:
        PressButton(window);
        return FALSE;
    case WM_RBUTTONDOWN:
        PressButton(window);
        return FALSE;
    case WM_MBUTTONDOWN:
        PressButton(window);
        return FALSE;
    }
    return FALSE;
}
