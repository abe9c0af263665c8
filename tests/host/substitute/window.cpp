// The menu's window: the dialog loop, its rectangle, and the GDI objects a
// draw makes and frees, each recorded so that a test can see what was drawn
// and that nothing was left behind.
#include "internal.h"

#include <string.h>
#include <strings.h>

#include "menu/client_size.h"
#include "res/resource.h"

static const int BitmapResources[] = {
    IDB_BACKGROUND, IDB_PLAY_OFF,      IDB_PLAY,          IDB_INSTALL, IDB_PLAY_HOT, IDB_INSTALL_HOT,
    IDB_UNINSTALL,  IDB_UNINSTALL_OFF, IDB_UNINSTALL_HOT, IDB_EXIT,    IDB_EXIT_HOT,
};

bool HostIsBitmapResource(int id)
{
    for (int known : BitmapResources) {
        if (known == id)
            return true;
    }
    return false;
}

void HostQueueMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    Host.queue.push_back(HostMessage{message, wParam, lParam});
}

void HostSetWindowRect(RECT rect)
{
    Host.windowRect = rect;
}

void HostSetDialogBaseUnits(int x, int y)
{
    Host.baseUnitX = x;
    Host.baseUnitY = y;
}

static const int HostFrame = 3;

// Far off every screen, odd and unequal, so that any sum of them shows.
const RECT HostPoisonRect = {-30001, -30003, 30005, 30007};

static BOOL PoisonRect(RECT *rect)
{
    *rect = HostPoisonRect;
    return FALSE;
}

// Dialog units to pixels as the dialog manager converts them, MulDiv's
// rounding included: 421 units at 6 pixels per 4 units are 632 pixels.
static constexpr int HostDialogPixels(int units, int baseUnit, int unitsPerBase)
{
    return (units * baseUnit + unitsPerBase / 2) / unitsPerBase;
}

// The fewest dialog units that come to so many pixels.
static constexpr int FewestUnits(int pixels, int baseUnit, int unitsPerBase)
{
    return (pixels * unitsPerBase - unitsPerBase / 2 + baseUnit - 1) / baseUnit;
}

// DLG_MASTER's size in dialog units: the fewest that give the pictures'
// client area at 96 dpi, where the base units are 6x13.
static const int TemplateWidth = FewestUnits(MENU_CLIENT_WIDTH, 6, 4);
static const int TemplateHeight = FewestUnits(MENU_CLIENT_HEIGHT, 13, 8);
static_assert(HostDialogPixels(TemplateWidth, 6, 4) == MENU_CLIENT_WIDTH &&
                  HostDialogPixels(TemplateHeight, 13, 8) == MENU_CLIENT_HEIGHT,
              "the template's units give the pictures' client area at 96 dpi");
static_assert(TemplateWidth == 421 && TemplateHeight == 294, "res/dialog.rc makes DLG_MASTER 421x294 dialog units");

void HostSetWorkArea(RECT rect)
{
    Host.workArea = rect;
}

void HostSetPrimaryMonitor(const HostMonitor &primary)
{
    Host.screen = primary.monitor;
    Host.workArea = primary.work;
}

void HostAddMonitor(const HostMonitor &monitor)
{
    Host.otherMonitors.push_back(monitor);
}

void HostSetDialogMonitor(int index)
{
    Host.dialogMonitor = index;
}

void HostRemoveMonitorCalls()
{
    Host.monitorCalls = false;
}

// Monitor handles are their index from this base, the primary one first.
static const uintptr_t HostMonitorBase = 0x8000;

static size_t HostMonitorCount()
{
    return 1 + Host.otherMonitors.size();
}

static HostMonitor HostMonitorAt(size_t index)
{
    return index == 0 ? HostMonitor{Host.screen, Host.workArea} : Host.otherMonitors[index - 1];
}

// Centred on the work area, as C divides, then the frame's width kept clear
// of the far edge, then the near edge kept.
static int HostPlace(int low, int high, int size)
{
    int place = (low + high - size) / 2;
    if (place + size + HostFrame > high)
        place = high - size - HostFrame;
    return place < low ? low : place;
}

