// Without a C run-time nothing else defines these, yet the code calls them
// and the compiler emits calls to them by itself (a copy of a structure, the
// zeroing of one). Plain byte loops: the strings and blocks are at most a few
// hundred bytes, and anything cleverer would only grow the program file. This
// file is compiled so that the compiler cannot turn these loops back into
// calls of themselves.
#include <stddef.h>

extern "C" {

void *memcpy(void *destination, const void *source, size_t count)
{
    unsigned char *to = (unsigned char *)destination;
    const unsigned char *from = (const unsigned char *)source;
    while (count-- != 0)
        *to++ = *from++;
    return destination;
}

void *memset(void *destination, int value, size_t count)
{
    unsigned char *to = (unsigned char *)destination;
    while (count-- != 0)
        *to++ = (unsigned char)value;
    return destination;
}

size_t strlen(const char *text)
{
    const char *at = text;
    while (*at != '\0')
        at++;
    return (size_t)(at - text);
}

}
