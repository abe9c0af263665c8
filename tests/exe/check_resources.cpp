// Reads the resource section of each Windows program file back and checks
// that it carries the menu's dialog, its eleven bitmaps (the very bytes of
// res/*.bmp), its icon, the version information Explorer shows and the
// application manifest, all under English (United Kingdom), 0x0809. With
// --art, the bitmaps and the icon are those of a publisher's picture folder.
// The version texts and numbers, the uninstall entry's key and the program
// Play starts are those of the product description, RES_FOLDER/product.txt
// unless --product names another.
//   check_resources [--art FOLDER] [--product FILE] RES_FOLDER EXE...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const uint32_t RT_BITMAP = 2, RT_ICON = 3, RT_DIALOG = 5, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_MANIFEST = 24;
const uint32_t LANGUAGE_EN_GB = 0x0809;

// The file properties, in the resources' language and the Unicode code page.
const char *const STRING_TABLE = "080904B0";
// Each string's text: fixed, or the product description's field.
struct VersionString {
    const char *key;
    const char *value;
    const char *field;
};
const VersionString VERSION_STRINGS[] = {
    {"CompanyName", nullptr, "company"},
    {"FileDescription", nullptr, "description"},
    {"FileVersion", nullptr, "version"},
    {"InternalName", "autorun", nullptr},
    {"LegalCopyright", nullptr, "copyright"},
    {"OriginalFilename", "autorun.exe", nullptr},
    {"ProductName", nullptr, "product"},
    {"ProductVersion", nullptr, "version"},
};
// The product description's fields, as tools/product reads them: "field =
// value" lines, the value without the spaces around it; "#" starts a comment.
std::map<std::string, std::string> product;

// What the manifest must say, and what it must not: a DPI-awareness entry
// would make the program draw its 640x480 picture small at a higher scale.
const char *const MANIFEST_REQUIRED[] = {
    "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
    "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">",
    "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>", // Vista
    "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>", // 7
    "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>", // 8
    "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>", // 8.1
    "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", // 10 and 11
};
const char *const MANIFEST_FORBIDDEN[] = {"dpiAware", "gdiScaling"};

struct Expected {
    uint32_t id;
    const char *name;
    const char *file;
};

const Expected BITMAPS[] = {
    {110, "IDB_BACKGROUND", "background.bmp"}, {117, "IDB_PLAY_OFF", "play_off.bmp"},
    {118, "IDB_PLAY", "play.bmp"},              {120, "IDB_INSTALL", "install.bmp"},
    {121, "IDB_PLAY_HOT", "play_hot.bmp"},      {122, "IDB_INSTALL_HOT", "install_hot.bmp"},
    {123, "IDB_UNINSTALL", "uninstall.bmp"},    {124, "IDB_UNINSTALL_OFF", "uninstall_off.bmp"},
    {125, "IDB_UNINSTALL_HOT", "uninstall_hot.bmp"}, {126, "IDB_EXIT", "exit.bmp"},
    {128, "IDB_EXIT_HOT", "exit_hot.bmp"},
};