// The window as the dialog manager makes it from the template: a client
// area of the template's size, inside the frame, placed on the work area of
// the dialog's monitor.
static void HostCreateDialogWindow()
{
    RECT work = HostMonitorAt((size_t)Host.dialogMonitor).work;
    int width = HostDialogPixels(TemplateWidth, Host.baseUnitX, 4) + 2 * HostFrame;
    int height = HostDialogPixels(TemplateHeight, Host.baseUnitY, 8) + 2 * HostFrame;
    int left = HostPlace(work.left, work.right, width), top = HostPlace(work.top, work.bottom, height);
    Host.windowRect = RECT{left, top, left + width, top + height};
    Host.createdRect = Host.windowRect;
}

RECT HostCreatedWindowRect()
{
    return Host.createdRect;
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT, LPVOID data, UINT)
{
    HostCall call = {};
    call.op = OP_SystemParametersInfoA;
    call.values[0] = (int)action;
    HostRecord(call);
    if (HostFailing(OP_SystemParametersInfoA))
        return action == SPI_GETWORKAREA ? PoisonRect((RECT *)data) : FALSE;
    if (action != SPI_GETWORKAREA)
        return FALSE;
    *(RECT *)data = Host.workArea;
    return TRUE;
}

// USER32 is loaded with the program; the program file is the module of no
// name. Names are compared as Windows compares them, without regard to case,
// and one without an extension is taken as a DLL's.
HMODULE WINAPI GetModuleHandleA(LPCSTR name)
{
    HostCall call = HostCallOf(OP_GetModuleHandleA, name);
    HMODULE module = nullptr;
    if (!HostFailing(OP_GetModuleHandleA)) {
        if (name == nullptr)
            module = HOST_INSTANCE;
        else if (strcasecmp(name, "user32.dll") == 0 || strcasecmp(name, "user32") == 0)
            module = HOST_USER32;
        else
            Host.lastError = ERROR_MOD_NOT_FOUND;
    }
    call.other = (uintptr_t)module;
    call.result = module != nullptr;
    HostRecord(call);
    return module;
}

static LONG HostDistance(LONG value, LONG low, LONG high)
{
    return value < low ? low - value : value >= high ? value - high + 1 : 0;
}

// The monitor whose rectangle holds the point; for a point on none, null,
// the primary one or the nearest, as the flags ask.
static HMONITOR WINAPI HostMonitorFromPoint(POINT point, DWORD flags)
{
    HostCall call = {};
    call.op = OP_MonitorFromPoint;
    call.values[0] = (int)point.x;
    call.values[1] = (int)point.y;
    call.values[2] = (int)flags;
    size_t found = HostMonitorCount();
    if (!HostFailing(OP_MonitorFromPoint)) {
        long long nearest = -1;
        for (size_t i = 0; i < HostMonitorCount(); i++) {
            RECT r = HostMonitorAt(i).monitor;
            long long dx = HostDistance(point.x, r.left, r.right), dy = HostDistance(point.y, r.top, r.bottom);
            long long distance = dx * dx + dy * dy;
            if (nearest < 0 || distance < nearest) {
                nearest = distance;
                found = i;
            }
        }
        if (nearest > 0 && flags != MONITOR_DEFAULTTONEAREST)
            found = flags == MONITOR_DEFAULTTOPRIMARY ? 0 : HostMonitorCount();
    }
    call.result = found < HostMonitorCount() ? HostMonitorBase + found : 0;
    HostRecord(call);
    return (HMONITOR)call.result;
}

// Takes the plain record and the one that adds the device's name (40 and 72
// bytes); the program asks for the plain one.
static BOOL WINAPI HostGetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info)
{
    HostCall call = {};
    call.op = OP_GetMonitorInfoA;
    call.handle = (uintptr_t)monitor;
    call.values[0] = (int)info->cbSize;
    size_t index = (uintptr_t)monitor - HostMonitorBase;
    bool known = (uintptr_t)monitor >= HostMonitorBase && index < HostMonitorCount() &&
                 (info->cbSize == sizeof(MONITORINFO) || info->cbSize == 72);
    BOOL ok = !HostFailing(OP_GetMonitorInfoA) && known;
    if (ok) {
        HostMonitor found = HostMonitorAt(index);
        info->rcMonitor = found.monitor;
        info->rcWork = found.work;
        info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    } else {
        if (!Host.failing[OP_GetMonitorInfoA])
            Host.lastError = ERROR_INVALID_PARAMETER;
        info->rcMonitor = HostPoisonRect;
        info->rcWork = HostPoisonRect;
    }
    call.result = (uintptr_t)ok;
    HostRecord(call);
    return ok;
}

