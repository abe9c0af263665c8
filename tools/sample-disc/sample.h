// Shared by the sample disc's programs: where the sample product goes and
// how its uninstall entry reads. They follow the product the build is for
// (product.h, written by the build from its description): its key names
// the entry and the programs' messages, its program is installed as
// PROGRAM.EXE in its folder.
#ifndef SAMPLE_DISC_H
#define SAMPLE_DISC_H

#include <windows.h>

#include "product.h"

#define SAMPLE_TITLE PRODUCT_KEY " sample disc"
#define SAMPLE_INSTALL_DIR PRODUCT_FOLDER
#define SAMPLE_UNINSTALL_PARENT "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
#define SAMPLE_UNINSTALL_KEY SAMPLE_UNINSTALL_PARENT "\\" PRODUCT_KEY
// The menu runs as a 32-bit program and reads the entry in the 32-bit view.
#define SAMPLE_REGISTRY_VIEW KEY_WOW64_32KEY

#endif
