// Start-up: the module instance, the launcher's own folder and the user's
// language. Written once by StartUp before the menu exists, read afterwards
// by the menu and the actions. WinMain (winmain.cpp) runs start-up, then
// the menu: it stands apart, so that start-up's state, which the menu
// reads, does not depend on the menu in turn.
#ifndef AUTORUN_LAUNCHER_H
#define AUTORUN_LAUNCHER_H

#include "platform/platform.h"

#define LANGUAGE_COUNT 10

extern HINSTANCE AppInstance;
extern char LauncherDir[MAX_PATH];
extern int CurrentLanguage;
extern const char *const InstallFolderNames[LANGUAGE_COUNT];

void StartUp(HINSTANCE instance);
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

#endif
