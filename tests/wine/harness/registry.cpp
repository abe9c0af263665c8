// The prefix's registry, through Wine's reg, in either view.
#include "internal.h"

namespace winetest {

const char *const UninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tervalon";

static const char *ViewSwitch(RegistryView view)
{
    return view == RegistryView::Bits32 ? "/reg:32" : "/reg:64";
}

bool RegAddValue(const std::string &key, const std::string &name, const std::string &type, const std::string &data,
                 RegistryView view)
{
    return RunWine({"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f", ViewSwitch(view)}) == 0;
}

bool RegAddKey(const std::string &key, RegistryView view)
{
    return RunWine({"reg", "add", key, "/f", ViewSwitch(view)}) == 0;
}

bool RegDeleteKey(const std::string &key, RegistryView view)
{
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
