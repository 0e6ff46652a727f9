# Language, warning and linker settings for every target.
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
cmake_path(GET PROJECT_BINARY_DIR FILENAME QUORVIN_PRESET)

add_compile_options(-Werror -Wall -Wextra -Wshadow -Wvla -Wcast-qual -Wimplicit-fallthrough
                    -Wno-missing-field-initializers "$<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual;-Wsuggest-override>"
                    $<$<COMPILE_LANGUAGE:C>:-Wpedantic>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 raises these inside std::string and std::vector for correct code.
    add_compile_options(-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
    if(QUORVIN_SANITIZE)
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
endif()

if(WIN32)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
    add_link_options(-static)
else()
    add_compile_options(-ffunction-sections -fdata-sections)
    add_link_options(LINKER:--gc-sections LINKER:--as-needed)
    # A single "unique" symbol would keep dlclose from unloading the library.
    add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-gnu-unique>)
    find_program(LLD ld.lld)
    if(LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

if(QUORVIN_SANITIZE)
    add_compile_options(-fsanitize=${QUORVIN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QUORVIN_SANITIZE})
endif()

# With relative paths in the objects, all working copies share one compiler cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=10G ${CCACHE})
    add_compile_options(-fdebug-prefix-map=${PROJECT_BINARY_DIR}=build/${QUORVIN_PRESET})
endif()

# The archives never leave the build folder, so they need only refer to their objects.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcsT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qsT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "")
