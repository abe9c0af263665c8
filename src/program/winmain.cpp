/*
 * Runs start-up first, because the menu dialog loads from AppInstance, which start-up writes;
 * always returns zero.
 */
#include "program/program.h"

#include "launcher/launcher.h"
#include "menu/menu.h"
#include "res/resource.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    StartUp(instance);
    DialogBoxParamA(AppInstance, DLG_MASTER_NAME, NULL, MenuDialogProc, 0);
    return 0;
}
