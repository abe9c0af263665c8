// The substitute's own state: its reset, the injected failures, the record
// of calls, the last error and the balance of live objects.
#include "internal.h"

#include <ctype.h>

HostState Host;

// The state at reset, made once, and the world a test saved.
static HostState Fresh;
static bool FreshMade;
static HostState Saved;
// The nodes of objects released since the last reset, which new objects take
// again: a repaint makes and releases a DC and a bitmap for each picture.
static std::vector<std::map<uintptr_t, HostObject>::node_type> SpareObjects;

// Host becomes state, with an empty record that keeps the record's room: a
// start or a repaint records dozens of calls, and growing the record anew
// for every test row and fuzz input copied it over and over.
static void PutBack(const HostState &state)
{
    std::vector<HostCall> room;
    room.swap(Host.calls);
    room.clear();
    Host = state;
    Host.calls.swap(room);
    SpareObjects.clear();
}

void HostReset()
{
    if (!FreshMade) {
        PutBack(HostState());
        Host.nextHandle = 0x10000;
        Host.language = 0x0409;
        Host.codePage = 1252;
        Host.modulePath = "C:\\autorun.exe";
        // A 638x484 window centred on a 1024x768 screen.
        Host.windowRect = RECT{193, 142, 831, 626};
        Host.workArea = RECT{0, 0, 1024, 768};
        HostResetFiles();
        Fresh = Host;
        FreshMade = true;
        Host.calls.reserve(128);
    }
    PutBack(Fresh);
}

void HostRelease()
{
    PutBack(HostState());
}

void HostSaveWorld()
{
    Saved = Host;
    Saved.calls.clear();
}

void HostRestoreWorld()
{
    PutBack(Saved);
}

void HostFail(HostOp op, DWORD error)
{
    Host.failing[op] = true;
    Host.failError[op] = error;
}

void HostHeal(HostOp op)
{
    Host.failing[op] = false;
}

bool HostFailing(HostOp op)
{
    if (!Host.failing[op])
        return false;
    Host.lastError = Host.failError[op];
    return true;
}

// Every call records itself last, so the error it leaves is known by then.
void HostRecord(const HostCall &call)
{
    Host.calls.push_back(call);
    Host.calls.back().lastError = Host.lastError;
}

HostCall HostCallOf(HostOp op, const char *text)
{
    HostCall call = {};
    call.op = op;
    call.text = text != nullptr ? text : "";
    return call;
}

const std::vector<HostCall> &HostCalls()
{
    return Host.calls;
}

void HostClearCalls()
{
    Host.calls.clear();
}

std::vector<HostCall> HostCallsOf(HostOp op)
{
    std::vector<HostCall> found;
    for (const HostCall &call : Host.calls) {
        if (call.op == op)
            found.push_back(call);
    }
    return found;
}

uintptr_t HostNewObject(HostObjectKind kind)
{
    uintptr_t handle = Host.nextHandle;
    Host.nextHandle += 4;
    HostObject object = {};
    object.kind = kind;
    if (SpareObjects.empty()) {
        Host.objects[handle] = object;
        return handle;
    }
    std::map<uintptr_t, HostObject>::node_type node = std::move(SpareObjects.back());
    SpareObjects.pop_back();
    node.key() = handle;
    node.mapped() = object;
    Host.objects.insert(std::move(node));
    return handle;
}

HostObject *HostFindObject(uintptr_t handle, HostObjectKind kind)
{
    auto found = Host.objects.find(handle);
    if (found == Host.objects.end() || found->second.kind != kind)
        return nullptr;
    return &found->second;
}

void HostDropObject(uintptr_t handle)
{
    std::map<uintptr_t, HostObject>::node_type node = Host.objects.extract(handle);
    if (!node.empty())
        SpareObjects.push_back(std::move(node));
}

HostBalance HostLiveObjects()
{
    HostBalance balance = {};
    for (const auto &entry : Host.objects) {
        switch (entry.second.kind) {
        case OBJ_KEY: balance.keys++; break;
        case OBJ_WINDOW_DC: balance.windowDcs++; break;
        case OBJ_MEMORY_DC: balance.memoryDcs++; break;
        case OBJ_BITMAP: balance.bitmaps++; break;
        }
    }
    balance.misuses = Host.misuses;
    return balance;
}

HostLaunchBalance HostLiveLaunchObjects()
{
    HostLaunchBalance balance = {};
    for (const auto &entry : Host.processes) {
        if (entry.second.thread)
            balance.threads++;
        else
            balance.processes++;
    }
    balance.heapBlocks = (int)Host.heap.size();
    balance.misuses = Host.misuses;
    for (const auto &entry : Host.heap) {
        if (!HostGuardIntact(entry.second))
            balance.misuses++;
    }
    return balance;
}

std::string HostLower(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower)
        c = (char)tolower((unsigned char)c);
    return lower;
}

DWORD WINAPI GetLastError(void)
{
    return Host.lastError;
}

void WINAPI SetLastError(DWORD error)
{
    Host.lastError = error;
}
