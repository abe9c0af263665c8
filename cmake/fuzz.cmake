# Coverage-guided fuzzing of start-up (the module path, the language), of the
# installation record with the menu on top of it (registry reads, hit test,
# presses, actions) and of the launch services ("PATH", names, the shell,
# handle tables, failing allocations). Each target checks its results against
# a plain model of the rules, and runs for a fixed time as a test with the
# label "fuzz".
enable_testing()
# Optimised as fuzzing builds usually are: unoptimised, the instrumented
# standard containers of the substitute and the models cost more than the
# program's own code.
set(FUZZ_FLAGS -O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(FUZZ_SECONDS 15 CACHE STRING "How long each fuzz target runs in the tests")

include(cmake/program.cmake)
add_substitute_library(${FUZZ_FLAGS})
# The code page's stepping decides where names and paths are cut: the fuzzer
# needs to see its branches.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/host/substitute/text.cpp PROPERTIES
    COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
add_program_library(program ${FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
# The shipped 32-bit build hands its children 4-byte handles: a second copy
# of the program built that way, for a second launch target.
add_program_library(program_entry4 ${FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
target_compile_definitions(program_entry4 PUBLIC HANDLE_ENTRY_SIZE=4)

# A target built from source against a copy of the program, starting from the
# committed seeds and dictionary of the target named seeds.
function(add_fuzz_target name source library seeds)
    add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/tests/host/fuzz/sanitizer_options.cpp)
    target_compile_options(${name} PRIVATE ${FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE ${FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${library})
    # New inputs go to the build's corpus; the committed seeds and the
    # dictionary of separators and limits are only read.
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${FUZZ_SECONDS} -seed=1 -max_len=4096
             -dict=${CMAKE_SOURCE_DIR}/tests/host/fuzz/${seeds}.dict ${corpus}
             ${CMAKE_SOURCE_DIR}/tests/host/fuzz/corpus/${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/fuzz/*_fuzz.cpp)
foreach(source ${FUZZ_TARGETS})
    get_filename_component(name ${source} NAME_WE)
    add_fuzz_target(${name} ${source} program ${name})
endforeach()
add_fuzz_target(launch_fuzz_entry4 ${CMAKE_SOURCE_DIR}/tests/host/fuzz/launch_fuzz.cpp program_entry4 launch_fuzz)
target_compile_definitions(launch_fuzz_entry4 PRIVATE EXPECT_FOUR_BYTE_ENTRIES)
