#include "actions/actions.h"

#include <string.h>

#include "actions/launch.h"
#include "install/install.h"
#include "launcher/launcher.h"

// The language folder's path: LauncherDir, a backslash, the folder's name
// and the zero. 264 bytes, the buffer of earlier versions of the menu, kept
// on purpose rather than MAX_PATH: a disc folder that worked there works
// here. A longer path is refused before anything is written.
#define ACTION_BUFFER_SIZE 264

// Each program starts in the current directory, so it is made first. A
// Play that cannot start goes back without a repaint, as the menu always has.
static bool Play(void)
{
    ChangeDirectory(InstallDir);
    StartAndExit(PRODUCT_PROGRAM, PRODUCT_PROGRAM, ARGUMENTS_END);
    ChangeDirectory(LauncherDir);
    return false;
}

static bool Install(void)
{
    const char *folder = InstallFolderNames[CurrentLanguage];
    // The folder path and its zero must fit the buffer; a launcher folder
    // too long for it makes Install do nothing at all.
    if (strlen(LauncherDir) + 1 + strlen(folder) >= ACTION_BUFFER_SIZE)
        return false;
    char folderPath[ACTION_BUFFER_SIZE];
    wsprintfA(folderPath, "%s\\%s", LauncherDir, folder);
    ChangeDirectory(folderPath);
    StartAndExit(SETUP_PROGRAM, SETUP_PROGRAM, ARGUMENTS_END);
    ChangeDirectory(LauncherDir);
    return true;
}

// The pieces go exactly as the installation record cut them, trailing
// spaces included; the uninstaller starts in the current directory. Only
// the process started is waited for, on purpose, as earlier versions did:
// an uninstaller that hands over to a copy of itself and ends brings the
// menu back at once, with the product still shown until the next repaint.
static bool Uninstall(void)
{
    SpawnAndWait(SPAWN_WAIT, UninstallCommand.Program, UninstallCommand.Program, UninstallCommand.FirstOption,
                 UninstallCommand.SecondOption, ARGUMENTS_END);
    return true;
}

static bool (*const MenuActions[ACTION_COUNT])(void) = {Play, Install, Uninstall};

bool RunMenuAction(int action)
{
    if (action < ACTION_PLAY || action >= ACTION_COUNT)
        return false;
    return MenuActions[action]();
}
