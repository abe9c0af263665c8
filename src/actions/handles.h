// The table of standard handles that a started program's C run-time finds
// in its startup record; it belongs to the launch services.
#ifndef AUTORUN_HANDLES_H
#define AUTORUN_HANDLES_H

#include "platform/platform.h"

// A child's C run-time reads handle-sized entries from the table: 4 bytes
// from a 32-bit launcher such as the shipped one, 8 from a 64-bit one. The
// host tests build the services both ways.
#ifndef HANDLE_ENTRY_SIZE
#define HANDLE_ENTRY_SIZE sizeof(HANDLE)
#endif

// Puts the table into the startup record. A table built here is returned in
// *table for the caller to free with HeapFree once the program has started;
// a table passed on from the launcher's own parent is not. False when the
// memory for a new table cannot be had.
bool ShareStandardHandles(STARTUPINFOA *startup, BYTE **table);

#endif
