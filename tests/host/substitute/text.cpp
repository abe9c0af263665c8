// Text: the code page's character stepping and the formatting. On its own
// so that the fuzz build can instrument it: the fuzzer then sees which bytes
// are lead bytes.
#include "internal.h"

#include <stdarg.h>
#include <stdio.h>

static bool IsLeadByte(unsigned char byte)
{
    return Host.codePage == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

void HostSetCodePage(int codePage)
{
    Host.codePage = codePage;
}

LPSTR WINAPI CharNextA(LPCSTR position)
{
    if (*position == '\0')
        return (LPSTR)position;
    if (IsLeadByte((unsigned char)*position) && position[1] != '\0')
        return (LPSTR)position + 2;
    return (LPSTR)position + 1;
}

// Like the real one: at most 1024 characters and a zero are written.
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(buffer, 1025, format, arguments);
    va_end(arguments);
    return length > 1024 ? 1024 : length;
}
