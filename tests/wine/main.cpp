// One process for every Wine case, so the display, the prefix and the
// wineserver are made once per run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "harness.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new winetest::Session);
    int result = RUN_ALL_TESTS();
    // Under CI nothing may go untested: a skipped case, the 32-bit half's
    // included, fails the run, after GoogleTest has listed it with its reason.
    const char *ci = getenv("CI");
    int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (result == 0 && skipped > 0 && ci != nullptr && strcmp(ci, "true") == 0) {
        printf("FAIL: %d cases skipped, and under CI a skip is a failure (CI=true)\n", skipped);
        return 1;
    }
    // 77 tells ctest the suite was skipped, and only when nothing failed.
    return result == 0 && winetest::SuiteSkipped() ? 77 : result;
}
