// The prefix's registry, through Wine's reg, in either view.
#include "internal.h"

#include <map>
#include <sstream>

namespace winetest {

// The fields as tools/product reads them: "field = value" lines, the value
// without the spaces around it; "#" starts a comment.
std::string ProductField(const std::string &name)
{
    // The fields are parsed on the first call. If the file is missing or has no fields, the map
    // stays empty and is read again on later calls.
    static std::map<std::string, std::string> fields;
    if (fields.empty()) {
        std::stringstream lines(
            ReadFile(Tool("AUTORUN_WINE_PRODUCT", AUTORUN_SOURCE_DIR "/res/product.txt")).value_or(""));
        const char *const blank = " \t\r";
        std::string line;
        while (std::getline(lines, line)) {
            // Skips blank lines, comments, lines without '=', and lines that start with '='.
            const size_t start = line.find_first_not_of(blank), equals = line.find('=');
            if (start == std::string::npos || line[start] == '#' || equals == std::string::npos || equals == start)
                continue;
            const size_t value = line.find_first_not_of(blank, equals + 1);
            // The name is trimmed before '=' and the value on both sides, so "  key = Foo Bar  "
            // stores "Foo Bar" under "key".
            fields[line.substr(start, line.find_last_not_of(blank, equals - 1) + 1 - start)] =
                value == std::string::npos ? "" : line.substr(value, line.find_last_not_of(blank) + 1 - value);
        }
    }
    auto found = fields.find(name);
    return found != fields.end() ? found->second : "";
}

static const char *ProductUninstallKey()
{
    // The string is static, so the pointer from c_str stays valid for the rest of the program.
    static const std::string key =
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + ProductField("key");
    return key.c_str();
}

// This is set during static initialisation, so the product file is read before any test runs.
const char *const UninstallKey = ProductUninstallKey();

static const char *ViewSwitch(RegistryView view)
{
    // /reg:32 selects the 32-bit view of the registry and /reg:64 the 64-bit view.
    return view == RegistryView::Bits32 ? "/reg:32" : "/reg:64";
}

bool RegAddValue(const std::string &key, const std::string &name, const std::string &type, const std::string &data,
                 RegistryView view)
{
    // /f overwrites without asking. The result is true when reg exits with 0.
    return RunWine({"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f", ViewSwitch(view)}) == 0;
}

bool RegAddKey(const std::string &key, RegistryView view)
{
    return RunWine({"reg", "add", key, "/f", ViewSwitch(view)}) == 0;
}

bool RegDeleteKey(const std::string &key, RegistryView view)
{
    // When delete fails, success still follows if query also fails, so a key that is already gone
    // counts as deleted.
    if (RunWine({"reg", "delete", key, "/f", ViewSwitch(view)}) == 0)
        return true;
    return RunWine({"reg", "query", key, ViewSwitch(view)}) != 0;
}

bool SetUninstallString(const std::string &command, RegistryView view)
{
    return RegAddValue(UninstallKey, "UninstallString", "REG_SZ", command, view);
}

bool DeleteUninstallEntry(RegistryView view)
{
    return RegDeleteKey(UninstallKey, view);
}

}  // namespace winetest
