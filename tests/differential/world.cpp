#include "world.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

const int WorldExitCodes[WORLD_EXIT_CODES] = {0, 3, 255};

// splitmix64: the same numbers from the same world number on every build.
// C++ leaves the order of a call's arguments open, so no call takes two
// draws among its arguments: each draw has a statement of its own.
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

static unsigned OtherCase(unsigned code, bool *same);
static bool IsLeadByte(char c);

// One character of text and where the next begins, folded as Windows folds
// file names: of a case pair, the lower code.
static unsigned Folded(const char **at)
{
    unsigned code = (unsigned char)**at;
    if (IsLeadByte(**at) && (*at)[1] != '\0') {
        code = code * 256 + (unsigned char)(*at)[1];
        (*at)++;
    }
    (*at)++;
    if (code >= 'A' && code <= 'Z')
        return code + 32;
    bool same;
    unsigned other = code >= 0x80 ? OtherCase(code, &same) : 0;
    return other != 0 && same && other < code ? other : code;
}

static bool EqualIgnoringCase(const char *a, const char *b)
{
    while (*a != '\0' && *b != '\0') {
        if (Folded(&a) != Folded(&b))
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

static bool IsLeadByte(char c)
{
    unsigned char byte = (unsigned char)c;
    return W->codePage == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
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
    // A text file named like a DOS program or a batch file is cmd's or the
    // DOS subsystem's to run (Wine has one, 64-bit Windows none), not the
    // launcher's concern: such names are programs.
    size_t length = strlen(path);
    static const char *const Runnable[] = {".com", ".bat", ".cmd"};
    for (const char *extension : Runnable) {
        if (kind == ENTRY_FILE && length > 4 && strcasecmp(path + length - 4, extension) == 0)
            kind = ENTRY_PROGRAM;
    }
    entry.kind = kind;
    entry.exitCode = WorldExitCodes[Random(WORLD_EXIT_CODES)];
    if (kind == ENTRY_FOLDER)
        snprintf(Folders[FolderCount++], WORLD_TEXT, "%s", path);
    return true;
}

// The other case of a character of the code page beyond ASCII, as Windows
// folds file names (same), or for a sign that has none the character a
// wrong fold would take for its pair (not same). Double-byte characters as
// lead * 256 + trail; 0: none.
static unsigned OtherCase(unsigned code, bool *same)
{
    *same = true;
    if (W->codePage == 1252) {
        if ((code >= 0xC0 && code <= 0xDE && code != 0xD7) || code == 0x8A || code == 0x8C || code == 0x8E)
            return code >= 0xC0 ? code + 0x20 : code + 0x10;
        if ((code >= 0xE0 && code <= 0xFE && code != 0xF7) || code == 0x9A || code == 0x9C || code == 0x9E)
            return code >= 0xE0 ? code - 0x20 : code - 0x10;
        if (code == 0x9F || code == 0xFF)
            return code == 0x9F ? 0xFF : 0x9F;
        *same = false;
        // The multiplication and division signs and the sharp s stand where
        // letters' pairs stand; the quotes and dashes beside the caron letters.
        static const unsigned Signs[][2] = {{0xD7, 0xF7}, {0xF7, 0xD7}, {0xDF, 0xFF}, {0x8B, 0x9B}, {0x9B, 0x8B},
                                            {0x84, 0x94}, {0x96, 0x86}, {0xAA, 0xBA}, {0xB5, 0x95}};
        for (const unsigned *sign : Signs) {
            if (sign[0] == code)
                return sign[1];
        }
        return 0;
    }
    // Code page 932: the full-width Latin, Greek and Cyrillic letters.
    if (code >= 0x8260 && code <= 0x8279)
        return code + 0x21;
    if (code >= 0x8281 && code <= 0x829A)
        return code - 0x21;
    if (code >= 0x839F && code <= 0x83B6)
        return code + 0x20;
    if (code >= 0x83BF && code <= 0x83D6)
        return code - 0x20;
    // The lower-case Cyrillic row steps over the trail byte 0x7F.
    if (code >= 0x8440 && code <= 0x8460)
        return 0x8470 + (code - 0x8440) + (code >= 0x844F ? 1 : 0);
    if (code >= 0x8470 && code <= 0x8491 && code != 0x847F)
        return 0x8440 + (code - 0x8470) - (code >= 0x8480 ? 1 : 0);
    *same = false;
    // Small and large kana are no case pair.
    if (code >= 0x829F && code <= 0x82A8)
        return code % 2 == 1 ? code + 1 : code - 1;
    if (code >= 0x8340 && code <= 0x8349)
        return code % 2 == 0 ? code + 1 : code - 1;
    if (code >= 0xA7 && code <= 0xAB)
        return code + 10;
    return 0;
}

// A character of the code page beyond ASCII: in 1252 any byte that names
// one; in 932 a letter with a case pair or a kana without one.
static unsigned AnyCharacter(void)
{
    // Half of them where a wrong fold is likeliest: the ends of each row of
    // letters, the signs among them, the letters outside the rows.
    static const unsigned Edges1252[] = {0xD7, 0xF7, 0xDF, 0xFF, 0x9F, 0x8A, 0x9A, 0x8C, 0x9C, 0x8E,
                                         0x9E, 0xC0, 0xDE, 0xE0, 0xFE, 0x8B, 0x9B, 0xB5, 0xAA};
    static const unsigned Edges932[] = {0x8260, 0x8279, 0x8281, 0x829A, 0x839F, 0x83B6, 0x83BF, 0x83D6, 0x8440, 0x844E,
                                        0x844F, 0x8460, 0x8470, 0x847E, 0x8480, 0x8491, 0x829F, 0x8340, 0xA7};
    if (Chance(50)) {
        return W->codePage == 1252 ? Edges1252[Random(sizeof Edges1252 / sizeof Edges1252[0])]
                                   : Edges932[Random(sizeof Edges932 / sizeof Edges932[0])];
    }
    if (W->codePage == 1252) {
        for (;;) {
            unsigned code = 0x80 + Random(0x80);
            if (code != 0x81 && code != 0x8D && code != 0x8F && code != 0x90 && code != 0x9D && code != 0xA0)
                return code;
        }
    }
    static const unsigned Rows[][2] = {{0x8260, 26}, {0x8281, 26}, {0x839F, 24}, {0x83BF, 24}, {0x8440, 33},
                                       {0x8470, 15}, {0x8480, 18}, {0x829F, 82}, {0x8340, 63}, {0xA7, 5}, {0xB1, 10}};
    const unsigned *row = Rows[Random(sizeof Rows / sizeof Rows[0])];
    return row[0] + Random(row[1]);
}

static size_t PutCharacter(char *to, unsigned code)
{
    if (code > 0xFF) {
        to[0] = (char)(code >> 8);
        to[1] = (char)(code & 0xFF);
        return 2;
    }
    to[0] = (char)code;
    return 1;
}

static const char *FolderName(void)
{
    if (W->codePage == 932 && Chance(12))
        return PICK(DoubleByteFolders);
    if (W->codePage == 1252 && Chance(10))
        return PICK(WesternFolders);
    if (Chance(12)) {
        // Letters and signs of the code page, for other spellings to fold.
        static char letters[16];
        size_t length = 0;
        letters[length++] = 'L';
        unsigned count = 1 + Random(3);
        for (unsigned i = 0; i < count; i++) {
            unsigned code = AnyCharacter();
            length += PutCharacter(letters + length, code);
        }
        letters[length] = '\0';
        return letters;
    }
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
// ".." steps, one dot after a folder's name, a separator at the end, or one
// more separator before a server's name. With elsewhere it may name another
// thing too: a sign taken for a letter's pair, a trail byte changed.
static void Respell(const char *path, char *out, size_t size, bool elsewhere)
{
    char text[WORLD_TEXT * 2] = "";
    unsigned how = Random(12);
    size_t length = strlen(path);
    // A path with letters or signs beyond ASCII is spelled in other case
    // more often: that is where folds go wrong.
    bool beyond = false;
    for (size_t i = 0; i < length; i++)
        beyond = beyond || (unsigned char)path[i] >= 0x80;
    if (beyond && Chance(40))
        how = 0;
    // The share's name stays as it is: how Wine reaches a share is its own.
    size_t kept = strncmp(path, WORLD_SHARE, strlen(WORLD_SHARE)) == 0 ? strlen(WORLD_SHARE) : 0;
    size_t o = 0;
    if (kept != 0 && how == 11)
        text[o++] = Chance(50) ? '\\' : '/';
    memcpy(text + o, path, kept);
    o += kept;
    for (size_t i = kept; i < length && o + 8 < sizeof text; i++) {
        char c = path[i];
        bool lead = IsLeadByte(c);
        unsigned code = (unsigned char)c;
        if (lead && i + 1 < length)
            code = code * 256 + (unsigned char)path[++i];
        bool same;
        unsigned other = how == 0 && code >= 0x80 ? OtherCase(code, &same) : 0;
        if (other != 0 && (same || elsewhere) && Chance(75)) {
            o += PutCharacter(text + o, other);
            continue;
        }
        if (code > 0xFF) {
            char trail = (char)(code & 0xFF);
            // A katakana's trail byte in "A" to "Z" changed to lower case
            // makes another katakana, not the same one in another case (in
            // other rows no character).
            if (how == 0 && elsewhere && c == '\x83' && trail >= 'A' && trail <= 'Z' && Chance(50))
                trail = (char)(trail + 32);
            text[o++] = c;
            text[o++] = trail;
            continue;
        }
        if (how == 0 && c >= 'a' && c <= 'z' && Chance(50))
            c = (char)(c - 32);
        else if (how == 0 && c >= 'A' && c <= 'Z' && Chance(50))
            c = (char)(c + 32);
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
    for (int i = 0; i < folders; i++) {
        const char *parent = AnyFolder();
        AddEntry(parent, FolderName(), ENTRY_FOLDER);
    }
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
        if (AddEntry(launcher, language, ENTRY_FOLDER)) {
            const char *setup = Chance(85) ? "setup.exe" : "SETUP.EXE";
            EntryKind kind = Chance(85) ? ENTRY_PROGRAM : (Chance(50) ? ENTRY_FOLDER : ENTRY_FILE);
            AddEntry(Folders[FolderCount - 1], setup, kind);
        }
    }
    int programs = (int)Random(7);
    for (int i = 0; i < programs; i++) {
        unsigned kind = Random(10);
        const char *folder = AnyFolder();
        const char *name = PICK(ProgramNames);
        AddEntry(folder, name, kind < 7 ? ENTRY_PROGRAM : (kind < 9 ? ENTRY_FILE : ENTRY_FOLDER));
    }
}

// The name of a program or folder somewhere in the world, spelled one way
// or another, or of nothing at all.
static void SomePath(char *out, size_t size)
{
    unsigned how = Random(10);
    if (how < 5 && W->entryCount > 0) {
        Respell(W->entries[Random(W->entryCount)].path, out, size, true);
    } else if (how < 7) {
        Respell(AnyFolder(), out, size, true);
    } else if (how == 7) {
        snprintf(out, size, "%s", Chance(50) ? "C:\\Missing\\tervalon.exe" : "Q:\\bin");
    } else if (how == 8 && Chance(50)) {
        // Other servers and shares; names no name may hold; separators
        // before a server's name, which run together.
        static const char *const Network[] = {
            "\\\\server\\share\\bin", "//server/share/bin", "\\\\none\\share\\bin", "\\\\server\\other",
            "\\\\ser|ver\\share\\bin", "\\\\server\\sh<re", "\\\\se?ver\\share", "\\\\server\\sha*e\\bin",
            "\\\\server>\\share", "\\\\\\server\\share\\bin", "//\\server\\share", "\\/\\server\\share\\",
        };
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
        Respell(AnyFolder(), text, sizeof text, true);
    } else if (how < 10) {
        SomePath(text, sizeof text);
    } else if (how == 10) {
        text[0] = '\0';
    } else if (how == 11) {
        // Quoted, whole or in part.
        char folder[WORLD_TEXT];
        Respell(AnyFolder(), folder, sizeof folder, true);
        if (Chance(50)) {
            snprintf(text, sizeof text, "\"%s\"", folder);
        } else {
            // At a character's start: a quote inside a double-byte
            // character makes bytes that name no text.
            size_t cut = 0;
            while (cut < strlen(folder) / 2)
                cut += IsLeadByte(folder[cut]) && folder[cut + 1] != '\0' ? 2 : 1;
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
    Respell(folder, W->currentDirectory, sizeof W->currentDirectory, false);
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
    Respell(AnyFolder(), folder, sizeof folder, true);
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
            Respell(PICK(BareNames), name, sizeof name, true);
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
    Judge(world);
}
