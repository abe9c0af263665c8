// What the probe programs and press-at print: "key=value" lines, and for a
// probe's report file one block between "begin" and "end" per start.
#pragma once

#include <map>
#include <string>

namespace winetest {

// Z: is the Unix root in every prefix.
inline std::string WindowsPath(const std::string &unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char &c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

struct Report {
    std::string text;
    int starts = 0, ends = 0;
    std::multimap<std::string, std::string> fields;

    bool Ended() const { return ends > 0 && ends == starts; }
    std::string Field(const std::string &key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? "(missing)" : it->second;
    }
    // The value of the per-drive variable "=X:", or "(none)"; several are joined by " | ".
    std::string DriveVariable(char drive) const
    {
        std::string prefix = std::string("=") + drive + ":=", found;
        auto [first, last] = fields.equal_range("drivevar");
        for (auto it = first; it != last; ++it) {
            if (it->second.rfind(prefix, 0) == 0)
                found += (found.empty() ? "" : " | ") + it->second.substr(prefix.size());
        }
        return found.empty() ? "(none)" : found;
    }
};

inline Report ParseReport(const std::string &text)
{
    Report report;
    report.text = text;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "begin")
            report.starts++;
        if (line == "end")
            report.ends++;
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            report.fields.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return report;
}

}  // namespace winetest
