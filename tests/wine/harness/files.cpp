// Files and folders of the run, the disc folders, the prefix's drive letters
// and the locales the cases start programs in.
#include "internal.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace winetest {

std::string MakeFolder(const std::string &name)
{
    fs::path folder = fs::path(S.runDir) / name;
    std::error_code error;
    // Removing first leaves the folder empty even when a name is reused in the run. Both calls
    // report through error, so neither throws, and the path is returned either way.
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    return folder.string();
}

bool CopyFile(const std::string &from, const std::string &to)
{
    std::error_code error;
    // Parent folders of the destination are made first, so a copy can land deep inside a fresh
    // folder.
    fs::create_directories(fs::path(to).parent_path(), error);
    // An existing destination is replaced. False when the copy fails.
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

bool WriteFile(const std::string &path, const std::string &content)
{
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << content;
    // The stream state shows whether both opening and writing worked.
    return bool(out);
}

std::optional<std::string> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives nothing rather than "", so callers can tell a missing
    // file from an empty one.
    if (!in)
        return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string MakeDisc(const std::string &name, const std::vector<DiscFile> &extra)
{
    std::string disc = MakeFolder(name);
    // A failed copy is recorded as a test failure, but the disc path is still returned.
    if (!CopyFile(MenuExe(), disc + "/autorun.exe"))
        ADD_FAILURE() << "cannot copy " << MenuExe() << " to " << disc;
    for (const DiscFile &file : extra) {
        if (!CopyFile(file.from, disc + "/" + file.to))
            ADD_FAILURE() << "cannot copy " << file.from << " to " << disc << "/" << file.to;
    }
    return disc;
}

static std::string DrivePath(char letter)
{
    // The letter is lowered, so 'D' and 'd' both give <prefix>/dosdevices/d:.
    return S.prefixDir + "/dosdevices/" + char(tolower((unsigned char)letter)) + ":";
}

bool MapDrive(char letter, const std::string &unixDir)
{
    // Creating the symlink fails while a link is already there, so any old mapping is removed
    // first.
    UnmapDrive(letter);
    std::error_code error;
    fs::create_directory_symlink(unixDir, DrivePath(letter), error);
    return !error;
}

void UnmapDrive(char letter)
{
    std::error_code error;
    fs::remove(DrivePath(letter), error);
}

std::string BuildLocale(const std::string &name)
{
    // Results are cached per name, with failures cached as "", so localedef runs and reports at
    // most once per name.
    auto known = S.locales.find(name);
    if (known != S.locales.end())
        return known->second;
    std::string folder = S.runDir + "/locales";
    std::string input = name.substr(0, name.find('.'));
    // "ja_JP.UTF-8" gives input ja_JP and charmap UTF-8. A name without a dot, such as "en_US",
    // gets UTF-8.
    std::string charmap = name.find('.') == std::string::npos ? "UTF-8" : name.substr(name.find('.') + 1);
    fs::create_directories(folder);
    std::string localedef = FindInPath("localedef");
    std::string log;
    int code = localedef.empty() ? -1
                                 : RunTool({localedef, "-i", input, "-f", charmap, folder + "/" + name},
                                           WineEnvironment(), 60, &log);
    // localedef answers 1 for warnings while still writing the locale.
    bool built = (code == 0 || code == 1) && fs::exists(folder + "/" + name);
    if (!built)
        ADD_FAILURE() << "localedef " << name << " failed: " << log;
    S.locales[name] = built ? folder : "";
    return S.locales[name];
}

}  // namespace winetest
