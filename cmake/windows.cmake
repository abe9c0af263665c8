enable_language(RC)

# Reproducible program files: no link timestamp, so the same sources give the
# same bytes (and the same header checksum) wherever and whenever they are built.
add_link_options(-Wl,--no-insert-timestamp)

include(cmake/product.cmake)

# The shipped program runs on every PC since Windows 95: compiled for the
# 80386, and linked without the C run-time's start files and libraries (a bare
# Windows 95 has no MSVCRT.DLL). src/program/entry.cpp is its entry point and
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
# under res/'s names, as PNG or BMP, and the icon if it likes.
# tools/convert-art turns them into the program's form in the build folder's
# art/, which the program is built from, never from the folder itself, checks
# them with tools/check-art, writes the menu's preview in art/preview and
# prints what it did, at every configure, which a changed picture brings
# about; a folder it refuses builds nothing. Without it the program carries
# res/'s placeholders.
set(AUTORUN_ART_DIR "" CACHE PATH "Folder of the publisher's pictures (empty: the placeholders in res/)")
set(PUBLISHER_ART)
set(PUBLISHER_ART_DIR)
if(AUTORUN_ART_DIR)
    set(PUBLISHER_ART_DIR ${CMAKE_BINARY_DIR}/art)
    execute_process(COMMAND perl ${CMAKE_SOURCE_DIR}/tools/convert-art ${AUTORUN_ART_DIR} ${PUBLISHER_ART_DIR}
        OUTPUT_VARIABLE report ERROR_VARIABLE faults RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(NOTICE "The pictures in ${AUTORUN_ART_DIR} cannot go into the menu:\n${report}${faults}")
        message(FATAL_ERROR "AUTORUN_ART_DIR: tools/convert-art refused the pictures; nothing is built")
    endif()
    message(NOTICE "${report}${faults}")
    # Any file of the folder, in any letter case, may be one of the pictures.
    file(GLOB originals LIST_DIRECTORIES false CONFIGURE_DEPENDS ${AUTORUN_ART_DIR}/*)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${originals})
    file(GLOB PUBLISHER_ART ${PUBLISHER_ART_DIR}/*.bmp ${PUBLISHER_ART_DIR}/*.ico)
endif()

# The record of the inputs the program and the sample programs are made from,
# written with the program: the product's constants and each picture as the
# build takes it (a publisher's as tools/convert-art wrote it).
# tools/make-disc --no-build takes the build only for the inputs it was made
# from.
set(PICTURE_NAMES background.bmp exit.bmp exit_hot.bmp install.bmp install_hot.bmp play.bmp play_hot.bmp
    play_off.bmp uninstall.bmp uninstall_hot.bmp uninstall_off.bmp appicon.ico)
set(BUILD_INPUTS "product.h=${CMAKE_BINARY_DIR}/generated/product.h")
set(BUILD_INPUT_FILES ${CMAKE_BINARY_DIR}/generated/product.h)
foreach(name IN LISTS PICTURE_NAMES)
    set(path ${CMAKE_SOURCE_DIR}/res/${name})
    if(PUBLISHER_ART_DIR AND EXISTS ${PUBLISHER_ART_DIR}/${name})
        set(path ${PUBLISHER_ART_DIR}/${name})
    endif()
    list(APPEND BUILD_INPUTS "${name}=${path}")
    list(APPEND BUILD_INPUT_FILES ${path})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/inputs.sha256
    COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_BINARY_DIR}/inputs.sha256 "-DINPUTS=${BUILD_INPUTS}"
        -P ${CMAKE_SOURCE_DIR}/cmake/fingerprint.cmake
    DEPENDS ${BUILD_INPUT_FILES} ${CMAKE_SOURCE_DIR}/cmake/fingerprint.cmake
    VERBATIM)

add_executable(autorun WIN32 ${PROGRAM_SOURCES} src/program/entry.cpp src/platform/runtime.cpp res/autorun.rc
    ${CMAKE_BINARY_DIR}/inputs.sha256)
target_include_directories(autorun PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/res
    ${CMAKE_BINARY_DIR}/generated)
# The resource compiler looks for each picture along the include folders in
# order: the publisher's converted ones, then res/ for any they lack (the icon).
if(PUBLISHER_ART_DIR)
    target_include_directories(autorun BEFORE PRIVATE ${PUBLISHER_ART_DIR})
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

# A changed picture, id, manifest or product must rebuild the resources.
file(GLOB ARTWORK CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*.bmp ${CMAKE_SOURCE_DIR}/res/*.ico)
list(APPEND ARTWORK ${PUBLISHER_ART})
set_source_files_properties(res/autorun.rc PROPERTIES OBJECT_DEPENDS
    "${ARTWORK};${CMAKE_SOURCE_DIR}/res/resource.h;${CMAKE_SOURCE_DIR}/res/dialog.rc;${CMAKE_SOURCE_DIR}/res/autorun.manifest;${CMAKE_BINARY_DIR}/generated/product.h")

add_subdirectory(tests/wine/helpers)
add_subdirectory(tests/wine/services)
add_subdirectory(tests/differential)
add_subdirectory(tools/sample-disc)
add_subdirectory(tools/installer)
add_subdirectory(tools/bench)
