// The client area the pictures are made for: what DLG_MASTER gives at 96 dpi
// with the usual font, and the size the window gives itself at any other font
// scale. The background's last 8 columns and 2 rows lie outside it, and they
// are black. It needs nothing else, so that the Wine cases, which have names
// of their own for the buttons, take it without the rest of the menu.
#ifndef AUTORUN_MENU_CLIENT_SIZE_H
#define AUTORUN_MENU_CLIENT_SIZE_H

enum {
    MENU_CLIENT_WIDTH = 632,
    MENU_CLIENT_HEIGHT = 478,
};

#endif
