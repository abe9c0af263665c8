// The X windows of the processes a case started, found by their _NET_WM_PID.
#include "internal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace winetest {

// The _NET_WM_PID of an X window; -1 when it has none.
static pid_t OwnerOf(Window window)
{
    Atom pidAtom = XInternAtom(S.x, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    pid_t owner = -1;
    // Asks for one CARDINAL item; Xlib returns format-32 data as unsigned long items, so the value
    // is read as an unsigned long, not a 32-bit int.
    if (XGetWindowProperty(S.x, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32)
        owner = pid_t(*(unsigned long *)data);
    if (data)
        XFree(data);
    return owner;
}

std::vector<FoundWindow> WindowsOf(pid_t pid)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<FoundWindow> found;
    if (!S.x || !XQueryTree(S.x, DefaultRootWindow(S.x), &root, &parent, &children, &count))
        return found;
    // XQueryTree lists the children bottom to top in stacking order, so walking backwards puts the
    // topmost window first in found.
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes attributes;
        // Only viewable windows larger than one pixel each way are considered.
        if (!XGetWindowAttributes(S.x, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.width <= 1 || attributes.height <= 1)
            continue;
        pid_t owner = OwnerOf(children[i]);
        // A window counts when its owner is pid itself or GroupOf(owner) equals pid.
        if (owner > 0 && (owner == pid || GroupOf(owner) == pid)) {
            Rect rect{attributes.x, attributes.y, attributes.width, attributes.height};
            found.push_back({children[i], rect, owner});
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<FoundWindow> FindWindowOf(pid_t pid)
{
    std::vector<FoundWindow> found = WindowsOf(pid);
    if (found.empty())
        return std::nullopt;
    // With the backward walk above, front() is the topmost matching window.
    return found.front();
}

std::string WindowTitle(unsigned long window)
{
    char *name = nullptr;
    std::string title;
    // The title stays empty without a display or when the window has no name.
    if (S.x && XFetchName(S.x, window, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

}  // namespace winetest
