// Start-up with any module path, in either code page and of any length, and
// any language identifier: the launcher's folder is cut exactly where a plain
// walk over the characters says, and the language folder is the one the
// identifier's primary language names.
#include <string.h>

#include "fuzz_input.h"
#include "launcher/launcher.h"
#include "program/program.h"
#include "substitute/substitute.h"

static bool LeadByte932(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The module path as start-up holds it (at most 259 bytes), cut before its
// last separator; a double-byte character's trail byte is never one.
static std::string ExpectedFolder(const std::string &module, bool doubleByte)
{
    std::string held = module.substr(0, 259);
    size_t cut = 0;
    size_t at = 0;
    while (at < held.size()) {
        unsigned char byte = (unsigned char)held[at];
        if (byte == '\\' || byte == '/')
            cut = at;
        bool pair = doubleByte && LeadByte932(byte) && at + 1 < held.size();
        at += pair ? 2 : 1;
    }
    return held.substr(0, cut);
}

// The primary language is the low ten bits; only Spanish looks at the rest.
static int ExpectedLanguage(LANGID id)
{
    unsigned primary = id % 1024;
    unsigned sublanguage = id / 1024;
    if (primary == 0x07) return LANGUAGE_GERMAN;
    if (primary == 0x0A) return sublanguage == 3 ? LANGUAGE_SPANISH : LANGUAGE_LA_SPANISH;
    if (primary == 0x0C) return LANGUAGE_FRENCH;
    if (primary == 0x10) return LANGUAGE_ITALIAN;
    if (primary == 0x13) return LANGUAGE_DUTCH;
    if (primary == 0x16) return LANGUAGE_BRAZILIAN_PORTUGUESE;
    if (primary == 0x1D) return LANGUAGE_SWEDISH;
    return LANGUAGE_ENGLISH;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input = {data, size, 0};
    uint8_t mode = NextByte(input);
    LANGID language = (LANGID)(NextByte(input) | NextByte(input) << 8);
    std::string module = NextText(input);
    bool doubleByte = (mode & 1) != 0;
    FuzzWorld world;
    HostSetCodePage(doubleByte ? 932 : 1252);
    HostSetModulePath(module);
    HostSetLanguage(language);
    memset(LauncherDir, 0x7F, sizeof LauncherDir);
    CurrentLanguage = -1;
    WinMain((HINSTANCE)(uintptr_t)0x400000, nullptr, nullptr, 0);
    FUZZ_CHECK(memchr(LauncherDir, 0, sizeof LauncherDir) != nullptr);
    FUZZ_CHECK(LauncherDir == ExpectedFolder(module, doubleByte));
    FUZZ_CHECK(CurrentLanguage == ExpectedLanguage(language));
    return 0;
}
