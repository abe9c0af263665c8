// A small file system in memory: folders, files and programs, the current
// directory, and the path rules by which Windows finds them.
#include "internal.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

static const DWORD DIRECTORY_INVALID = 267;
static const DWORD INVALID_NAME = 123;

void HostResetFiles()
{
    Host.currentDirectory = "C:\\";
    HostAddFolder("C:\\");
}

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

static bool IsUnc(const std::string &path)
{
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// Any character before a ":" names a drive, as Windows reads a path: "-:"
// is a drive that does not exist, not a relative name.
static bool HasDrive(const std::string &path)
{
    return path.size() >= 2 && path[1] == ':' && !IsSeparator(path[0]);
}

// Splits at separators, stepping whole characters of the code page. Each
// part is copied once, whole: this runs for every path of every call.
static std::vector<std::string> SplitComponents(const char *text)
{
    std::vector<std::string> parts;
    parts.reserve(8);
    const char *part = text;
    const char *at = part;
    while (*at != '\0') {
        const char *next = CharNextA(at);
        if (next == at + 1 && IsSeparator(*at)) {
            parts.emplace_back(part, at);
            part = next;
        }
        at = next;
    }
    parts.emplace_back(part, at);
    return parts;
}

static std::string DriveDirectory(char drive)
{
    const std::string &current = Host.currentDirectory;
    if (HasDrive(current) && toupper((unsigned char)current[0]) == toupper((unsigned char)drive))
        return current;
    std::string value;
    std::string variable = std::string("=") + (char)toupper((unsigned char)drive) + ":";
    if (HostGetEnvironment(variable, &value))
        return value;
    return std::string(1, drive) + ":\\";
}

static std::string RootOf(const std::string &full)
{
    if (!IsUnc(full))
        return full.substr(0, 2);
    std::vector<std::string> parts = SplitComponents(full.c_str() + 2);
    return "\\\\" + parts[0] + (parts.size() > 1 ? "\\" + parts[1] : "");
}

// A path as Windows makes it full, spelled as given: its root ("C:", or
// "\\server\share" for a UNC path) and its components, "." and ".."
// resolved and trailing dots and spaces dropped as below. Split once: a parent is the root and the
// leading components, so no one cuts inside a component (at a trail byte
// equal to a backslash) or takes a path apart again.
static bool ParsePath(const std::string &path, std::string *root, std::vector<std::string> *kept)
{
    if (path.empty())
        return false;
    std::string absolute;
    if (IsUnc(path))
        absolute = path;
    else if (HasDrive(path) && path.size() >= 3 && IsSeparator(path[2]))
        absolute = path;
    else if (HasDrive(path))
        absolute = DriveDirectory(path[0]) + "\\" + path.substr(2);
    else if (IsSeparator(path[0]))
        absolute = RootOf(Host.currentDirectory) + path;
    else
        absolute = Host.currentDirectory + "\\" + path;

    std::vector<std::string> parts;
    if (IsUnc(absolute)) {
        // Separators after the first two run together into one, before the
        // server's and the share's names too: "\\\server\share" is a share.
        std::vector<std::string> all = SplitComponents(absolute.c_str() + 2);
        size_t server = 0;
        while (server < all.size() && all[server].empty())
            server++;
        size_t share = server + 1;
        while (share < all.size() && all[share].empty())
            share++;
        if (share >= all.size())
            return false;
        *root = "\\\\" + all[server] + "\\" + all[share];
        parts.assign(all.begin() + (long)share + 1, all.end());
    } else {
        *root = absolute.substr(0, 2);
        parts = SplitComponents(absolute.c_str() + 2);
    }
    kept->clear();
    kept->reserve(parts.size());
    for (size_t i = 0; i < parts.size(); i++) {
        std::string &part = parts[i];
        if (part == "..") {
            if (!kept->empty())
                kept->pop_back();
            continue;
        }
        // The last component (of a path that does not end with a separator)
        // loses all its trailing dots and spaces; any other only one dot, so
        // "a \b" names a folder "a " that Win32 calls cannot make.
        if (i + 1 == parts.size()) {
            while (!part.empty() && (part.back() == ' ' || part.back() == '.'))
                part.pop_back();
        } else if (!part.empty() && part.back() == '.') {
            part.pop_back();
        }
        if (!part.empty())
            kept->push_back(std::move(part));
    }
    return true;
}

// A character no file name may hold: a quote, "<", ">", "|", the
// wildcards, a control character. Whole characters: a trail byte may be "|".
static bool HasInvalidCharacter(const std::string &name)
{
    for (const char *at = name.c_str(); *at != '\0'; at = CharNextA(at)) {
        unsigned char c = (unsigned char)*at;
        if (CharNextA(at) == at + 1 && (c < 0x20 || strchr("\"<>|?*", c) != nullptr))
            return true;
    }
    return false;
}

// The same for every name of a path, a server's or share's included.
static bool HasInvalidCharacter(const std::string &root, const std::vector<std::string> &parts)
{
    for (const std::string &part : parts) {
        if (HasInvalidCharacter(part))
            return true;
    }
    return HasInvalidCharacter(root);
}

// The root and its first count components as a full path: a drive's root
// keeps its backslash, a share's has none.
static std::string JoinPath(const std::string &root, const std::vector<std::string> &parts, size_t count)
{
    size_t length = root.size() + 1;
    for (size_t i = 0; i < count; i++)
        length += 1 + parts[i].size();
    std::string full;
    full.reserve(length);
    full = root;
    for (size_t i = 0; i < count; i++) {
        full += '\\';
        full += parts[i];
    }
    if (count == 0 && !IsUnc(root))
        full += '\\';
    return full;
}

static bool FullPath(const std::string &path, std::string *full)
{
    std::string root;
    std::vector<std::string> parts;
    if (!ParsePath(path, &root, &parts))
        return false;
    *full = JoinPath(root, parts, parts.size());
    return true;
}

// The lower case of a double-byte letter of code page 932, as its trail
// byte: the full-width Latin, Greek and Cyrillic capitals, whose lower-case
// row steps over the trail byte 0x7F. Other characters keep their trail.
static unsigned char LowerTrail(unsigned char lead, unsigned char trail)
{
    if (lead == 0x82 && trail >= 0x60 && trail <= 0x79)
        return (unsigned char)(trail + 0x21);
    if (lead == 0x83 && trail >= 0x9F && trail <= 0xB6)
        return (unsigned char)(trail + 0x20);
    if (lead == 0x84 && trail >= 0x40 && trail <= 0x60)
        return (unsigned char)(trail + 0x30 + (trail >= 0x4F ? 1 : 0));
    return trail;
}

// The key a path is found by: its letters in one case, as Windows compares
// file names. Whole characters of the code page, so that a trail byte that
// looks like a letter stays as it is; in 1252 the accented letters too
// (Windows folds "É" and "é" alike), in 932 the full-width, Greek and
// Cyrillic ones.
static std::string FileKey(const std::string &full)
{
    std::string key = full;
    for (char *at = &key[0]; *at != '\0';) {
        char *next = CharNextA(at);
        unsigned char c = (unsigned char)*at;
        if (next == at + 2)
            at[1] = (char)LowerTrail(c, (unsigned char)at[1]);
        else if (c >= 'A' && c <= 'Z')
            *at = (char)(c + 32);
        else if (next == at + 1 && Host.codePage == 1252 && c >= 0xC0 && c <= 0xDE && c != 0xD7)
            *at = (char)(c + 32);
        else if (next == at + 1 && Host.codePage == 1252 && (c == 0x8A || c == 0x8C || c == 0x8E))
            *at = (char)(c + 16);
        else if (next == at + 1 && Host.codePage == 1252 && c == 0x9F)
            *at = (char)0xFF;
        at = next;
    }
    return key;
}

static HostFile *FindFile(const std::string &full)
{
    auto found = Host.files.find(FileKey(full));
    return found != Host.files.end() ? &found->second : nullptr;
}

static HostFile &AddEntry(const std::string &path, DWORD attributes)
{
    std::string root;
    std::vector<std::string> parts;
    if (!ParsePath(path, &root, &parts)) {
        fprintf(stderr, "substitute: cannot add the path \"%s\"\n", path.c_str());
        abort();
    }
    std::string full = JoinPath(root, parts, parts.size());
    std::string key = FileKey(full);
    // Every entry was added with all of its parents: an entry already there
    // needs none, and the walk up ends at the first parent that is there.
    if (Host.files.count(key) == 0) {
        for (size_t count = parts.size(); count-- > 0;) {
            std::string parent = JoinPath(root, parts, count);
            if (FindFile(parent) != nullptr)
                break;
            Host.files[FileKey(parent)] = HostFile{parent, FILE_ATTRIBUTE_DIRECTORY, false, HostProgram()};
        }
    }
    HostFile &file = Host.files[key];
    file.path = full;
    file.attributes = attributes;
    return file;
}

void HostAddFolder(const std::string &path)
{
    AddEntry(path, FILE_ATTRIBUTE_DIRECTORY);
}

void HostAddFile(const std::string &path, DWORD attributes)
{
    AddEntry(path, attributes);
}

void HostAddProgram(const std::string &path, const HostProgram &program)
{
    HostFile &file = AddEntry(path, FILE_ATTRIBUTE_NORMAL);
    file.program = true;
    file.behaviour = program;
}

void HostSetPathError(const std::string &path, DWORD error)
{
    std::string full;
    if (FullPath(path, &full))
        Host.pathErrors[FileKey(full)] = error;
}

// Whether a share of the server of a share's root exists: then the share
// alone is missing, else the server.
static bool ServerExists(const std::string &root)
{
    std::string server = FileKey(root.substr(0, root.find('\\', 2) + 1));
    auto next = Host.files.lower_bound(server);
    return next != Host.files.end() && next->first.compare(0, server.size(), server) == 0;
}

// The entry path names, or null and the error Windows gives.
HostFile *HostLookup(const std::string &path, DWORD *error, std::string *full)
{
    std::string root;
    std::vector<std::string> parts;
    if (!ParsePath(path, &root, &parts)) {
        *error = INVALID_NAME;
        return nullptr;
    }
    *full = JoinPath(root, parts, parts.size());
    auto failing = Host.pathErrors.find(FileKey(*full));
    if (failing != Host.pathErrors.end()) {
        *error = failing->second;
        return nullptr;
    }
    // A drive that does not exist: the system finds no such device before
    // it looks at any name.
    if (!IsUnc(root) && FindFile(root + "\\") == nullptr) {
        *error = ERROR_PATH_NOT_FOUND;
        return nullptr;
    }
    if (HasInvalidCharacter(root, parts)) {
        *error = INVALID_NAME;
        return nullptr;
    }
    HostFile *file = FindFile(*full);
    // A file named with a separator after it is no name at all.
    if (file != nullptr && !(file->attributes & FILE_ATTRIBUTE_DIRECTORY) && IsSeparator(path.back())) {
        *error = INVALID_NAME;
        return nullptr;
    }
    if (file != nullptr)
        return file;
    HostFile *folder = parts.empty() ? nullptr : FindFile(JoinPath(root, parts, parts.size() - 1));
    if (IsUnc(root) && FindFile(root) == nullptr)
        *error = ServerExists(root) ? ERROR_BAD_NET_NAME : ERROR_BAD_NETPATH;
    else if (folder != nullptr && (folder->attributes & FILE_ATTRIBUTE_DIRECTORY))
        *error = ERROR_FILE_NOT_FOUND;
    else
        *error = ERROR_PATH_NOT_FOUND;
    return nullptr;
}

void HostSetCurrentDirectory(const std::string &path)
{
    std::string full;
    if (FullPath(path, &full))
        Host.currentDirectory = full;
}

std::string HostCurrentDirectory()
{
    return Host.currentDirectory;
}

void HostReportDirectory(const std::string &text)
{
    Host.reportedDirectory = text;
}

void HostForceDirectoryCount(DWORD count)
{
    Host.directoryCountForced = true;
    Host.directoryCount = count;
}

void HostHealDirectoryCount()
{
    Host.directoryCountForced = false;
}

// The file a path-taking call names: the injected failure first, then the
// path limit, then the lookup itself.
static HostFile *LookupFor(const HostCall &call, DWORD *error, std::string *full)
{
    *error = ERROR_SUCCESS;
    if (HostFailing(call.op)) {
        *error = Host.lastError;
        return nullptr;
    }
    if (call.text.size() >= MAX_PATH) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return nullptr;
    }
    return HostLookup(call.text, error, full);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path)
{
    HostCall call = HostCallOf(OP_SetCurrentDirectoryA, path);
    DWORD error;
    std::string full;
    HostFile *file = LookupFor(call, &error, &full);
    if (file != nullptr && !(file->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file = nullptr;
        error = DIRECTORY_INVALID;
    }
    if (file != nullptr)
        Host.currentDirectory = full;
    else
        Host.lastError = error;
    call.result = file != nullptr;
    HostRecord(call);
    return (BOOL)call.result;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    HostCall call = HostCallOf(OP_GetCurrentDirectoryA, nullptr);
    call.values[0] = (int)size;
    const std::string &directory = Host.reportedDirectory.empty() ? Host.currentDirectory : Host.reportedDirectory;
    DWORD length = (DWORD)directory.size();
    if (HostFailing(OP_GetCurrentDirectoryA)) {
        call.result = 0;
    } else if (size <= length) {
        call.result = length + 1;
    } else {
        memcpy(buffer, directory.c_str(), length + 1);
        call.result = length;
    }
    if (Host.directoryCountForced)
        call.result = Host.directoryCount;
    HostRecord(call);
    return (DWORD)call.result;
}

DWORD WINAPI GetFileAttributesA(LPCSTR path)
{
    HostCall call = HostCallOf(OP_GetFileAttributesA, path);
    DWORD error;
    std::string full;
    HostFile *file = LookupFor(call, &error, &full);
    if (file == nullptr)
        Host.lastError = error;
    call.result = file != nullptr ? file->attributes : INVALID_FILE_ATTRIBUTES;
    HostRecord(call);
    return (DWORD)call.result;
}
