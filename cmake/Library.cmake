# The sources are compiled once and give both the shared library and quorvin_core, through which tests reach internals.
find_package(Threads REQUIRED)
find_path(EXPAT_INCLUDE_DIR expat.h REQUIRED)
find_library(EXPAT_LIBRARY NAMES expatw REQUIRED)

add_library(quorvin_internal INTERFACE)
target_include_directories(quorvin_internal INTERFACE ${PROJECT_SOURCE_DIR} include)
target_include_directories(quorvin_internal SYSTEM INTERFACE ${EXPAT_INCLUDE_DIR})
target_compile_definitions(quorvin_internal INTERFACE XML_UNICODE)
target_link_libraries(quorvin_internal INTERFACE ${EXPAT_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS})
if(WIN32)
    # No dllexport: with it, GCC also exports type information of the standard library. The .def file alone decides.
    target_compile_definitions(quorvin_internal INTERFACE QUORVIN_STATIC XML_STATIC)
    target_link_libraries(quorvin_internal INTERFACE
                          ws2_32 winmm iphlpapi advapi32 user32 shell32 wtsapi32 userenv psapi version bcrypt crypt32)
else()
    target_compile_definitions(quorvin_internal INTERFACE QUORVIN_BUILD)
endif()

quorvin_sources(sources support/*.cpp Components/*.cpp client/*.cpp services/*.cpp arti/*.cpp agent/*.cpp)
add_library(quorvin_objects OBJECT ${sources})
target_link_libraries(quorvin_objects PUBLIC quorvin_internal)

add_library(quorvin_core STATIC $<TARGET_OBJECTS:quorvin_objects>)
target_link_libraries(quorvin_core PUBLIC quorvin_internal)

# Clang leaves its sanitizer runtime out of shared libraries, and the fuzzers need none.
if(NOT QUORVIN_SANITIZE MATCHES "fuzzer")
    add_library(Quorvin SHARED $<TARGET_OBJECTS:quorvin_objects>)
    target_include_directories(Quorvin INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
    target_link_libraries(Quorvin PRIVATE quorvin_internal)
    if(WIN32)
        set(exports ${PROJECT_BINARY_DIR}/Quorvin.def)
        set_target_properties(Quorvin PROPERTIES PREFIX "")
        target_sources(Quorvin PRIVATE dll/CxxRuntimeWin32.cpp)
        target_link_options(Quorvin PRIVATE LINKER:--exclude-all-symbols)
    else()
        set(exports ${PROJECT_BINARY_DIR}/Quorvin.map)
        set_target_properties(Quorvin PROPERTIES LINK_DEPENDS ${exports})
        target_link_options(Quorvin PRIVATE LINKER:--no-undefined LINKER:--version-script=${exports})
    endif()
    target_sources(Quorvin PRIVATE ${exports})
    add_custom_command(OUTPUT ${exports} DEPENDS quorvin_core cmake/exports.txt scripts/exports
                       COMMAND ${PROJECT_SOURCE_DIR}/scripts/exports write $<TARGET_FILE:quorvin_core> ${exports})
endif()
