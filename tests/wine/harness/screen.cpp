// What the screen shows: drawn on behind Wine's back, read back, and waited
// for until it shows what a case expects.
#include "internal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace winetest {

// Draws straight on the X window, behind Wine's back. rgb is passed to X as the raw pixel value.
void FillOnWindow(unsigned long window, Rect rect, uint32_t rgb)
{
    GC gc = XCreateGC(S.x, window, 0, nullptr);
    XSetForeground(S.x, gc, rgb);
    XFillRectangle(S.x, window, gc, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height));
    XFreeGC(S.x, gc);
    XSync(S.x, False);
}

// Reads the rectangle from the root window, so whatever lies on top there is what gets captured,
// keeping only the low 24 bits of each pixel.
Image Grab(Rect r)
{
    XImage *shot = XGetImage(S.x, DefaultRootWindow(S.x), r.x, r.y, unsigned(r.width), unsigned(r.height), AllPlanes,
                             ZPixmap);
    if (!shot) {
        ADD_FAILURE() << "XGetImage failed for " << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
        return {};
    }
    Image image(r.width, r.height);
    for (int y = 0; y < r.height; y++) {
        // In the 32-bit little-endian layout each word is read directly. Rows start at
        // bytes_per_line steps, which may be longer than width * 4.
        if (shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst) {
            const uint32_t *row = reinterpret_cast<const uint32_t *>(shot->data + size_t(y) * shot->bytes_per_line);
            for (int x = 0; x < r.width; x++)
                image.At(x, y) = row[x] & 0xFFFFFF;
        } else {
            // Any other layout is read pixel by pixel through XGetPixel.
            for (int x = 0; x < r.width; x++)
                image.At(x, y) = uint32_t(XGetPixel(shot, x, y)) & 0xFFFFFF;
        }
    }
    XDestroyImage(shot);
    return image;
}

std::string WaitForScreen(Rect screenRect, const Image &expected, const std::vector<Zone> &zones,
                          double timeoutSeconds)
{
    Image shot;
    // Grabs the screen again and again until its pixels equal the expected ones, and returns "" on
    // a match.
    if (WaitUntil([&] { return (shot = Grab(screenRect)).pixels == expected.pixels; }, timeoutSeconds))
        return "";
    std::string difference = DescribeDifference(shot, expected, zones);
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name is "session" when no test is running.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
    for (char &c : name) {
        if (!isalnum((unsigned char)c) && c != '.')
            c = '_';
    }
    // The counter keeps the files from repeated failures apart, even within the same test.
    static int failures = 0;
    std::string base = std::string(AUTORUN_WINE_FAILURE_DIR) + "/" + name + "-" + std::to_string(++failures);
    std::error_code error;
    fs::create_directories(AUTORUN_WINE_FAILURE_DIR, error);
    SavePpm(shot, base + "-screen.ppm");
    SavePpm(expected, base + "-expected.ppm");
    // The text is meant for the caller's assertion message.
    return difference + " (screen and expected picture saved as " + base + "-*.ppm)";
}

}  // namespace winetest
