// Prints the worlds the generator makes, every field, in both code pages:
// built by g++ and by clang, the two must print the same for the same
// numbers, or a world would not come from its number alone.
//
// differential-describe FIRST COUNT
#include <stdio.h>
#include <stdlib.h>

#include "world.h"

static void Text(const char *name, const char *text)
{
    printf(" %s \"", name);
    for (const unsigned char *at = (const unsigned char *)text; *at != '\0'; at++)
        printf(*at < 0x20 || *at >= 0x7F || *at == '"' ? "\\x%02X" : "%c", *at);
    printf("\"");
}

static void Describe(const World &world)
{
    printf("world %lu code page %d language %04X left out %X\n", world.number, world.codePage, world.language,
           world.leftOut);
    for (int i = 0; i < world.entryCount; i++) {
        printf(" entry %d exit %d", (int)world.entries[i].kind, world.entries[i].exitCode);
        Text("path", world.entries[i].path);
        printf("\n");
    }
    Text("module", world.modulePath);
    Text("current", world.currentDirectory);
    Text("=C:", world.driveVariables[0]);
    Text("=D:", world.driveVariables[1]);
    printf("\n PATH %d", world.hasPath ? 1 : 0);
    Text("value", world.path);
    printf("\n uninstall %d type %lu bytes", (int)world.uninstall, (unsigned long)world.valueType);
    for (int i = 0; i < world.valueLength; i++)
        printf(" %02X", world.value[i]);
    printf("\n request %d", (int)world.request);
    Text("name", world.name);
    for (int i = 0; i < world.argumentCount; i++)
        Text("argument", world.arguments[i]);
    printf("\n");
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        printf("usage: differential-describe FIRST COUNT\n");
        return 2;
    }
    unsigned long first = strtoul(argv[1], NULL, 10);
    unsigned long count = strtoul(argv[2], NULL, 10);
    static World world;
    for (unsigned long number = first; number < first + count; number++) {
        MakeWorld(number, 932, &world);
        Describe(world);
        MakeWorld(number, 1252, &world);
        Describe(world);
    }
    return 0;
}