// One leaf of the resource tree: type, name (a string or a number), language, data.
struct Resource {
    uint32_t type;
    std::string name;
    uint32_t id;
    uint32_t language;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Le(const std::vector<uint8_t> &b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | (at + i < b.size() ? b[at + i] : 0);
    return v;
}

struct Section {
    uint32_t address, size, offset;
};

struct Image {
    std::vector<uint8_t> bytes;
    std::vector<Section> sections;
    uint32_t resourceRva = 0;
    std::string error;
};

// File offset of a relative virtual address, or 0 when no section holds it.
size_t FileOffset(const Image &image, uint32_t rva)
{
    for (const Section &s : image.sections)
        if (rva >= s.address && rva < s.address + s.size)
            return s.offset + (rva - s.address);
    return 0;
}

bool LoadImage(const std::string &path, Image &image)
{
    image.bytes = ReadFile(path);
    const std::vector<uint8_t> &b = image.bytes;
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') {
        image.error = "not a program file";
        return false;
    }
    const size_t pe = Le(b, 0x3C, 4);
    if (Le(b, pe, 4) != 0x00004550) {
        image.error = "no PE signature";
        return false;
    }
    const size_t coff = pe + 4, optional = coff + 20;
    const uint32_t sectionCount = Le(b, coff + 2, 2), optionalSize = Le(b, coff + 16, 2);
    const uint32_t magic = Le(b, optional, 2);
    const size_t directories = optional + (magic == 0x20B ? 112 : 96);
    image.resourceRva = Le(b, directories + 2 * 8, 4);
    for (uint32_t i = 0; i < sectionCount; i++) {
        const size_t s = optional + optionalSize + 40 * i;
        const uint32_t virtualSize = Le(b, s + 8, 4), rawSize = Le(b, s + 16, 4);
        image.sections.push_back({Le(b, s + 12, 4), virtualSize > rawSize ? virtualSize : rawSize, Le(b, s + 20, 4)});
    }
    if (!image.resourceRva || !FileOffset(image, image.resourceRva)) {
        image.error = "no resource section";
        return false;
    }
    return true;
}

std::string EntryName(const Image &image, size_t root, uint32_t nameField)
{
    const size_t at = root + (nameField & 0x7FFFFFFF);
    const uint32_t length = Le(image.bytes, at, 2);
    std::string name;
    for (uint32_t i = 0; i < length; i++)
        name += static_cast<char>(Le(image.bytes, at + 2 + 2 * i, 2));
    return name;
}

// Walks type, name and language levels; `level` 0 is the type table.
void Walk(const Image &image, size_t root, size_t directory, int level, Resource current,
          std::vector<Resource> &out)
{
    const uint32_t count = Le(image.bytes, directory + 12, 2) + Le(image.bytes, directory + 14, 2);
    for (uint32_t i = 0; i < count && i < 1000; i++) {
        const size_t entry = directory + 16 + 8 * i;
        const uint32_t nameField = Le(image.bytes, entry, 4), target = Le(image.bytes, entry + 4, 4);
        Resource r = current;
        if (level == 0) {
            r.type = nameField;
        } else if (level == 1) {
            if (nameField & 0x80000000)
                r.name = EntryName(image, root, nameField);
            else
                r.id = nameField;
        } else {
            r.language = nameField;
        }
        if (target & 0x80000000) {
            if (level < 2)
                Walk(image, root, root + (target & 0x7FFFFFFF), level + 1, r, out);
            continue;
        }
        const size_t leaf = root + target;
        const size_t data = FileOffset(image, Le(image.bytes, leaf, 4));
        const uint32_t size = Le(image.bytes, leaf + 4, 4);
        if (data && data + size <= image.bytes.size())
            r.data.assign(image.bytes.begin() + data, image.bytes.begin() + data + size);
        out.push_back(r);
    }
}

// One node of the version information tree: length, value length, type,
// UTF-16 key, the value and the children, each on a 4-byte boundary.
struct VersionNode {
    std::string key;
    size_t value = 0, valueBytes = 0, children = 0, end = 0;
    bool text = false;
};

size_t Align4(size_t at)
{
    return (at + 3) & ~size_t(3);
}

