enable_language(RC)

# Reproducible program files: no link timestamp, so the same sources give the
# same bytes (and the same header checksum) wherever and whenever they are built.
add_link_options(-Wl,--no-insert-timestamp)

# The version resource takes its numbers from the project's version.
configure_file(res/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/version.h @ONLY)

# The shipped program runs on every PC since Windows 95: compiled for the
# 80386, and linked without the C run-time's start files and libraries (a bare
# Windows 95 has no MSVCRT.DLL). src/platform/entry.cpp is its entry point and
# runtime.cpp holds the one helper the compiler still calls, strlen.
# The 32-bit entry's name carries its stdcall decoration (no arguments:
# @0). The linker is made to insist on it: left to itself it would take an
# unknown entry name for the start of the code and only warn.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(PROGRAM_ARCH_OPTIONS -march=i386)
    set(PROGRAM_ENTRY _ProgramEntry@0)
else()
    set(PROGRAM_ARCH_OPTIONS)
    set(PROGRAM_ENTRY ProgramEntry)
endif()
# A publisher's own pictures: AUTORUN_ART_DIR names a folder that holds them
# under res/'s names, and the icon if it likes. tools/check-art checks them at
# every configure, which a changed picture brings about; a folder that fails
# builds nothing. Without it the program carries res/'s placeholders.
set(AUTORUN_ART_DIR "" CACHE PATH "Folder of the publisher's pictures (empty: the placeholders in res/)")
set(PUBLISHER_ART)
if(AUTORUN_ART_DIR)
    execute_process(COMMAND perl ${CMAKE_SOURCE_DIR}/tools/check-art ${AUTORUN_ART_DIR}
        OUTPUT_VARIABLE faults ERROR_VARIABLE faults RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(NOTICE "The pictures in ${AUTORUN_ART_DIR} cannot go into the menu:\n${faults}")
        message(FATAL_ERROR "AUTORUN_ART_DIR: tools/check-art refused the pictures; nothing is built")
    endif()
    file(GLOB PUBLISHER_ART CONFIGURE_DEPENDS ${AUTORUN_ART_DIR}/*.bmp ${AUTORUN_ART_DIR}/*.ico)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PUBLISHER_ART})
endif()

add_executable(autorun WIN32 ${PROGRAM_SOURCES} src/platform/entry.cpp src/platform/runtime.cpp res/autorun.rc)
target_include_directories(autorun PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/res
    ${CMAKE_CURRENT_BINARY_DIR}/generated)
# The resource compiler looks for each picture along the include folders in
# order: the publisher's, then res/ for any it does not hold (the icon).
if(AUTORUN_ART_DIR)
    target_include_directories(autorun BEFORE PRIVATE ${AUTORUN_ART_DIR})
endif()
target_compile_options(autorun PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${PROGRAM_OPTIONS} ${PROGRAM_ARCH_OPTIONS} -Os -fno-asynchronous-unwind-tables>)
# The helper must stay a loop: left to itself the compiler may make strlen's
# loop a call to strlen.
set_source_files_properties(src/platform/runtime.cpp PROPERTIES
    COMPILE_OPTIONS "-ffreestanding;-fno-builtin;-fno-tree-loop-distribute-patterns")
target_link_options(autorun PRIVATE -nostdlib -Wl,-e,${PROGRAM_ENTRY} -Wl,--require-defined=${PROGRAM_ENTRY}
    -Wl,--disable-stdcall-fixup -s)
target_link_libraries(autorun PRIVATE kernel32 user32 gdi32 advapi32)

# A changed picture, id, manifest or version must rebuild the resources.
file(GLOB ARTWORK CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*.bmp ${CMAKE_SOURCE_DIR}/res/*.ico)
list(APPEND ARTWORK ${PUBLISHER_ART})
set_source_files_properties(res/autorun.rc PROPERTIES OBJECT_DEPENDS
    "${ARTWORK};${CMAKE_SOURCE_DIR}/res/resource.h;${CMAKE_SOURCE_DIR}/res/dialog.rc;${CMAKE_SOURCE_DIR}/res/autorun.manifest;${CMAKE_CURRENT_BINARY_DIR}/generated/version.h")

add_subdirectory(tests/wine/helpers)
add_subdirectory(tests/wine/services)
add_subdirectory(tests/differential)
add_subdirectory(tools/sample-disc)
add_subdirectory(tools/installer)
add_subdirectory(tools/bench)