FARPROC HostUser32Proc(const std::string &name)
{
    if (Host.monitorCalls && name == "MonitorFromPoint")
        return (FARPROC)(void (*)(void))HostMonitorFromPoint;
    if (Host.monitorCalls && name == "GetMonitorInfoA")
        return (FARPROC)(void (*)(void))HostGetMonitorInfoA;
    Host.lastError = ERROR_PROC_NOT_FOUND;
    return nullptr;
}

HWND HostWindow()
{
    return HOST_WINDOW;
}

bool HostDialogEnded()
{
    return Host.dialogEnded;
}

INT_PTR HostDialogResult()
{
    return Host.dialogResult;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init)
{
    HostCall call = {};
    call.op = OP_DialogBoxParamA;
    call.handle = (uintptr_t)instance;
    call.other = (uintptr_t)owner;
    call.values[0] = (int)init;
    call.text = ((uintptr_t)templateName >> 16) != 0 ? templateName : "#";
    HostRecord(call);
    if (HostFailing(OP_DialogBoxParamA) || call.text != DLG_MASTER_NAME)
        return -1;
    Host.dialogEnded = false;
    HostCreateDialogWindow();
    proc(HOST_WINDOW, WM_INITDIALOG, 0, init);
    for (size_t next = 0; next < Host.queue.size() && !Host.dialogEnded; next++) {
        HostMessage message = Host.queue[next];
        proc(HOST_WINDOW, message.message, message.wParam, message.lParam);
    }
    Host.queue.clear();
    return Host.dialogEnded ? Host.dialogResult : -1;
}

BOOL WINAPI EndDialog(HWND window, INT_PTR result)
{
    HostCall call = {};
    call.op = OP_EndDialog;
    call.handle = (uintptr_t)window;
    call.values[0] = (int)result;
    HostRecord(call);
    if (HostFailing(OP_EndDialog) || window != HOST_WINDOW)
        return FALSE;
    Host.dialogEnded = true;
    Host.dialogResult = result;
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect)
{
    HostCall call = {};
    call.op = OP_GetWindowRect;
    call.handle = (uintptr_t)window;
    bool failed = HostFailing(OP_GetWindowRect) || window != HOST_WINDOW;
    HostRecord(call);
    if (failed)
        return PoisonRect(rect);
    *rect = Host.windowRect;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect)
{
    HostCall call = {};
    call.op = OP_GetClientRect;
    call.handle = (uintptr_t)window;
    bool failed = HostFailing(OP_GetClientRect) || window != HOST_WINDOW;
    HostRecord(call);
    if (failed)
        return PoisonRect(rect);
    const RECT &outer = Host.windowRect;
    *rect = RECT{0, 0, outer.right - outer.left - 2 * HostFrame, outer.bottom - outer.top - 2 * HostFrame};
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    HostCall call = {};
    call.op = OP_SetWindowPos;
    call.handle = (uintptr_t)window;
    call.other = (uintptr_t)insertAfter;
    int values[5] = {x, y, width, height, (int)flags};
    memcpy(call.values, values, sizeof values);
    HostRecord(call);
    if (HostFailing(OP_SetWindowPos) || window != HOST_WINDOW)
        return FALSE;
    // Every call moves and sizes: the flags that would keep either are not
    // the program's, and tests check the flags it gives.
    Host.windowRect = RECT{x, y, x + width, y + height};
    return TRUE;
}

HDC WINAPI GetDC(HWND window)
{
    HostCall call = {};
    call.op = OP_GetDC;
    call.handle = (uintptr_t)window;
    if (!HostFailing(OP_GetDC) && window == HOST_WINDOW)
        call.result = HostNewObject(OBJ_WINDOW_DC);
    HostRecord(call);
    return (HDC)call.result;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    HostCall call = {};
    call.op = OP_ReleaseDC;
    call.handle = (uintptr_t)window;
    call.other = (uintptr_t)dc;
    if (!HostFailing(OP_ReleaseDC)) {
        if (window == HOST_WINDOW && HostFindObject((uintptr_t)dc, OBJ_WINDOW_DC) != nullptr) {
            HostDropObject((uintptr_t)dc);
            call.result = 1;
        } else {
            Host.misuses++;
        }
    }
    HostRecord(call);
    return (int)call.result;
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    HostCall call = {};
    call.op = OP_LoadBitmapA;
    call.handle = (uintptr_t)instance;
    bool numeric = ((uintptr_t)name >> 16) == 0;
    call.values[0] = numeric ? (int)(uintptr_t)name : -1;
    if (!HostFailing(OP_LoadBitmapA) && instance == HOST_INSTANCE && numeric && HostIsBitmapResource(call.values[0])) {
        call.result = HostNewObject(OBJ_BITMAP);
        Host.objects[call.result].bitmapId = call.values[0];
    }
    HostRecord(call);
    return (HBITMAP)call.result;
}

