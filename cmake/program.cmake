# The in-memory stand-in for the Win32 calls, linked after the program, for
# the host and fuzz builds. Extra arguments are its compile options.
function(add_substitute_library)
    file(GLOB SUBSTITUTE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/substitute/*.cpp)
    add_library(substitute STATIC ${SUBSTITUTE_SOURCES})
    target_include_directories(substitute PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/host)
    target_compile_options(substitute PRIVATE ${ARGN})
endfunction()

# The program's own code as a static library for the host builds, linked
# against the in-memory substitute that stands in for Win32. Extra arguments
# are compile options of this copy (the fuzz build's instrumentation).
function(add_program_library name)
    add_library(${name} STATIC ${PROGRAM_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${PROGRAM_OPTIONS} ${ARGN})
    target_link_libraries(${name} PUBLIC substitute)
endfunction()
