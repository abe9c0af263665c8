// Without a C run-time nothing else defines the routines the code names and
// the compiler may call. Today's builds call only strlen: at -Os the compiler
// writes every memcpy and memset of the code, and every copy and fill of a
// structure, inline. memcpy and memset are left out on purpose: a compiler
// or option that starts calling them (the 64-bit build at -O2 does) fails
// the link with an undefined reference, instead of shipping routines that no
// test ever ran. strlen is a plain loop: the strings are at most a few
// hundred bytes, and anything cleverer would only grow the program file.
// This file is compiled so that the compiler cannot turn the loop back into
// a call of itself.
#include <stddef.h>

extern "C" {

size_t strlen(const char *text)
{
    const char *at = text;
    while (*at != '\0')
        at++;
    return (size_t)(at - text);
}

}
