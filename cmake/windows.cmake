enable_language(RC)

# Reproducible program files: no link timestamp, so the same sources give the
# same bytes (and the same header checksum) wherever and whenever they are built.
add_link_options(-Wl,--no-insert-timestamp)

# The version resource takes its numbers from the project's version.
configure_file(res/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/version.h @ONLY)

add_executable(autorun WIN32 ${PROGRAM_SOURCES} res/autorun.rc)
target_include_directories(autorun PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/res
    ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_compile_options(autorun PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PROGRAM_OPTIONS} -Os -fno-asynchronous-unwind-tables>)
target_link_options(autorun PRIVATE -static-libgcc -static-libstdc++ -s)

# A changed picture, id, manifest or version must rebuild the resources.
file(GLOB ARTWORK CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*.bmp ${CMAKE_SOURCE_DIR}/res/*.ico)
set_source_files_properties(res/autorun.rc PROPERTIES OBJECT_DEPENDS
    "${ARTWORK};${CMAKE_SOURCE_DIR}/res/resource.h;${CMAKE_SOURCE_DIR}/res/dialog.rc;${CMAKE_SOURCE_DIR}/res/autorun.manifest;${CMAKE_CURRENT_BINARY_DIR}/generated/version.h")

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/helpers/CMakeLists.txt)
    add_subdirectory(tests/wine/helpers)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/services/CMakeLists.txt)
    add_subdirectory(tests/wine/services)
endif()
add_subdirectory(tools/sample-disc)
add_subdirectory(tools/benchmark)