// UTF-16 text up to its terminator or `limit`, as UTF-8 (the resources hold
// no character past U+FFFF: tools/product refuses those).
std::string Utf8(const std::vector<uint8_t> &b, size_t at, size_t limit, size_t *after = nullptr)
{
    std::string out;
    for (; at + 1 < limit; at += 2) {
        const uint32_t c = Le(b, at, 2);
        if (c == 0) {
            at += 2;
            break;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    if (after)
        *after = at;
    return out;
}

bool ReadNode(const std::vector<uint8_t> &b, size_t at, size_t limit, VersionNode &node)
{
    const size_t length = Le(b, at, 2), valueLength = Le(b, at + 2, 2);
    if (length < 6 || at + length > limit)
        return false;
    node.end = at + length;
    node.text = Le(b, at + 4, 2) == 1;
    size_t afterKey = 0;
    node.key = Utf8(b, at + 6, node.end, &afterKey);
    node.value = Align4(afterKey);
    node.valueBytes = node.text ? 2 * valueLength : valueLength;
    node.children = Align4(node.value + node.valueBytes);
    return node.value + node.valueBytes <= node.end;
}

// The child of `parent` with the given key, or false.
bool FindChild(const std::vector<uint8_t> &b, const VersionNode &parent, const std::string &key, VersionNode &found)
{
    for (size_t at = parent.children; at < parent.end;) {
        VersionNode child;
        if (!ReadNode(b, at, parent.end, child))
            return false;
        if (child.key == key) {
            found = child;
            return true;
        }
        at = Align4(child.end);
    }
    return false;
}

int failures = 0;
// The folder the program's pictures and icon came from: res/ unless --art.
std::string pictures;

void Check(bool ok, const std::string &exe, const std::string &what)
{
    std::printf("%s: %s %s\n", ok ? "ok" : "FAIL", exe.c_str(), what.c_str());
    failures += !ok;
}

const Resource *Find(const std::vector<Resource> &all, uint32_t type, const std::string &name, uint32_t id)
{
    for (const Resource &r : all)
        if (r.type == type && r.name == name && (!name.empty() || r.id == id))
            return &r;
    return nullptr;
}

void CheckVersion(const std::vector<Resource> &all, const std::string &exe)
{
    int count = 0;
    for (const Resource &r : all)
        count += r.type == RT_VERSION;
    const Resource *version = Find(all, RT_VERSION, "", 1);
    Check(count == 1 && version, exe, "holds one version resource, number 1");
    if (!version)
        return;
    const std::vector<uint8_t> &v = version->data;
    VersionNode root;
    const bool rooted = ReadNode(v, 0, v.size(), root) && root.key == "VS_VERSION_INFO" && root.valueBytes == 52 &&
                        Le(v, root.value, 4) == 0xFEEF04BD;
    Check(rooted, exe, "version resource starts with VS_VERSION_INFO and its fixed part");
    if (!rooted)
        return;
    // The fixed part: the description's version numbers, missing ones 0,
    // for file and product; no debug or pre-release flags; a Win32 application.
    const size_t fixed = root.value;
    uint32_t parts[4] = {0, 0, 0, 0};
    std::sscanf(product["version"].c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    const uint32_t high = parts[0] << 16 | parts[1], low = parts[2] << 16 | parts[3];
    Check(Le(v, fixed + 8, 4) == high && Le(v, fixed + 12, 4) == low && Le(v, fixed + 16, 4) == high &&
              Le(v, fixed + 20, 4) == low,
          exe, "file and product version numbers are those of " + product["version"]);
    Check((Le(v, fixed + 28, 4) & Le(v, fixed + 24, 4)) == 0 && Le(v, fixed + 32, 4) == 0x40004 &&
              Le(v, fixed + 36, 4) == 1,
          exe, "a release build of a Windows NT application");

    VersionNode strings, table, vars, translation;
    const bool tabled = FindChild(v, root, "StringFileInfo", strings) && FindChild(v, strings, STRING_TABLE, table);
    Check(tabled, exe, std::string("holds the string table ") + STRING_TABLE);
    for (const VersionString &s : VERSION_STRINGS) {
        VersionNode value;
        const bool found = tabled && FindChild(v, table, s.key, value) && value.text;
        const std::string text = found ? Utf8(v, value.value, value.value + value.valueBytes) : "";
        const std::string expected = s.value ? s.value : product[s.field];
        Check(found && !expected.empty() && text == expected, exe,
              std::string(s.key) + " is \"" + expected + "\" (\"" + text + "\")");
    }
    const bool translated = FindChild(v, root, "VarFileInfo", vars) && FindChild(v, vars, "Translation", translation) &&
                            translation.valueBytes == 4 && Le(v, translation.value, 2) == LANGUAGE_EN_GB &&
                            Le(v, translation.value + 2, 2) == 1200;
    Check(translated, exe, "its translation is 0x0809, code page 1200");
}

void CheckManifest(const std::string &res, const std::vector<Resource> &all, const std::string &exe)
{
    int count = 0;
    for (const Resource &r : all)
        count += r.type == RT_MANIFEST;
    // Number 1 is the manifest the loader reads when it starts a program.
    const Resource *manifest = Find(all, RT_MANIFEST, "", 1);
    Check(count == 1 && manifest, exe, "holds one manifest, number 1");
    if (!manifest)
        return;
    const std::string text(manifest->data.begin(), manifest->data.end());
    const std::vector<uint8_t> file = ReadFile(res + "/autorun.manifest");
    Check(manifest->data == file, exe, "the manifest is res/autorun.manifest");
    for (const char *required : MANIFEST_REQUIRED)
        Check(text.find(required) != std::string::npos, exe, std::string("the manifest says ") + required);
    for (const char *forbidden : MANIFEST_FORBIDDEN)
        Check(text.find(forbidden) == std::string::npos, exe, std::string("the manifest has no ") + forbidden);
}

void CheckExe(const std::string &res, const std::string &exe)
{
    Image image;
    if (!LoadImage(exe, image)) {
        Check(false, exe, "cannot be read (" + image.error + "); build the win32 and win64 presets first");
        return;
    }
    const size_t root = FileOffset(image, image.resourceRva);
    std::vector<Resource> all;
    Walk(image, root, root, 0, Resource{0, "", 0, 0, {}}, all);

    bool english = !all.empty();
    for (const Resource &r : all)
        english = english && r.language == LANGUAGE_EN_GB;
    Check(english, exe, "holds resources, every one under language 0x0809");

    int bitmapCount = 0;
    for (const Resource &r : all)
        bitmapCount += r.type == RT_BITMAP;
    Check(bitmapCount == 11, exe, "holds eleven bitmaps (" + std::to_string(bitmapCount) + ")");
    for (const Expected &e : BITMAPS) {
        const Resource *r = Find(all, RT_BITMAP, "", e.id);
        const std::vector<uint8_t> file = ReadFile(pictures + "/" + e.file);
        // A bitmap resource is the file without its 14-byte BITMAPFILEHEADER.
        const bool same = r && file.size() > 14 && r->data == std::vector<uint8_t>(file.begin() + 14, file.end());
        Check(same, exe, "bitmap " + std::to_string(e.id) + " " + e.name + " is " + pictures + "/" + e.file);
    }

    // The standard template: popup, visible, centred, modal frame, font;
    // no controls; at 5,50 and 421x294 dialog units; no menu, class or
    // title; 8-point "Helv".
    const std::vector<uint8_t> DLG_MASTER_BYTES = {
        0xC0, 0x08, 0x00, 0x90, 0, 0, 0, 0, 0, 0, 5, 0, 50, 0, 0xA5, 0x01, 0x26, 0x01,
        0, 0, 0, 0, 0, 0, 8, 0, 'H', 0, 'e', 0, 'l', 0, 'v', 0, 0, 0,
    };
    const Resource *dialog = Find(all, RT_DIALOG, "DLG_MASTER", 0);
    Check(dialog && dialog->data == DLG_MASTER_BYTES, exe, "holds the 36-byte dialog template DLG_MASTER");

    CheckVersion(all, exe);
    CheckManifest(res, all, exe);

    const Resource *group = Find(all, RT_GROUP_ICON, "APPICON", 0);
    const Resource *firstGroup = nullptr;
    for (const Resource &r : all)
        if (r.type == RT_GROUP_ICON && !firstGroup)
            firstGroup = &r;
    Check(group && group == firstGroup, exe, "its first icon group, the one the shell shows, is APPICON");
    if (!group)
        return;
    const std::vector<uint8_t> &g = group->data;
    // The placeholder, as res/ has it: a GRPICONDIR with one entry, 32x32,
    // 16 colours, 1 plane, 4 bits, 744 bytes, then the icon's id.
    const bool placeholder = pictures == res || !std::ifstream(pictures + "/appicon.ico");
    if (placeholder) {
        const bool oneImage = g.size() == 6 + 14 && Le(g, 0, 2) == 0 && Le(g, 2, 2) == 1 && Le(g, 4, 2) == 1 &&
                              g[6] == 32 && g[7] == 32 && g[8] == 16 && Le(g, 10, 2) == 1 && Le(g, 12, 2) == 4 &&
                              Le(g, 14, 4) == 744;
        Check(oneImage, exe, "APPICON lists one 32x32 16-colour image of 744 bytes");
    }
    // Every image of the icon file, in its order, each under the id its group
    // entry names: a 16-byte ICONDIRENTRY ends in the image's file offset
    // where a 14-byte group entry ends in that id.
    const std::string iconFile = (placeholder ? res : pictures) + "/appicon.ico";
    const std::vector<uint8_t> ico = ReadFile(iconFile);
    const size_t count = ico.size() >= 6 ? Le(ico, 4, 2) : 0;
    bool same = count > 0 && ico.size() >= 6 + 16 * count && g.size() == 6 + 14 * count && Le(g, 4, 2) == count;
    for (size_t i = 0; same && i < count; i++) {
        const size_t entry = 6 + 16 * i, member = 6 + 14 * i;
        const size_t size = Le(ico, entry + 8, 4), at = Le(ico, entry + 12, 4);
        const Resource *icon = Find(all, RT_ICON, "", Le(g, member + 12, 2));
        same = ico[entry] == g[member] && ico[entry + 1] == g[member + 1] && Le(g, member + 8, 4) == size &&
               at + size <= ico.size() && icon &&
               icon->data == std::vector<uint8_t>(ico.begin() + at, ico.begin() + at + size);
    }
    Check(same, exe, "the icon's images are those of " + iconFile);
}

} // namespace

bool ReadProduct(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t\r");
        const size_t equals = line.find('=');
        if (start == std::string::npos || line[start] == '#' || equals == std::string::npos)
            continue;
        auto trim = [&](size_t from, size_t to) {
            const size_t first = line.find_first_not_of(" \t\r", from);
            const size_t last = line.find_last_not_of(" \t\r", to - 1);
            return first < to && last != std::string::npos && last >= first ? line.substr(first, last + 1 - first) : "";
        };
        product[trim(start, equals)] = trim(equals + 1, line.size());
    }
    return product.count("key") && product.count("program") && product.count("version");
}

// The program file names the product's uninstall entry and the program Play
// starts, each as a whole string of its own.
void CheckProduct(const std::string &exe)
{
    const std::vector<uint8_t> bytes = ReadFile(exe);
    const std::string file(bytes.begin(), bytes.end());
    const std::string key = "Software\\Microsoft\\windows\\currentversion\\uninstall\\" + product["key"];
    Check(file.find(key + '\0') != std::string::npos, exe, "reads the uninstall entry " + key);
    Check(file.find('\0' + product["program"] + '\0') != std::string::npos, exe,
          "starts the program \"" + product["program"] + "\" on Play");
}

int main(int argc, char **argv)
{
    int first = 1;
    std::string description;
    while (argc > first + 1 && (std::string(argv[first]) == "--art" || std::string(argv[first]) == "--product")) {
        (std::string(argv[first]) == "--art" ? pictures : description) = argv[first + 1];
        first += 2;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: check_resources [--art FOLDER] [--product FILE] RES_FOLDER EXE...\n");
        return 2;
    }
    if (pictures.empty())
        pictures = argv[first];
    if (description.empty())
        description = std::string(argv[first]) + "/product.txt";
    if (!ReadProduct(description)) {
        std::fprintf(stderr, "check_resources: %s is no product description\n", description.c_str());
        return 2;
    }
    for (int i = first + 1; i < argc; i++) {
        CheckExe(argv[first], argv[i]);
        CheckProduct(argv[i]);
    }
    return failures ? 1 : 0;
}
