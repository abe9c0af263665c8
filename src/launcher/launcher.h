// Start-up: the module instance, the launcher's own folder and the user's
// language. Written once by StartUp before the menu exists, read afterwards
// by the menu and the actions. WinMain (src/program/) runs start-up, then
// the menu: it stands above both, so that start-up's state, which the menu
// reads, does not depend on the menu in turn.
#ifndef AUTORUN_LAUNCHER_H
#define AUTORUN_LAUNCHER_H

#include "platform/platform.h"

// The language folders' indices, LANGUAGE_ENGLISH and the others, in the
// order of languages.def.
enum LanguageIndex {
#define LANGUAGE_FOLDER(index, folder) index,
#include "launcher/languages.def"
#undef LANGUAGE_FOLDER
    LANGUAGE_COUNT
};

extern HINSTANCE AppInstance;
extern char LauncherDir[MAX_PATH];
extern int CurrentLanguage;
extern const char *const InstallFolderNames[LANGUAGE_COUNT];

void StartUp(HINSTANCE instance);

#endif
