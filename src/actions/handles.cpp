// The standard-handle table, byte by byte: a binary format that the
// started program's C run-time reads, so every width and flag is fixed here.
#include "actions/handles.h"

#include <stdint.h>

#define STANDARD_ENTRY_COUNT 3
#define ENTRY_COUNT_SIZE 4
#define ENTRY_OPEN 0x01
#define ENTRY_PIPE 0x08
#define ENTRY_DEVICE 0x40
// Text mode, in which the C run-time keeps its three standard streams.
#define ENTRY_TEXT 0x80

static const DWORD StandardHandles[STANDARD_ENTRY_COUNT] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// Flags by file type (unknown, disk, character, pipe), the remote bit aside.
static const BYTE FileTypeFlags[] = {0, 0, ENTRY_DEVICE, ENTRY_PIPE};

static void WriteLittleEndian(BYTE *to, uintptr_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; i++) {
        to[i] = (BYTE)(value & 0xFF);
        value >>= 8;
    }
}

static int32_t ReadLittleEndian32(const BYTE *from)
{
    return (int32_t)((uint32_t)from[0] | (uint32_t)from[1] << 8 | (uint32_t)from[2] << 16 | (uint32_t)from[3] << 24);
}

/* The table is a 32-bit count N, N flag bytes, then N handle-sized entries,
   all little-endian and unaligned, -1 where there is no handle. A table that
   the launcher was itself handed with more than the three standard entries
   is passed on as it came; otherwise one is built from the launcher's
   standard handles. */
bool ShareStandardHandles(STARTUPINFOA *startup, BYTE **table)
{
    *table = NULL;
    STARTUPINFOA parent = {};
    parent.cb = sizeof parent;
    GetStartupInfoA(&parent);
    if (parent.lpReserved2 != NULL && parent.cbReserved2 >= ENTRY_COUNT_SIZE &&
        ReadLittleEndian32(parent.lpReserved2) > STANDARD_ENTRY_COUNT) {
        startup->cbReserved2 = parent.cbReserved2;
        startup->lpReserved2 = parent.lpReserved2;
        return true;
    }
    const size_t size = ENTRY_COUNT_SIZE + STANDARD_ENTRY_COUNT * (1 + HANDLE_ENTRY_SIZE);
    BYTE *entries = (BYTE *)HeapAlloc(GetProcessHeap(), 0, size);
    if (entries == NULL)
        return false;
    WriteLittleEndian(entries, STANDARD_ENTRY_COUNT, ENTRY_COUNT_SIZE);
    BYTE *flags = entries + ENTRY_COUNT_SIZE;
    BYTE *handles = flags + STANDARD_ENTRY_COUNT;
    for (int i = 0; i < STANDARD_ENTRY_COUNT; i++) {
        HANDLE handle = GetStdHandle(StandardHandles[i]);
        DWORD type = handle == NULL || handle == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(handle);
        DWORD kind = type & 0xFF;
        // A handle of unknown type is no handle, and reads as a device, as the C run-time has it.
        bool usable = type != FILE_TYPE_UNKNOWN;
        BYTE typeFlags = !usable ? ENTRY_DEVICE : kind < sizeof FileTypeFlags ? FileTypeFlags[kind] : 0;
        flags[i] = ENTRY_OPEN | ENTRY_TEXT | typeFlags;
        uintptr_t value = usable ? (uintptr_t)handle : (uintptr_t)-1;
        WriteLittleEndian(handles + i * HANDLE_ENTRY_SIZE, value, HANDLE_ENTRY_SIZE);
    }
    startup->cbReserved2 = (WORD)size;
    startup->lpReserved2 = entries;
    *table = entries;
    return true;
}
