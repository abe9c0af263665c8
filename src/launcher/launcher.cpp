#include "launcher/launcher.h"

HINSTANCE AppInstance;
char LauncherDir[MAX_PATH];
int CurrentLanguage;

const char *const InstallFolderNames[LANGUAGE_COUNT] = {
#define LANGUAGE_FOLDER(index, folder) folder,
#include "launcher/languages.def"
#undef LANGUAGE_FOLDER
};

#define ANY_SUBLANGUAGE (-1)

struct LanguageRow {
    int primary;
    int sublanguage;
    int index;
};

// First match wins, so modern Spanish stands before the other Spanish rows.
// Every language not listed, English and Japanese among them, is English.
static const LanguageRow LanguageTable[] = {
    {0x07, ANY_SUBLANGUAGE, LANGUAGE_GERMAN},
    {0x0A, 3, LANGUAGE_SPANISH},
    {0x0A, ANY_SUBLANGUAGE, LANGUAGE_LA_SPANISH},
    {0x0C, ANY_SUBLANGUAGE, LANGUAGE_FRENCH},
    {0x10, ANY_SUBLANGUAGE, LANGUAGE_ITALIAN},
    {0x13, ANY_SUBLANGUAGE, LANGUAGE_DUTCH},
    {0x16, ANY_SUBLANGUAGE, LANGUAGE_BRAZILIAN_PORTUGUESE},
    {0x1D, ANY_SUBLANGUAGE, LANGUAGE_SWEDISH},
};

static int LanguageIndexFor(LANGID language)
{
    int primary = language & 0x3FF;
    int sublanguage = language >> 10;
    for (const LanguageRow &row : LanguageTable) {
        if (row.primary == primary && (row.sublanguage == ANY_SUBLANGUAGE || row.sublanguage == sublanguage))
            return row.index;
    }
    return LANGUAGE_ENGLISH;
}

static void SelectLanguage(void)
{
    CurrentLanguage = LanguageIndexFor(GetUserDefaultLangID());
}

// Walks whole characters of the ANSI code page, so the trail byte of a
// double-byte character never counts as a separator.
static void CutAfterFolder(char *path)
{
    char *cut = path;
    for (char *at = path; *at != '\0'; at = CharNextA(at)) {
        if (*at == '\\' || *at == '/')
            cut = at;
    }
    *cut = '\0';
}

void StartUp(HINSTANCE instance)
{
    AppInstance = instance;
    GetModuleFileNameA(instance, LauncherDir, MAX_PATH);
    // Windows XP leaves a path of 260 characters or more unterminated.
    LauncherDir[MAX_PATH - 1] = '\0';
    CutAfterFolder(LauncherDir);
    SelectLanguage();
}