HDC WINAPI CreateCompatibleDC(HDC dc)
{
    HostCall call = {};
    call.op = OP_CreateCompatibleDC;
    call.handle = (uintptr_t)dc;
    if (!HostFailing(OP_CreateCompatibleDC) && (dc == nullptr || HostFindObject((uintptr_t)dc, OBJ_WINDOW_DC) != nullptr)) {
        call.result = HostNewObject(OBJ_MEMORY_DC);
        Host.objects[call.result].selected = HOST_STOCK_BITMAP;
    }
    HostRecord(call);
    return (HDC)call.result;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object)
{
    HostCall call = {};
    call.op = OP_SelectObject;
    call.handle = (uintptr_t)dc;
    call.other = (uintptr_t)object;
    HostObject *memory = HostFindObject((uintptr_t)dc, OBJ_MEMORY_DC);
    if (!HostFailing(OP_SelectObject) && memory != nullptr && HostFindObject((uintptr_t)object, OBJ_BITMAP) != nullptr) {
        call.result = memory->selected;
        memory->selected = (uintptr_t)object;
    }
    HostRecord(call);
    return (HGDIOBJ)call.result;
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    HostCall call = {};
    call.op = OP_BitBlt;
    call.handle = (uintptr_t)dest;
    call.other = (uintptr_t)source;
    int values[8] = {0, x, y, width, height, sx, sy, (int)rop};
    HostObject *memory = HostFindObject((uintptr_t)source, OBJ_MEMORY_DC);
    HostObject *bitmap = memory != nullptr ? HostFindObject(memory->selected, OBJ_BITMAP) : nullptr;
    values[0] = bitmap != nullptr ? bitmap->bitmapId : 0;
    memcpy(call.values, values, sizeof values);
    bool ok = !HostFailing(OP_BitBlt) && HostFindObject((uintptr_t)dest, OBJ_WINDOW_DC) != nullptr && memory != nullptr;
    call.result = ok;
    HostRecord(call);
    return ok;
}

BOOL WINAPI DeleteDC(HDC dc)
{
    HostCall call = {};
    call.op = OP_DeleteDC;
    call.handle = (uintptr_t)dc;
    if (!HostFailing(OP_DeleteDC)) {
        if (HostFindObject((uintptr_t)dc, OBJ_MEMORY_DC) != nullptr) {
            HostDropObject((uintptr_t)dc);
            call.result = TRUE;
        } else {
            Host.misuses++;
        }
    }
    HostRecord(call);
    return (BOOL)call.result;
}

// Like GDI, a bitmap still selected into a live memory DC cannot be deleted.
BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    HostCall call = {};
    call.op = OP_DeleteObject;
    call.handle = (uintptr_t)object;
    bool selected = false;
    for (const auto &entry : Host.objects) {
        if (entry.second.kind == OBJ_MEMORY_DC && entry.second.selected == (uintptr_t)object)
            selected = true;
    }
    if (!HostFailing(OP_DeleteObject)) {
        if (HostFindObject((uintptr_t)object, OBJ_BITMAP) != nullptr && !selected) {
            HostDropObject((uintptr_t)object);
            call.result = TRUE;
        } else {
            Host.misuses++;
        }
    }
    HostRecord(call);
    return (BOOL)call.result;
}

std::vector<HostDraw> HostDraws()
{
    std::vector<HostDraw> draws;
    for (const HostCall &call : Host.calls) {
        if (call.op == OP_BitBlt)
            draws.push_back(HostDraw{call.values[0], call.values[1], call.values[2], call.values[3], call.values[4]});
    }
    return draws;
}
