# The program's own code as a static library for the host builds, linked
# against the in-memory substitute that stands in for Win32. Extra arguments
# are compile options of this copy (the fuzz build's instrumentation).
function(add_program_library name)
    add_library(${name} STATIC ${PROGRAM_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${PROGRAM_OPTIONS} ${ARGN})
    target_link_libraries(${name} PUBLIC substitute)
endfunction()
