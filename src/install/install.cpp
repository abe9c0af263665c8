#include "install/install.h"

UninstallCommandRecord UninstallCommand;
char InstallDir[UNINSTALL_PIECE_SIZE];

// Copies [from, to) into a piece, cut to fit its storage with its zero.
static void CopyPiece(char *piece, const char *from, const char *to)
{
    int length = 0;
    while (from + length < to && length < UNINSTALL_PIECE_SIZE - 1) {
        piece[length] = from[length];
        length++;
    }
    piece[length] = '\0';
}

static const char *FindByte(const char *text, char wanted)
{
    while (*text != '\0' && *text != wanted)
        text++;
    return text;
}

static const char *TextEnd(const char *text)
{
    return FindByte(text, '\0');
}

// The command is "program -first option -second option": each "-" ends a
// piece, wherever it stands. The folder is the first option's path from the
// byte before its first ":" up to its last backslash. Bytes are compared one
// by one, without double-byte stepping. All of it on purpose: it is the form
// in which the products' installers write their uninstall entries, and a
// "-" inside a path cut it the same way in earlier versions of the menu, so
// a stricter parse would read existing entries differently.
static void ParseUninstallCommand(void)
{
    const char *text = UninstallCommand.Text;
    const char *end = TextEnd(text);
    // With no "-" the whole text is the program and both options are empty;
    // with one "-" the second option is empty.
    const char *first = FindByte(text, '-');
    const char *second = *first != '\0' ? FindByte(first + 1, '-') : end;
    CopyPiece(UninstallCommand.Program, text, first);
    CopyPiece(UninstallCommand.FirstOption, first, second);
    CopyPiece(UninstallCommand.SecondOption, second, end);

    const char *option = UninstallCommand.FirstOption;
    const char *colon = FindByte(option, ':');
    // A first option without a ":" names no folder: InstallDir is empty.
    if (*colon == '\0' || colon == option) {
        InstallDir[0] = '\0';
        return;
    }
    CopyPiece(InstallDir, colon - 1, TextEnd(colon));
    char *lastBackslash = NULL;
    for (char *at = InstallDir; *at != '\0'; at++) {
        if (*at == '\\')
            lastBackslash = at;
    }
    // Without a backslash the folder is the one letter before the ":" (a
    // first option "-aC:R.LOG" gives "C"), neither the whole text nor
    // nothing: that is what earlier versions left there, and Play takes it
    // as it takes any folder.
    if (lastBackslash != NULL)
        lastBackslash[1] = '\0';
    else
        InstallDir[1] = '\0';
}

// The value's type is not looked at: data of any type are taken as text, on
// purpose, so that an entry an installer stored as an expandable string or
// as binary data reads as it always has.
static LONG ReadUninstallValue(HKEY key, LPCSTR name, LPBYTE data, LPDWORD size)
{
    DWORD type;
    return RegQueryValueExA(key, name, NULL, &type, data, size);
}

InstallState QueryInstallState(void)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY_PATH, 0, UNINSTALL_KEY_ACCESS, &key) != ERROR_SUCCESS)
        return INSTALL_NONE;
    UninstallCommand.Text[0] = '\0';
    DWORD size = UNINSTALL_TEXT_SIZE;
    LONG status = ReadUninstallValue(key, UNINSTALL_VALUE_NAME, (LPBYTE)UninstallCommand.Text, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return INSTALL_NO_COMMAND;
    // Data without a zero byte (a string stored without one, binary data, a
    // number) end where the read says; otherwise the rest of an earlier,
    // longer command would be taken as theirs. A full read ends at the
    // never-written byte after the 257.
    if (size < UNINSTALL_TEXT_SIZE)
        UninstallCommand.Text[size] = '\0';
    ParseUninstallCommand();
    return INSTALL_FOUND;
}
