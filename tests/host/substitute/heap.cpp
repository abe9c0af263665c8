// The launcher's process heap: guarded blocks, so that an overrun or a block
// left behind shows, and allocations that fail on request.
#include "internal.h"

#include <string.h>

#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer guards every block exactly; our own guard would hide overruns from it.
static const size_t HEAP_GUARD = 0;
#else
// Guard bytes after each block's usable bytes; HeapFree checks that they are still intact.
static const size_t HEAP_GUARD = 16;
#endif
static const BYTE GUARD_BYTE = 0xFD;
static const BYTE FRESH_BYTE = 0xBD;

// The next successes allocations go through, and every one after that is refused until
// HostHealHeap.
void HostFailHeapAfter(int successes)
{
    Host.heapLimited = true;
    Host.heapAllowance = successes;
    Host.heapFailsOnce = false;
}

// The first refusal lifts the limit, so exactly one allocation fails.
void HostFailHeapOnce(int successes)
{
    HostFailHeapAfter(successes);
    Host.heapFailsOnce = true;
}

void HostHealHeap()
{
    Host.heapLimited = false;
}

bool HostGuardIntact(const HostBlock &block)
{
    // Only bytes past block.size are checked; a zero-size block with no guard still has its one
    // extra byte.
    for (size_t i = block.size; i < block.bytes.size(); i++) {
        if (block.bytes[i] != GUARD_BYTE)
            return false;
    }
    return true;
}

bool HostInLiveBlock(const void *pointer)
{
    uintptr_t address = (uintptr_t)pointer;
    for (const auto &entry : Host.heap) {
        // Only the usable bytes count: guard bytes and a zero-size block's byte never match.
        if (address >= entry.first && address < entry.first + entry.second.size)
            return true;
    }
    return false;
}

HANDLE WINAPI GetProcessHeap(void)
{
    return HOST_HEAP;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, size_t bytes)
{
    HostCall call = HostCallOf(OP_HeapAlloc, nullptr);
    call.handle = (uintptr_t)heap;
    call.values[0] = (int)bytes;
    call.values[1] = (int)flags;
    // The allowance is checked before it is spent: after HostFailHeapAfter(2), the allowance goes
    // 2→1→0 and the third call is refused.
    bool limitReached = Host.heapLimited && Host.heapAllowance <= 0;
    bool refused = HostFailing(OP_HeapAlloc) || limitReached;
    if (limitReached && Host.heapFailsOnce)
        Host.heapLimited = false;
    // A foreign heap counts as a misuse and allocates nothing.
    if (heap != HOST_HEAP) {
        Host.misuses++;
    } else if (!refused) {
        if (Host.heapLimited)
            Host.heapAllowance--;
        HostBlock block;
        block.size = bytes;
        // A zero-byte request with no guard still gets one byte, so each block has its own
        // non-null address to serve as its key.
        block.bytes.assign(bytes + HEAP_GUARD + (bytes + HEAP_GUARD == 0 ? 1 : 0), GUARD_BYTE);
        memset(block.bytes.data(), (flags & HEAP_ZERO_MEMORY) ? 0 : FRESH_BYTE, bytes);
        // Moving the vector into the map keeps its buffer, so the address handed out stays valid.
        uintptr_t address = (uintptr_t)block.bytes.data();
        Host.heap[address] = std::move(block);
        call.result = address;
    }
    HostRecord(call);
    return (LPVOID)call.result;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID memory)
{
    HostCall call = HostCallOf(OP_HeapFree, nullptr);
    call.handle = (uintptr_t)heap;
    call.other = (uintptr_t)memory;
    auto found = Host.heap.find((uintptr_t)memory);
    if (HostFailing(OP_HeapFree)) {
        call.result = FALSE;
    } else if (memory == nullptr) {
        // Freeing null succeeds and is no misuse.
        call.result = TRUE;
    } else if (heap != HOST_HEAP || found == Host.heap.end()) {
        Host.misuses++;
        call.result = FALSE;
    } else {
        // A damaged guard counts as a misuse, but the block is still freed and the call returns
        // TRUE.
        if (!HostGuardIntact(found->second))
            Host.misuses++;
        Host.heap.erase(found);
        call.result = TRUE;
    }
    HostRecord(call);
    return (BOOL)call.result;
}
