// What Play, Install and Uninstall do. They keep no state of their own: each
// reads what start-up and the installation record hold. They know nothing of
// the window: an action that comes back says whether the menu must be drawn
// again, and the menu draws it.
#ifndef AUTORUN_ACTIONS_H
#define AUTORUN_ACTIONS_H

// PRODUCT_PROGRAM, the program Play starts: the product description's,
// written by the build.
#include "product.h"
#define SETUP_PROGRAM "setup.exe"

// Numbered as the menu's buttons, Play to Uninstall.
enum {
    ACTION_PLAY = 0,
    ACTION_INSTALL = 1,
    ACTION_UNINSTALL = 2,
    ACTION_COUNT = 3,
};

// True when the menu is to be repainted now; false for an action that did
// nothing visible, and for any other number.
bool RunMenuAction(int action);

#endif
