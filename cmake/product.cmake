# The product this build is for: AUTORUN_PRODUCT names its description (the
# sample product's, res/product.txt, by default). tools/product checks it at
# every configure, which a change of the file brings about, and writes its
# fields as constants into generated/product.h for the program, the resource
# script and the sample programs; a description with faults builds nothing.
set(AUTORUN_PRODUCT "${CMAKE_SOURCE_DIR}/res/product.txt" CACHE FILEPATH
    "The product description the program is built for (default: the sample product's)")
execute_process(COMMAND perl ${CMAKE_SOURCE_DIR}/tools/product write ${AUTORUN_PRODUCT}
        ${CMAKE_BINARY_DIR}/generated
    OUTPUT_VARIABLE faults ERROR_VARIABLE faults RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(NOTICE "The product description ${AUTORUN_PRODUCT} cannot go into the program:\n${faults}")
    message(FATAL_ERROR "AUTORUN_PRODUCT: tools/product refused the description; nothing is built")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${AUTORUN_PRODUCT})
include(${CMAKE_BINARY_DIR}/generated/product.cmake)
include_directories(${CMAKE_BINARY_DIR}/generated)
