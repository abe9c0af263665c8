include(cmake/product.cmake)

option(AUTORUN_FUZZ "Build the fuzz targets (with clang) instead of the tests" OFF)
if(AUTORUN_FUZZ)
    include(cmake/fuzz.cmake)
    return()
endif()

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

option(AUTORUN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(AUTORUN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

include(cmake/program.cmake)
add_substitute_library(-Wall -Wextra)
add_program_library(program)

file(GLOB HOST_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*_test.cpp)
add_executable(host_tests ${HOST_TESTS})
target_link_libraries(host_tests PRIVATE program GTest::gtest_main)
target_compile_definitions(host_tests PRIVATE AUTORUN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(host_tests PROPERTIES LABELS host)

# The shipped 32-bit build hands its children 4-byte handles: the launch
# tests again, with the services built that way.
add_program_library(program_entry4)
target_compile_definitions(program_entry4 PUBLIC HANDLE_ENTRY_SIZE=4)
add_executable(launch_tests_entry4 ${CMAKE_SOURCE_DIR}/tests/host/launch_test.cpp)
target_compile_definitions(launch_tests_entry4 PRIVATE EXPECT_FOUR_BYTE_ENTRIES)
target_link_libraries(launch_tests_entry4 PRIVATE program_entry4 GTest::gtest_main)
gtest_discover_tests(launch_tests_entry4 TEST_PREFIX entry4. PROPERTIES LABELS host)

add_subdirectory(tools)
# The Windows program files that tests/exe checks and tests/wine runs, built
# beforehand by their own presets.
set(AUTORUN_WIN32_DIR ${CMAKE_SOURCE_DIR}/build/win32 CACHE PATH "Build folder of the win32 preset")
set(AUTORUN_WIN64_DIR ${CMAKE_SOURCE_DIR}/build/win64 CACHE PATH "Build folder of the win64 preset")
if(NOT AUTORUN_SANITIZE)
    add_subdirectory(tests/exe)
    add_subdirectory(tests/wine)
    add_subdirectory(tests/differential)
    # The benchmark's measuring program needs the Wine harness, which exists
    # only where the X11 development files were found.
    if(TARGET wine_harness)
        add_subdirectory(tools/bench)
    endif()
endif()
