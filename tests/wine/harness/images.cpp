// Pictures: bitmap files read, PPM files written, and where two pictures
// differ.
#include "internal.h"

#include <cstdio>
#include <fstream>

namespace winetest {

// Copies the r.width by r.height block whose top-left corner is (r.x, r.y) into a new image of
// that size. Unlike Paste, the loop does no clipping, so callers keep r inside this image.
Image Image::Crop(Rect r) const
{
    Image part(r.width, r.height);
    for (int y = 0; y < r.height; y++) {
        for (int x = 0; x < r.width; x++)
            part.At(x, y) = At(r.x + x, r.y + y);
    }
    return part;
}

// Pixels that would land outside this image are dropped, so `from` may hang over any edge or sit
// at a negative offset. For example, a 4x4 picture pasted at (-2, 0) writes only its right two
// columns.
void Image::Paste(const Image &from, int x0, int y0)
{
    for (int y = 0; y < from.height; y++) {
        for (int x = 0; x < from.width; x++) {
            if (x0 + x >= 0 && x0 + x < width && y0 + y >= 0 && y0 + y < height)
                At(x0 + x, y0 + y) = from.At(x, y);
        }
    }
}

// Reads four bytes at `at` as a little-endian number, so bytes 01 02 03 04 give 0x04030201. Each
// byte goes through unsigned char first so that high bytes do not sign-extend. The caller keeps at
// + 3 inside d.
static uint32_t Le32(const std::string &d, size_t at)
{
    return uint32_t((unsigned char)d[at]) | uint32_t((unsigned char)d[at + 1]) << 8 |
           uint32_t((unsigned char)d[at + 2]) << 16 | uint32_t((unsigned char)d[at + 3]) << 24;
}

// The two-byte form of Le32: bytes 34 12 give 0x1234.
static uint16_t Le16(const std::string &d, size_t at)
{
    return uint16_t((unsigned char)d[at] | (unsigned char)d[at + 1] << 8);
}

// Decodes an uncompressed bitmap of 1, 4, 8, 24 or 32 bits per pixel into 0xRRGGBB pixels. On any
// problem it records a non-fatal test failure and returns an empty Image.
Image LoadBmp(const std::string &path)
{
    std::optional<std::string> file = ReadFile(path);
    // 54 bytes are the 14-byte file header plus a 40-byte info header, which covers every fixed
    // offset read below; the last is colours-used at 46..49.
    if (!file || file->size() < 54 || file->compare(0, 2, "BM") != 0) {
        ADD_FAILURE() << "not a bitmap file: " << path;
        return {};
    }
    const std::string &d = *file;
    // The offsets read are: 10 for where pixel data starts, 14 for the info header's size, 18 and
    // 22 for width and height, 28 for bits per pixel, 30 for compression, and 46 for colours used.
    uint32_t bitsAt = Le32(d, 10), headerSize = Le32(d, 14);
    int32_t width = int32_t(Le32(d, 18)), height = int32_t(Le32(d, 22));
    uint16_t bits = Le16(d, 28);
    uint32_t compression = Le32(d, 30), used = Le32(d, 46);
    // A positive height means rows are stored bottom row first. A negative height means top-down
    // storage, and its magnitude is the real height.
    bool bottomUp = height > 0;
    height = bottomUp ? height : -height;
    // Each row is padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits make 72 bits;
    // (72 + 31) / 32 gives 3 words, so a row is 12 bytes.
    size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // The palette comes right after the info header, which itself follows the 14-byte file header.
    size_t paletteAt = 14 + headerSize;
    // A paletted picture uses the stored colours-used count when it is non-zero, and otherwise all
    // 1 << bits entries (256 for 8 bits). 24- and 32-bit pictures have no palette.
    size_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    // The palette must end before the pixel data, and every row must fit in the file, so all later
    // reads stay inside d.
    if (compression != 0 || width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) ||
        paletteAt + colours * 4 > bitsAt || bitsAt + stride * size_t(height) > d.size()) {
        ADD_FAILURE() << "unsupported or truncated bitmap: " << path;
        return {};
    }
    std::vector<uint32_t> palette(colours);
    for (size_t i = 0; i < colours; i++)
        palette[i] = Le32(d, paletteAt + 4 * i) & 0xFFFFFF;
    Image image(width, height);
    for (int y = 0; y < height; y++) {
        // Maps image row y to its stored row. In a bottom-up file of height 10, y = 0 is stored
        // row 9.
        size_t row = bitsAt + stride * size_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; x++) {
            uint32_t rgb;
            if (bits <= 8) {
                // Paletted pixels are packed high bits first. At 4 bits, x = 3 is bit 12: that is
                // byte 1, shifted right by 8 - 4 - 4 = 0, so the low nibble.
                size_t bit = size_t(x) * bits;
                unsigned byte = (unsigned char)d[row + bit / 8];
                unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A colours-used count below 1 << bits leaves indexes that have no palette entry.
                if (index >= colours) {
                    ADD_FAILURE() << path << ": colour index " << index << " past the palette";
                    return {};
                }
                rgb = palette[index];
            } else {
                // Direct-colour pixels are stored blue, green, red; at 32 bits the fourth byte is
                // skipped.
                size_t at = row + size_t(x) * (bits / 8);
                rgb = uint32_t((unsigned char)d[at + 2]) << 16 | uint32_t((unsigned char)d[at + 1]) << 8 |
                      (unsigned char)d[at];
            }
            image.At(x, y) = rgb;
        }
    }
    return image;
}

