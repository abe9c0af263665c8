// One process for every Wine case, so the display, the prefix and the
// wineserver are made once per run.
#include "harness.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new winetest::Session);
    int result = RUN_ALL_TESTS();
    // 77 tells ctest the suite was skipped, and only when nothing failed.
    return result == 0 && winetest::SuiteSkipped() ? 77 : result;
}
