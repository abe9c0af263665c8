#include "world.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "actions/actions.h"
#include "actions/launch.h"
#include "install/install.h"
#include "launcher/launcher.h"

const int WorldExitCodes[WORLD_EXIT_CODES] = {0, 3, 255};

FILE *RecordFile;

// splitmix64: the same numbers from the same world number on every build.
static unsigned long long RandomState;

static unsigned Random(unsigned below)
{
    RandomState += 0x9E3779B97F4A7C15ull;
    unsigned long long z = RandomState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return below != 0 ? (unsigned)(z % below) : 0;
}

static bool Chance(unsigned percent)
{
    return Random(100) < percent;
}

static const char *Pick(const char *const *table, unsigned count)
{
    return table[Random(count)];
}
#define PICK(table) Pick(table, sizeof table / sizeof table[0])

static void Append(char *to, size_t size, const char *text)
{
    size_t used = strlen(to);
    size_t length = strlen(text);
    if (used + length < size) {
        memcpy(to + used, text, length + 1);
    }
}

static bool EqualIgnoringCase(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? (char)(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

static const char *const AsciiFolders[] = {
    "Tervalon", "Games", "Setup Files", "bin", "a.b", "Disc 1", "v1.0", "x;y", "Tools", "-dash-", "c-d",
};
static const char *const WesternFolders[] = {"Donn\xE9" "es", "\xC9t\xE9"};
// Shift-JIS: 表, ソフト, 日本語, 能力 and アイ; 表, ソ and 能 end in a trail
// byte that equals the backslash, ア and イ in one that equals a letter.
static const char *const DoubleByteFolders[] = {"\x95\x5C", "\x83\x5C\x83\x74\x83\x67", "\x93\xFA\x96\x7B\x8C\xEA",
                                                "\x94\x5C\x97\xCD", "\x83\x41\x83\x43"};
static const char *const ProgramNames[] = {
    "tervalon.exe", "setup.exe", "UNINST.EXE", "tool.com", "run.bat", "go.cmd", "a.b.exe", "tervalon", "x y.exe",
    "tervalon.com", "setup.cmd",
};
static const char *const BareNames[] = {
    "tervalon", "setup", "setup.exe", "UNINST", "uninst.exe", "run", "go", "tool", "a.b", "x y", "TERVALON", "missing",
    "tervalon.", "setup.exe.", "tervalon ",
};
static const char *const Arguments[] = {"-a", "", "x y", "\"q\"", "C:\\T\\X.LOG ", "-b", " ", "tervalon"};
static const WORD Languages[] = {0x0409, 0x0809, 0x0407, 0x0C0A, 0x040A, 0x080A, 0x040C, 0x0410,
                                 0x0413, 0x0416, 0x0816, 0x041D, 0x0411, 0x0000, 0x7C0A, 0x0013};

static World *W;
// Folders that exist, the two roots and the share first.
static char Folders[WORLD_MAX_ENTRIES + 3][WORLD_TEXT];
static int FolderCount;

static bool Exists(const char *path)
{
    for (int i = 0; i < W->entryCount; i++) {
        if (EqualIgnoringCase(W->entries[i].path, path))
            return true;
    }
    return false;
}

static bool AddEntry(const char *folder, const char *name, EntryKind kind)
{
    if (W->entryCount == WORLD_MAX_ENTRIES)
        return false;
    char path[WORLD_TEXT];
    snprintf(path, sizeof path, "%s%s%s", folder, folder[strlen(folder) - 1] == '\\' ? "" : "\\", name);
    // Made by the A calls of both sides, so well below their limits.
    if (strlen(path) > 240 || Exists(path))
        return false;
    WorldEntry &entry = W->entries[W->entryCount++];
    snprintf(entry.path, sizeof entry.path, "%s", path);
    entry.kind = kind;
    entry.exitCode = WorldExitCodes[Random(WORLD_EXIT_CODES)];
    if (kind == ENTRY_FOLDER)
        snprintf(Folders[FolderCount++], WORLD_TEXT, "%s", path);
    return true;
}

static const char *FolderName(void)
{
    if (W->codePage == 932 && Chance(12))
        return PICK(DoubleByteFolders);
    if (W->codePage == 1252 && Chance(10))
        return PICK(WesternFolders);
    if (Chance(5)) {
        static char longName[200];
        unsigned length = 40 + Random(150);
        for (unsigned i = 0; i < length; i++)
            longName[i] = (char)('a' + i % 26);
        longName[length] = '\0';
        return longName;
    }
    return PICK(AsciiFolders);
}

static const char *AnyFolder(void)
{
    return Folders[Random(FolderCount)];
}

static const char *FolderOn(char drive)
{
    for (int tries = 0; tries < 8; tries++) {
        const char *folder = AnyFolder();
        if (folder[0] == drive)
            return folder;
    }
    return drive == 'C' ? Folders[0] : Folders[1];
}

// Another spelling of a path that names the same thing on Windows: other
// letter case, a lower-case drive, separators doubled, "/" for "\", "." and
// ".." steps, one dot after a folder's name, or a separator at the end.
static void Respell(const char *path, char *out, size_t size)
{
    char text[WORLD_TEXT * 2] = "";
    unsigned how = Random(12);
    size_t length = strlen(path);
    // The share's name stays as it is: how Wine reaches a share is its own.
    size_t kept = strncmp(path, WORLD_SHARE, strlen(WORLD_SHARE)) == 0 ? strlen(WORLD_SHARE) : 0;
    memcpy(text, path, kept);
    size_t o = kept;
    for (size_t i = kept; i < length && o + 8 < sizeof text; i++) {
        char c = path[i];
        bool lead = W->codePage == 932 && (((unsigned char)c >= 0x81 && (unsigned char)c <= 0x9F) ||
                                           ((unsigned char)c >= 0xE0 && (unsigned char)c <= 0xFC));
        if (lead && i + 1 < length) {
            char trail = path[++i];
            // A trail byte in "A" to "Z" changed to lower case makes another
            // character, not the same one in another case.
            if (how == 0 && trail >= 'A' && trail <= 'Z' && Chance(50))
                trail = (char)(trail + 32);
            text[o++] = c;
            text[o++] = trail;
            continue;
        }
        if (how == 0 && c >= 'a' && c <= 'z' && Chance(50))
            c = (char)(c - 32);
        else if (how == 0 && c >= 'A' && c <= 'Z' && Chance(50))
            c = (char)(c + 32);
        else if (how == 0 && W->codePage == 1252 && (unsigned char)c == 0xE9)
            c = (char)0xC9;
        else if (how == 1 && i == 0 && c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
        if (c == '\\' && how == 2 && i > 2 && i > kept) {
            text[o++] = '\\';
        } else if (c == '\\' && how == 3) {
            c = '/';
        } else if (c == '\\' && how == 4 && i > 2 && i > kept && Chance(50)) {
            memcpy(text + o, "\\.", 2);
            o += 2;
        } else if (c == '\\' && how == 5 && i > 2 && i > kept && Chance(50)) {
            memcpy(text + o, "\\..\\", 4);
            o += 4;
            // The step down again: back into the same folder.
            size_t back = i;
            while (back > 0 && path[back - 1] != '\\')
                back--;
            size_t part = i - back;
            if (o + part + 1 < sizeof text) {
                memcpy(text + o, path + back, part);
                o += part;
            }
        } else if (c == '\\' && how == 6 && i > 2 && i > kept) {
            text[o++] = '.';
        } else if (c == '\\' && how == 7 && i > 2 && i > kept && Chance(50)) {
            text[o++] = ' ';
        }
        text[o++] = c;
    }
    text[o] = '\0';
    if (kept < length && (how == 8 || how == 9))
        Append(text, sizeof text, how == 8 ? "\\" : "/");
    else if (kept < length && how == 10)
        Append(text, sizeof text, Chance(50) ? "." : " ");
    snprintf(out, size, "%s", text);
}

static void MakeFiles(void)
{
    snprintf(Folders[0], WORLD_TEXT, "C:\\");
    snprintf(Folders[1], WORLD_TEXT, "D:\\");
    snprintf(Folders[2], WORLD_TEXT, "%s", WORLD_SHARE);
    FolderCount = 3;
    int folders = 2 + (int)Random(8);
    for (int i = 0; i < folders; i++)
        AddEntry(AnyFolder(), FolderName(), ENTRY_FOLDER);
    // The disc's launcher, and often its language folders.
    const char *disc = Chance(70) ? "D:\\" : (Chance(50) ? FolderOn('D') : AnyFolder());
    snprintf(W->modulePath, sizeof W->modulePath, "%s%s%s", disc, disc[strlen(disc) - 1] == '\\' ? "" : "\\",
             Chance(80) ? "autorun.exe" : "AUTORUN.EXE");
    // A name taken already: the launcher where it mostly is.
    if (!AddEntry(disc, W->modulePath + strlen(disc) + (disc[strlen(disc) - 1] == '\\' ? 0 : 1), ENTRY_FILE)) {
        snprintf(W->modulePath, sizeof W->modulePath, "D:\\autorun.exe");
        AddEntry("D:\\", "autorun.exe", ENTRY_FILE);
    }
    static const char *const LanguageFolders[] = {"English", "German", "LA Spanish", "Spanish", "French"};
    if (Chance(60)) {
        char launcher[WORLD_TEXT];
        snprintf(launcher, sizeof launcher, "%s", W->modulePath);
        *strrchr(launcher, '\\') = '\0';
        if (launcher[2] == '\0')
            Append(launcher, sizeof launcher, "\\");
        const char *language = PICK(LanguageFolders);
        if (AddEntry(launcher, language, ENTRY_FOLDER))
            AddEntry(Folders[FolderCount - 1], Chance(85) ? "setup.exe" : "SETUP.EXE",
                     Chance(85) ? ENTRY_PROGRAM : (Chance(50) ? ENTRY_FOLDER : ENTRY_FILE));
    }
    int programs = (int)Random(7);
    for (int i = 0; i < programs; i++) {
        unsigned kind = Random(10);
        AddEntry(AnyFolder(), PICK(ProgramNames), kind < 7 ? ENTRY_PROGRAM : (kind < 9 ? ENTRY_FILE : ENTRY_FOLDER));
    }
}

// The name of a program or folder somewhere in the world, spelled one way
// or another, or of nothing at all.
static void SomePath(char *out, size_t size)
{
    unsigned how = Random(10);
    if (how < 5 && W->entryCount > 0) {
        Respell(W->entries[Random(W->entryCount)].path, out, size);
    } else if (how < 7) {
        Respell(AnyFolder(), out, size);
    } else if (how == 7) {
        snprintf(out, size, "%s", Chance(50) ? "C:\\Missing\\tervalon.exe" : "Q:\\bin");
    } else if (how == 8 && Chance(50)) {
        static const char *const Network[] = {"\\\\server\\share\\bin", "//server/share/bin", "\\\\none\\share\\bin",
                                              "\\\\server\\other"};
        snprintf(out, size, "%s", PICK(Network));
    } else {
        // Relative to the current folder or to a drive's own.
        static const char *const Relative[] = {".", "..", "bin", "Games\\bin", "D:", "D:bin", "C:Games", "C:", "\\",
                                               "\\Games", ".\\Tools", "..\\..\\Tools"};
        snprintf(out, size, "%s", PICK(Relative));
    }
}

static void PathEntry(char *entry, size_t size)
{
    unsigned how = Random(20);
    // Room for a folder and two quotes.
    char text[WORLD_TEXT + 2] = "";
    if (how < 8) {
        Respell(AnyFolder(), text, sizeof text);
    } else if (how < 10) {
        SomePath(text, sizeof text);
    } else if (how == 10) {
        text[0] = '\0';
    } else if (how == 11) {
        // Quoted, whole or in part.
        char folder[WORLD_TEXT];
        Respell(AnyFolder(), folder, sizeof folder);
        if (Chance(50)) {
            snprintf(text, sizeof text, "\"%s\"", folder);
        } else {
            size_t cut = strlen(folder) / 2;
            snprintf(text, sizeof text, "%.*s\"%s\"", (int)cut, folder, folder + cut);
        }
    } else if (how == 12) {
        snprintf(text, sizeof text, "\"\"");
    } else if (how == 13 && Chance(50)) {
        // Long: "." steps up to about 258 characters.
        snprintf(text, sizeof text, "%s", AnyFolder());
        size_t target = 250 + Random(12);
        while (strlen(text) + 2 <= target)
            Append(text, sizeof text, "\\.");
        if (strlen(text) < target)
            Append(text, sizeof text, "\\");
    } else if (how == 14 && Chance(50)) {
        snprintf(text, sizeof text, "%s", Chance(50) ? "\\\\server\\share" : "\\\\server\\share\\");
    } else {
        snprintf(text, sizeof text, "%s", AnyFolder());
    }
    snprintf(entry, size, "%s", text);
}

static void MakePath(void)
{
    W->hasPath = !Chance(8);
    W->path[0] = '\0';
    if (!W->hasPath || Chance(4))
        return;
    if (Chance(15))
        Append(W->path, sizeof W->path, ";");
    int entries = 1 + (int)Random(Chance(10) ? 40 : 6);
    for (int i = 0; i < entries; i++) {
        char entry[WORLD_TEXT];
        PathEntry(entry, sizeof entry);
        if (i > 0)
            Append(W->path, sizeof W->path, Chance(10) ? ";;" : ";");
        Append(W->path, sizeof W->path, entry);
    }
    if (Chance(15))
        Append(W->path, sizeof W->path, ";");
}

static bool HasHighByte(const char *text)
{
    for (; *text != '\0'; text++) {
        if ((unsigned char)*text >= 0x80)
            return true;
    }
    return false;
}

static void MakeDirectories(void)
{
    const char *folder = AnyFolder();
    Respell(folder, W->currentDirectory, sizeof W->currentDirectory);
    // A spelling that names no folder on its own, or another folder (a
    // changed trail byte): the folder as it is.
    size_t length = strlen(W->currentDirectory);
    if (strchr(W->currentDirectory, '/') != NULL || strstr(W->currentDirectory, " \\") != NULL ||
        strstr(W->currentDirectory, ".\\") != NULL || W->currentDirectory[length - 1] == ' ' ||
        W->currentDirectory[length - 1] == '.' || (W->codePage == 932 && HasHighByte(folder)))
        snprintf(W->currentDirectory, sizeof W->currentDirectory, "%s", folder);
    for (int drive = 0; drive < 2; drive++) {
        char letter = drive == 0 ? 'C' : 'D';
        char *variable = W->driveVariables[drive];
        unsigned how = Random(10);
        variable[0] = '\0';
        if (how < 3)
            snprintf(variable, WORLD_TEXT, "%s", FolderOn(letter));
        else if (how == 3)
            snprintf(variable, WORLD_TEXT, "%c:\\Missing", letter);
        else if (how == 4)
            snprintf(variable, WORLD_TEXT, "%s", FolderOn(letter == 'C' ? 'D' : 'C'));
    }
}

// "UNINST -aFOLDER\INSTALL.LOG -b" from folders and programs of the world,
// padded or cut to a length about the 257 bytes the program reads.
static void MakeUninstall(void)
{
    unsigned shape = Random(100);
    W->uninstall = shape < 12 ? UNINSTALL_NO_KEY : (shape < 20 ? UNINSTALL_NO_VALUE : UNINSTALL_VALUE);
    if (W->uninstall != UNINSTALL_VALUE)
        return;
    static const DWORD Types[] = {REG_SZ, REG_SZ, REG_SZ, REG_SZ, REG_SZ, REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ,
                                  REG_BINARY, REG_DWORD, REG_NONE, 0x1234};
    W->valueType = Types[Random(sizeof Types / sizeof Types[0])];
    char text[WORLD_VALUE_BYTES + 8];
    char program[WORLD_TEXT];
    char folder[WORLD_TEXT];
    SomePath(program, sizeof program);
    Respell(AnyFolder(), folder, sizeof folder);
    static const char *const Shapes[] = {"%s -a%s\\INSTALL.LOG -b", "%s -a%s\\ -b%s", "%s", "%s -%s",
                                         "%s -a%s", "%s -:%s -b"};
    unsigned which = Random(sizeof Shapes / sizeof Shapes[0]);
    snprintf(text, sizeof text, Shapes[which], program, folder, folder);
    size_t length = strlen(text);
    if (Chance(40)) {
        // About the edge of the read: 255 to 259 bytes with the zero.
        size_t target = 254 + Random(5);
        while (length < target && length + 1 < sizeof text)
            text[length++] = Chance(90) ? ' ' : 'x';
        if (length > target)
            length = target;
        text[length] = '\0';
    }
    bool stringType = W->valueType == REG_SZ || W->valueType == REG_EXPAND_SZ || W->valueType == REG_MULTI_SZ;
    bool zero = !stringType || Chance(80);
    W->valueLength = (int)length + (zero ? 1 : 0);
    if (W->valueLength > WORLD_VALUE_BYTES)
        W->valueLength = WORLD_VALUE_BYTES;
    memcpy(W->value, text, (size_t)W->valueLength);
    if (W->valueType == REG_MULTI_SZ && W->valueLength + 1 < WORLD_VALUE_BYTES && zero)
        W->value[W->valueLength++] = 0;
    if (W->valueType == REG_DWORD && Chance(60)) {
        W->valueLength = 4;
        for (int i = 0; i < 4; i++)
            W->value[i] = (BYTE)Random(256);
    } else if ((W->valueType == REG_BINARY || W->valueType == REG_NONE) && Chance(30)) {
        W->valueLength = (int)Random(WORLD_VALUE_BYTES);
        for (int i = 0; i < W->valueLength; i++)
            W->value[i] = (BYTE)Random(256);
    }
}

static void MakeRequest(void)
{
    static const Request Requests[] = {REQUEST_PLAY, REQUEST_PLAY, REQUEST_INSTALL, REQUEST_INSTALL,
                                       REQUEST_UNINSTALL, REQUEST_SPAWN, REQUEST_SPAWN, REQUEST_SPAWN,
                                       REQUEST_START, REQUEST_START, REQUEST_START, REQUEST_DIRECTORY,
                                       REQUEST_DIRECTORY};
    W->request = Requests[Random(sizeof Requests / sizeof Requests[0])];
    W->name[0] = '\0';
    W->argumentCount = 0;
    if (W->request == REQUEST_DIRECTORY) {
        SomePath(W->name, sizeof W->name);
    } else if (W->request == REQUEST_SPAWN || W->request == REQUEST_START) {
        unsigned how = Random(10);
        if (how < 5) {
            char name[WORLD_TEXT];
            Respell(PICK(BareNames), name, sizeof name);
            snprintf(W->name, sizeof W->name, "%s", name);
        } else if (how < 8) {
            SomePath(W->name, sizeof W->name);
        } else if (how == 8) {
            static const char *const Odd[] = {"\"setup.exe\"", "bin\\tervalon", "bin/tool", "D:setup.exe",
                                              "C:tervalon", "..\\tervalon", ".\\setup.exe", "", "x y", ":tervalon"};
            snprintf(W->name, sizeof W->name, "%s", PICK(Odd));
        } else {
            // A folder's name with a program's after it.
            snprintf(W->name, sizeof W->name, "%s", AnyFolder());
            Append(W->name, sizeof W->name, W->name[strlen(W->name) - 1] == '\\' ? "" : "\\");
            Append(W->name, sizeof W->name, PICK(BareNames));
        }
        W->argumentCount = (int)Random(WORLD_MAX_ARGUMENTS + 1);
        for (int i = 0; i < W->argumentCount; i++)
            snprintf(W->arguments[i], WORLD_TEXT, "%s", PICK(Arguments));
    }
}

static bool Mentions(const char *wanted)
{
    char value[WORLD_VALUE_BYTES + 1];
    memcpy(value, W->value, (size_t)W->valueLength);
    value[W->valueLength] = '\0';
    for (int i = 0; i < W->valueLength; i++) {
        if (value[i] == '\0')
            value[i] = ' ';
    }
    const char *texts[] = {W->path, W->name, W->currentDirectory, W->driveVariables[0], W->driveVariables[1],
                           W->modulePath, value};
    for (const char *text : texts) {
        if (strstr(text, wanted) != NULL)
            return true;
    }
    return false;
}

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Where a path may begin: the start of a text, or after a ";", a quote, a
// space or a "-" (in "PATH", a name or an uninstall command).
static bool NetworkPathAt(const char *text, const char *at)
{
    return IsSeparator(at[0]) && IsSeparator(at[1]) && (at == text || strchr(";\" -", at[-1]) != NULL);
}

static bool NetworkPathIn(const char *text)
{
    for (const char *at = text; at[0] != '\0'; at++) {
        if (NetworkPathAt(text, at))
            return true;
    }
    return false;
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

// Whether text holds a network path other than the share: "\\server\share"
// with either separator, followed by a separator or the end.
static bool OtherShareIn(const char *text, bool programName)
{
    for (const char *at = text; at[0] != '\0'; at++) {
        if (!NetworkPathAt(text, at))
            continue;
        const char *name = at + 2;
        if (strncasecmp(name, "server", 6) != 0 || !IsSeparator(name[6]) || strncasecmp(name + 7, "share", 5) != 0)
            return true;
        // A program's name that ends with the share's gets an extension.
        char after = name[12];
        if ((after == '\0' && programName) || (after != '\0' && !IsSeparator(after) && after != ';' && after != '"'))
            return true;
    }
    return false;
}

static bool NamesOtherShare(void)
{
    char value[WORLD_VALUE_BYTES + 1];
    memcpy(value, W->value, (size_t)W->valueLength);
    value[W->valueLength] = '\0';
    return OtherShareIn(W->path, false) || OtherShareIn(W->currentDirectory, false) ||
           OtherShareIn(W->name, W->request == REQUEST_SPAWN || W->request == REQUEST_START) ||
           OtherShareIn(value, true);
}

// The drive of the folder Play changes to: the byte before the first ":"
// of the first option.
static char InstallDrive(void)
{
    if (W->uninstall != UNINSTALL_VALUE)
        return 'C';
    const char *dash = (const char *)memchr(W->value, '-', (size_t)W->valueLength);
    const char *end = (const char *)W->value + W->valueLength;
    for (const char *at = dash != NULL ? dash + 1 : end; at < end && *at != '\0' && *at != '-'; at++) {
        if (*at == ':')
            return at[-1];
    }
    return 'C';
}

// An upper bound of the longest name the program may test: the name it
// looks for, with an extension, behind the longest "PATH" entry.
static size_t LongestProbe(void)
{
    size_t name = strlen(W->name);
    if (W->request == REQUEST_DIRECTORY)
        return name;
    if (W->request == REQUEST_PLAY)
        name = strlen(PRODUCT_PROGRAM);
    else if (W->request == REQUEST_INSTALL)
        name = strlen(SETUP_PROGRAM);
    else if (W->request == REQUEST_UNINSTALL)
        name = W->valueLength;
    size_t longest = 0;
    size_t entry = 0;
    for (const char *at = W->hasPath ? W->path : ""; ; at++) {
        if (*at == ';' || *at == '\0') {
            longest = entry > longest ? entry : longest;
            entry = 0;
        } else {
            entry++;
        }
        if (*at == '\0')
            break;
    }
    return longest + 1 + name + 4;
}

// Worlds on which Wine departs from Windows, by name; the evidence is where
// each is named.
static void Judge(void)
{
    W->leftOut = NULL;
    // A drive letter that names no drive: Windows finds no "\??\Q:" link
    // and fails with ERROR_PATH_NOT_FOUND (3), as the substitute does; Wine
    // answers ERROR_FILE_NOT_FOUND (2) for the drive's root folder.
    char drive = InstallDrive();
    if (Mentions("Q:") || (W->request == REQUEST_PLAY && strchr("CDcd", drive) == NULL))
        W->leftOut = "a drive that does not exist, where Wine's error is 2 and Windows' 3";
    // No redirector answers for another server or share: Windows fails with
    // ERROR_BAD_NETPATH (53) or ERROR_BAD_NET_NAME (67); Wine, whose shares
    // are folders of the prefix, with ERROR_PATH_NOT_FOUND (3).
    if (NamesOtherShare())
        W->leftOut = "a server or share that does not exist, where Wine's error is 3 and Windows' 53 or 67";
    // Windows takes a run of separators after the share's name for one
    // (documented with its path rules); Wine refuses the path (123).
    if (Mentions(WORLD_SHARE "\\\\") || Mentions("//server/share//"))
        W->leftOut = "separators that run together after the share's name, a path Wine refuses";
    // GetModuleFileNameA of a module loaded from a share gives
    // "\\server\share\...": Wine gives "UNC\server\share\...", its
    // device path with the "\??\" cut off.
    if (strncmp(W->modulePath, WORLD_SHARE, strlen(WORLD_SHARE)) == 0)
        W->leftOut = "a launcher on a share, whose module path Wine spells UNC\\server\\share";
    // The ANSI calls of Windows take a path of fewer than MAX_PATH
    // characters ("In the ANSI version of this function, the name is
    // limited to MAX_PATH characters") and fail with 206; Wine takes any.
    if (LongestProbe() >= MAX_PATH)
        W->leftOut = "a probe of MAX_PATH characters or more, which Wine takes and Windows' ANSI calls refuse";
    // SpawnAndWait joins every "PATH" entry with the whole name: a name
    // that begins with a separator behind a network entry, or behind an
    // entry that is a separator alone, makes a network path of separators
    // that run together, or of a server without a share. Windows takes such
    // a run for one separator (documented with its path rules) and refuses
    // a server without a share (123); Wine refuses the one and looks for the
    // other among the folders of its prefix.
    const char *value = (const char *)W->value;
    bool separatorFirst = IsSeparator(W->name[0]) || (W->uninstall == UNINSTALL_VALUE && IsSeparator(value[0]));
    bool oneSeparatorFirst = (IsSeparator(W->name[0]) && !IsSeparator(W->name[1])) ||
                             (W->uninstall == UNINSTALL_VALUE && IsSeparator(value[0]) && !IsSeparator(value[1]));
    if (W->hasPath && ((separatorFirst && NetworkPathIn(W->path)) || (oneSeparatorFirst && SeparatorEntryIn(W->path))))
        W->leftOut = "a name that begins with a separator behind a network entry of PATH, which Wine resolves its own way";
    // GetEnvironmentVariableA returns the length in bytes of the ANSI text
    // and stores that many bytes and the zero: Wine 8 counts characters in
    // code page 932 and cuts the value short by one byte for each
    // double-byte character. Read with the wide call, the same value is whole.
    if (W->codePage == 932 && W->hasPath && HasHighByte(W->path))
        W->leftOut = "a double-byte character in PATH, which Wine's GetEnvironmentVariableA cuts short";
}

void MakeWorld(unsigned long number, int codePage, World *world)
{
    memset(world, 0, sizeof *world);
    W = world;
    RandomState = 0x5EED0000ull + number * 0x100000001B3ull;
    world->number = number;
    world->codePage = codePage;
    MakeFiles();
    world->language = Languages[Random(sizeof Languages / sizeof Languages[0])];
    MakePath();
    MakeDirectories();
    MakeUninstall();
    MakeRequest();
    Judge();
}

// Text as a quoted line: bytes outside printable ASCII, and the quote, as \xNN.
static void Quoted(const char *text)
{
    fputc('"', RecordFile);
    for (const unsigned char *at = (const unsigned char *)text; *at != '\0'; at++) {
        if (*at < 0x20 || *at >= 0x7F || *at == '"')
            fprintf(RecordFile, "\\x%02X", *at);
        else
            fputc(*at, RecordFile);
    }
    fputc('"', RecordFile);
}

void RecordWorld(const World *world)
{
    fprintf(RecordFile, "world %lu\n", world->number);
    if (world->uninstall == UNINSTALL_VALUE)
        fprintf(RecordFile, "uninstall value of type %lu, %d bytes\n", (unsigned long)world->valueType,
                world->valueLength);
}

void RecordLeftOut(const World *world)
{
    fprintf(RecordFile, "world %lu left out: %s\n", world->number, world->leftOut);
}

void RecordProbe(const char *path, DWORD attributes, DWORD error)
{
    fputs("probe ", RecordFile);
    Quoted(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        fprintf(RecordFile, " missing, error %lu\n", (unsigned long)error);
    else
        fprintf(RecordFile, " %s\n", (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "file");
}

void RecordChangeDirectory(const char *path, BOOL done, DWORD error)
{
    fputs("change directory ", RecordFile);
    Quoted(path);
    if (done)
        fputs(" done\n", RecordFile);
    else
        fprintf(RecordFile, " failed, error %lu\n", (unsigned long)error);
}

void RecordStart(const char *application, const char *commandLine, const char *directory, const char *driveVariable,
                 bool started, DWORD codeOrError)
{
    fputs("start ", RecordFile);
    Quoted(application);
    fputs(" line ", RecordFile);
    Quoted(commandLine);
    fputs(" in ", RecordFile);
    Quoted(directory);
    fputs(" drive variable ", RecordFile);
    Quoted(driveVariable);
    if (started)
        fprintf(RecordFile, " started, ends with %lu\n", (unsigned long)codeOrError);
    else
        fprintf(RecordFile, " failed, error %lu\n", (unsigned long)codeOrError);
}

void RecordExit(UINT code)
{
    fprintf(RecordFile, "exit %u\n", code);
}

void RecordLauncher(const char *launcherDir, int language)
{
    fputs("launcher ", RecordFile);
    Quoted(launcherDir);
    fprintf(RecordFile, " language %d\n", language);
}

void RecordInstallState(int state)
{
    fprintf(RecordFile, "install state %d", state);
    if (state == INSTALL_FOUND) {
        fputs(" text ", RecordFile);
        Quoted(UninstallCommand.Text);
        fputs(" program ", RecordFile);
        Quoted(UninstallCommand.Program);
        fputs(" first ", RecordFile);
        Quoted(UninstallCommand.FirstOption);
        fputs(" second ", RecordFile);
        Quoted(UninstallCommand.SecondOption);
        fputs(" folder ", RecordFile);
        Quoted(InstallDir);
    }
    fputc('\n', RecordFile);
}

void RecordResult(int result)
{
    fprintf(RecordFile, "result %d\n", result);
}

void RecordAfter(const char *directory, const char *driveC, const char *driveD, int repaints)
{
    fputs("after: directory ", RecordFile);
    Quoted(directory);
    fputs(" =C: ", RecordFile);
    Quoted(driveC);
    fputs(" =D: ", RecordFile);
    Quoted(driveD);
    fprintf(RecordFile, " repaints %d\n", repaints);
}

void RecordEnd(unsigned long first, unsigned long count, unsigned long leftOut)
{
    fprintf(RecordFile, "end of the worlds %lu to %lu: %lu compared, %lu left out\n", first, first + count - 1,
            count - leftOut, leftOut);
}

// The repaints the actions ask the menu for, only counted: start-up runs
// without the menu's dialog.
static int Repaints;
static InstallState State;

static void RunAction(int action)
{
    if (RunMenuAction(action))
        Repaints++;
}

void RunStartUp(HINSTANCE module)
{
    Repaints = 0;
    StartUp(module);
    RecordLauncher(LauncherDir, CurrentLanguage);
    State = QueryInstallState();
    RecordInstallState(State);
}

// Argument 0 is the name, as the actions pass it.
static int Spawn(const World *world)
{
    const char *name = world->name;
    switch (world->argumentCount) {
    case 0:
        return SpawnAndWait(SPAWN_WAIT, name, name, ARGUMENTS_END);
    case 1:
        return SpawnAndWait(SPAWN_WAIT, name, name, world->arguments[0], ARGUMENTS_END);
    case 2:
        return SpawnAndWait(SPAWN_WAIT, name, name, world->arguments[0], world->arguments[1], ARGUMENTS_END);
    default:
        return SpawnAndWait(SPAWN_WAIT, name, name, world->arguments[0], world->arguments[1], world->arguments[2],
                            ARGUMENTS_END);
    }
}

static int Start(const World *world)
{
    const char *name = world->name;
    switch (world->argumentCount) {
    case 0:
        return StartAndExit(name, name, ARGUMENTS_END);
    case 1:
        return StartAndExit(name, name, world->arguments[0], ARGUMENTS_END);
    case 2:
        return StartAndExit(name, name, world->arguments[0], world->arguments[1], ARGUMENTS_END);
    default:
        return StartAndExit(name, name, world->arguments[0], world->arguments[1], world->arguments[2], ARGUMENTS_END);
    }
}

// Play and Uninstall only while the menu offers them.
void RunRequest(const World *world)
{
    switch (world->request) {
    case REQUEST_PLAY:
    case REQUEST_UNINSTALL:
        if (State == INSTALL_FOUND)
            RunAction(world->request == REQUEST_PLAY ? ACTION_PLAY : ACTION_UNINSTALL);
        break;
    case REQUEST_INSTALL:
        RunAction(ACTION_INSTALL);
        break;
    case REQUEST_SPAWN:
        RecordResult(Spawn(world));
        break;
    case REQUEST_START:
        RecordResult(Start(world));
        break;
    case REQUEST_DIRECTORY:
        RecordResult(ChangeDirectory(world->name));
        break;
    }
}

int WorldRepaints(void)
{
    return Repaints;
}