// Resource pictures are looked up under S.resDir, which AUTORUN_WINE_RES_DIR can override.
Image LoadResBmp(const std::string &name)
{
    return LoadBmp(S.resDir + "/" + name);
}

// Writes a binary P6 PPM: a text header giving width, height and maximum 255, then three bytes
// (red, green, blue) per pixel in row order.
void SavePpm(const Image &image, const std::string &path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (uint32_t rgb : image.pixels) {
        // Each char keeps only the low 8 bits of its shifted value, which picks out the red, green
        // and blue bytes.
        char px[3] = {char(rgb >> 16), char(rgb >> 8), char(rgb)};
        out.write(px, 3);
    }
}

// Gives six uppercase hex digits with the top byte dropped, so 0xFF12AB34 becomes "12AB34".
static std::string Hex(uint32_t rgb)
{
    char text[16];
    snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}

// Returns "" when both pictures have the same size and the same pixels. It returns a size message
// when the sizes differ, and otherwise one summary for each zone that has differing pixels.
std::string DescribeDifference(const Image &actual, const Image &expected, const std::vector<Zone> &zones)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " instead of " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    struct Tally {
        int differ = 0, total = 0, firstX = 0, firstY = 0;
        uint32_t got = 0, want = 0;
    };
    // There is one tally per zone, plus a last one, named "rest", for pixels that lie in no zone.
    std::vector<Tally> tallies(zones.size() + 1);
    for (int y = 0; y < actual.height; y++) {
        for (int x = 0; x < actual.width; x++) {
            size_t zone = 0;
            // A pixel counts only in the first zone whose rect contains it, so where zones overlap
            // the earlier zone wins.
            while (zone < zones.size() && !zones[zone].rect.Contains(x, y))
                zone++;
            Tally &t = tallies[zone];
            t.total++;
            // The post-increment compares the count from before this pixel, so only the first
            // differing pixel's position and colours are recorded.
            if (actual.At(x, y) != expected.At(x, y) && t.differ++ == 0) {
                t.firstX = x;
                t.firstY = y;
                t.got = actual.At(x, y);
                t.want = expected.At(x, y);
            }
        }
    }
    std::string text;
    for (size_t zone = 0; zone < tallies.size(); zone++) {
        const Tally &t = tallies[zone];
        if (t.differ == 0)
            continue;
        // Zone summaries are joined with "; ", for example "title: 3 of 200 pixels differ, first
        // at (5,2) FFFFFF instead of 000000".
        text += (text.empty() ? "" : "; ") + (zone < zones.size() ? zones[zone].name : std::string("rest")) + ": " +
                std::to_string(t.differ) + " of " + std::to_string(t.total) + " pixels differ, first at (" +
                std::to_string(t.firstX) + "," + std::to_string(t.firstY) + ") " + Hex(t.got) + " instead of " +
                Hex(t.want);
    }
    return text;
}

}  // namespace winetest
