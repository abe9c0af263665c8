// Worlds whose record Wine cannot give as Windows would, by name; the
// evidence is where each is named. Where Wine departs on a single call, the
// Windows side answers that call as Windows does instead (wine_side.cpp)
// and the world is compared; what is left here departs in a way no single
// answer mends. Kept apart from the generator: it changes with each Wine
// version, the worlds do not.
#include "world.h"

#include <string.h>

enum {
    REASON_SEPARATORS_BEFORE_SERVER,
};

const char *const LeftOutReasons[WORLD_REASONS] = {
    "a name that begins with a separator behind a PATH entry that is a separator alone: a server without a share, "
    "or more separators before a server's name than Wine runs together",
};

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Whether "PATH" holds an entry that is one separator alone.
static bool SeparatorEntryIn(const char *path)
{
    for (const char *at = path; at[0] != '\0'; at++) {
        bool starts = at == path || at[-1] == ';' || at[-1] == '"';
        bool ends = at[1] == '\0' || at[1] == ';' || at[1] == '"';
        if (starts && ends && IsSeparator(at[0]))
            return true;
    }
    return false;
}

void Judge(World *world)
{
    world->leftOut = 0;
    // SpawnAndWait joins every "PATH" entry with the whole name: a name
    // that begins with one separator behind an entry that is a separator
    // alone makes "\\name", a server without a share. Windows refuses it as
    // no path (123); Wine looks for it among the folders of its prefix.
    // Behind more separators, a name that begins with two or three makes
    // four or five before the server's name: Wine runs three together and
    // refuses more (123).
    const char *value = (const char *)world->value;
    bool valueFirst = world->uninstall == UNINSTALL_VALUE && world->valueLength > 0 && IsSeparator(value[0]);
    bool separatorFirst = IsSeparator(world->name[0]) || valueFirst;
    if (world->hasPath && separatorFirst && SeparatorEntryIn(world->path))
        world->leftOut |= 1u << REASON_SEPARATORS_BEFORE_SERVER;
}
