// Stands in for a pointer on a monitor left of or above the main one, where
// screen coordinates are negative: no X screen here has such a place, so the
// menu window is moved there and handed the hit test and the press that a
// pointer there would bring.
//
//   press-at.exe LEFT TOP X Y
//
// Finds the one visible dialog window (the menu), moves its top-left corner
// to the screen point LEFT,TOP, sends WM_NCHITTEST for the point X,Y of the
// window (frame included) and then WM_LBUTTONDOWN. Prints what it saw, one
// "key=value" a line:
//   window=  the window's rectangle after the move
//   hittest= the hit test's answer (the dialog leaves it to the system's
//            default, which gives HTCLIENT, 1, for a point in the client)
//   press=   "answered" when the menu handled the press and replied, else
//            "unanswered" (a menu that ends inside the press never replies)
//   alive=   whether the window still exists afterwards
// Exit code 0 once the press is sent; 1 for a wrong command line, 2 with no
// single menu window, 3 when the window does not stand where it was put, 4
// when the hit test is not answered.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Only a hung menu takes this long to answer; shorter than the test's own
// limit, so that a hang is reported here, in what press-at prints.
#define HANG_MS 20000

struct Search {
    HWND found;
    int count;
};

static BOOL CALLBACK CollectDialog(HWND window, LPARAM context)
{
    Search *search = (Search *)context;
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (IsWindowVisible(window) && strcmp(className, "#32770") == 0) {
        search->found = window;
        search->count++;
    }
    return TRUE;
}

// Packed as Windows packs a screen point: each half a 16-bit two's
// complement number, x in the low half.
static LPARAM PackPoint(int x, int y)
{
    return (LPARAM)(DWORD)((DWORD)(WORD)(SHORT)x | (DWORD)(WORD)(SHORT)y << 16);
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        printf("usage: press-at LEFT TOP X Y\n");
        return 1;
    }
    int left = atoi(argv[1]), top = atoi(argv[2]);
    int x = atoi(argv[3]), y = atoi(argv[4]);

    Search search = {NULL, 0};
    EnumWindows(CollectDialog, (LPARAM)&search);
    if (search.count != 1) {
        printf("dialogs=%d\n", search.count);
        return 2;
    }
    HWND menu = search.found;

    SetWindowPos(menu, NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT outer;
    GetWindowRect(menu, &outer);
    printf("window=%ld,%ld,%ld,%ld\n", (long)outer.left, (long)outer.top, (long)outer.right, (long)outer.bottom);
    if (outer.left != left || outer.top != top)
        return 3;

    DWORD_PTR hit = 0;
    if (!SendMessageTimeoutA(menu, WM_NCHITTEST, 0, PackPoint(left + x, top + y), SMTO_NORMAL, HANG_MS, &hit)) {
        printf("hittest=unanswered error=%lu\n", GetLastError());
        return 4;
    }
    printf("hittest=%ld\n", (long)(LONG_PTR)hit);
    fflush(stdout);

    // The menu acts on the button its latest hit test found; the press
    // carries the same point, in client coordinates, as a real one would.
    POINT client = {left + x, top + y};
    ScreenToClient(menu, &client);
    DWORD_PTR pressed = 0;
    if (SendMessageTimeoutA(menu, WM_LBUTTONDOWN, MK_LBUTTON, PackPoint(client.x, client.y), SMTO_NORMAL, HANG_MS,
                            &pressed))
        printf("press=answered\n");
    else
        printf("press=unanswered error=%lu\n", GetLastError());
    printf("alive=%s\n", IsWindow(menu) ? "yes" : "no");
    return 0;
}
