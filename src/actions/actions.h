// What Play, Install and Uninstall do. They keep no state of their own: each
// reads what start-up and the installation record hold.
#ifndef AUTORUN_ACTIONS_H
#define AUTORUN_ACTIONS_H

#include "platform/platform.h"

#define PRODUCT_PROGRAM "tervalon"
#define SETUP_PROGRAM "setup.exe"

void RunMenuAction(HWND window, int slot);

#endif
