// A small file system in memory: folders, files and programs, the current
// directory, and the path rules by which Windows finds them.
#include "internal.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

static bool HasDrive(const std::string &path)
{
    return path.size() >= 2 && path[1] == ':' && isalpha((unsigned char)path[0]);
}

// Splits at separators, stepping whole characters of the code page. Each
// part is copied once, whole: this runs for every path of every call.
static std::vector<std::string> SplitComponents(const std::string &text)
{
    std::vector<std::string> parts;
    const char *part = text.c_str();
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
    std::vector<std::string> parts = SplitComponents(full.substr(2));
    return "\\\\" + parts[0] + (parts.size() > 1 ? "\\" + parts[1] : "");
}

// The full path Windows would make of path, spelled as given. UNC paths
// keep "\\server\share" as their root.
static bool FullPath(const std::string &path, std::string *full)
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

    std::string root;
    std::vector<std::string> parts;
    if (IsUnc(absolute)) {
        parts = SplitComponents(absolute.substr(2));
        if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
            return false;
        root = "\\\\" + parts[0] + "\\" + parts[1];
        parts.erase(parts.begin(), parts.begin() + 2);
    } else {
        root = absolute.substr(0, 2);
        parts = SplitComponents(absolute.substr(2));
    }
    std::vector<std::string> kept;
    for (std::string part : parts) {
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        while (!part.empty() && (part.back() == ' ' || part.back() == '.'))
            part.pop_back();
        if (!part.empty())
            kept.push_back(part);
    }
    *full = root;
    for (const std::string &part : kept)
        *full += "\\" + part;
    if (kept.empty() && !IsUnc(root))
        *full += "\\";
    return true;
}

// Empty for a root. Goes through FullPath, so a trail byte equal to a
// backslash does not cut.
static std::string ParentOf(const std::string &full)
{
    std::string parent;
    if (!FullPath(full + "\\..", &parent) || HostLower(parent) == HostLower(full))
        return "";
    return parent;
}

static HostFile *FindFile(const std::string &full)
{
    auto found = Host.files.find(HostLower(full));
    return found != Host.files.end() ? &found->second : nullptr;
}

static HostFile &AddEntry(const std::string &path, DWORD attributes)
{
    std::string full;
    if (!FullPath(path, &full)) {
        fprintf(stderr, "substitute: cannot add the path \"%s\"\n", path.c_str());
        abort();
    }
    // Every entry was added with all of its parents, so the walk up ends at
    // the first parent that is already there.
    for (std::string parent = ParentOf(full); !parent.empty() && FindFile(parent) == nullptr; parent = ParentOf(parent))
        Host.files[HostLower(parent)] = HostFile{parent, FILE_ATTRIBUTE_DIRECTORY, false, HostProgram()};
    HostFile &file = Host.files[HostLower(full)];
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
        Host.pathErrors[HostLower(full)] = error;
}

// The entry path names, or null and the error Windows gives.
HostFile *HostLookup(const std::string &path, DWORD *error, std::string *full)
{
    if (!FullPath(path, full)) {
        *error = INVALID_NAME;
        return nullptr;
    }
    auto failing = Host.pathErrors.find(HostLower(*full));
    if (failing != Host.pathErrors.end()) {
        *error = failing->second;
        return nullptr;
    }
    HostFile *file = FindFile(*full);
    if (file != nullptr)
        return file;
    std::string root = RootOf(*full);
    std::string parent = ParentOf(*full);
    HostFile *folder = parent.empty() ? nullptr : FindFile(parent);
    if (IsUnc(root) && FindFile(root) == nullptr)
        *error = ERROR_BAD_NETPATH;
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
