// Input as a person gives it, through XTest: the pointer, its buttons, keys,
// and the activation a window manager would hand over.
#include "internal.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace winetest {

// Moves the pointer to absolute coordinates on the default screen. XSync waits until the server
// has handled the event, so the next step sees the new position.
void MovePointer(int x, int y)
{
    XTestFakeMotionEvent(S.x, DefaultScreen(S.x), x, y, CurrentTime);
    XSync(S.x, False);
}

void ButtonDown(int button)
{
    // Buttons use X's numbering: 1 is left, 2 is middle and 3 is right.
    XTestFakeButtonEvent(S.x, unsigned(button), True, CurrentTime);
    XSync(S.x, False);
}

void ButtonUp(int button)
{
    XTestFakeButtonEvent(S.x, unsigned(button), False, CurrentTime);
    XSync(S.x, False);
}

// Presses and releases the button with no pause between them.
void Click(int button)
{
    ButtonDown(button);
    ButtonUp(button);
}

// Maps a keysym name such as "Return" or "Control_L" to a keycode. It gives 0, after recording a
// failure, when the name is unknown or no key on the display's keyboard produces it; that 0 is
// still handed on to XTest.
static KeyCode Key(const std::string &name)
{
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(S.x, sym);
    if (code == 0)
        ADD_FAILURE() << "no key " << name << " on the display's keyboard";
    return code;
}

// Presses the modifiers in order, presses and releases the key, then releases the modifiers in
// reverse order. For example, {"Control_L", "Shift_L"} with "a" gives Ctrl down, Shift down, a,
// Shift up, Ctrl up.
void PressKey(const std::string &keysym, const std::vector<std::string> &modifiers)
{
    for (const std::string &modifier : modifiers)
        XTestFakeKeyEvent(S.x, Key(modifier), True, CurrentTime);
    XTestFakeKeyEvent(S.x, Key(keysym), True, CurrentTime);
    XTestFakeKeyEvent(S.x, Key(keysym), False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(S.x, Key(*it), False, CurrentTime);
    // A single sync after all the events waits until the server has handled the whole chord.
    XSync(S.x, False);
}

// Returns the current X input focus window, which may be None or PointerRoot rather than a real
// window.
unsigned long FocusWindow()
{
    Window focus = 0;
    int revert;
    XGetInputFocus(S.x, &focus, &revert);
    return focus;
}

// Moves activation away from the windows under test by raising S.focusTaker and giving it the
// input focus.
void TakeActivation()
{
    XRaiseWindow(S.x, S.focusTaker);
    XSetInputFocus(S.x, S.focusTaker, RevertToPointerRoot, CurrentTime);
    XSync(S.x, False);
}

// Does what a window manager does for WM_TAKE_FOCUS: it sets the focus, then sends a WM_PROTOCOLS
// client message whose data[0] is the protocol atom and data[1] the timestamp.
void GiveActivation(unsigned long window)
{
    XSetInputFocus(S.x, window, RevertToPointerRoot, CurrentTime);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(S.x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(S.x, "WM_TAKE_FOCUS", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(S.x, window, False, NoEventMask, &event);
    XSync(S.x, False);
}

}  // namespace winetest
