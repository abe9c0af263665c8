// The two builds of the menu that every case runs against, and which of
// them the running case uses.
#include "internal.h"

#include <cstdlib>

namespace winetest {

// Returns the environment variable's value, or the fallback when the variable is unset or empty.
std::string Tool(const char *variable, const char *fallback)
{
    const char *value = getenv(variable);
    return value && *value ? value : fallback;
}

const std::vector<MenuProgram> &MenuPrograms()
{
    // Index 0 is the 32-bit build and index 1 the 64-bit one. OtherProgram depends on there being
    // exactly these two entries.
    static const std::vector<MenuProgram> programs = {
        {"win32", 32, Tool("AUTORUN_WINE_EXE32", AUTORUN_BUILD_ROOT "/win32/autorun.exe"), AUTORUN_BUILD_ROOT "/win32"},
        {"win64", 64, Tool("AUTORUN_WINE_EXE64", AUTORUN_BUILD_ROOT "/win64/autorun.exe"), AUTORUN_BUILD_ROOT "/win64"},
    };
    return programs;
}

// Lets googletest print a parameter as its exe path.
void PrintTo(const MenuProgram &program, std::ostream *out)
{
    *out << program.exe;
}

const MenuProgram &CurrentProgram()
{
    return MenuPrograms()[S.program];
}

const MenuProgram &OtherProgram()
{
    // 1 - S.program turns 0 into 1 and 1 into 0.
    return MenuPrograms()[1 - S.program];
}

// Matches by name, not by address, so a copy of an entry works too. An unknown name leaves
// S.program unchanged.
void UseProgram(const MenuProgram &program)
{
    for (size_t i = 0; i < MenuPrograms().size(); i++) {
        if (MenuPrograms()[i].name == std::string(program.name))
            S.program = i;
    }
}

const std::string &MenuExe()
{
    return CurrentProgram().exe;
}

const std::string &ChildBuildDir()
{
    return CurrentProgram().buildDir;
}

std::string ProgramCaseName(const ::testing::TestParamInfo<MenuProgram> &info)
{
    return info.param.name;
}

// Before the session is ready, it returns the session's reason. After that, only the 32-bit
// program can report skip32; "" means the case may run.
std::string SkipReason()
{
    if (!S.ready)
        return S.skipReason;
    return CurrentProgram().bits == 32 ? S.skip32 : "";
}

const std::string &ThirtyTwoBitSkipReason()
{
    return S.skip32;
}

bool SuiteSkipped()
{
    return S.suiteSkipped;
}

}  // namespace winetest
