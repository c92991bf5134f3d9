# The few words that each folder's CMakeLists.txt is written in. A folder's .cpp files belong to it, and
# so do those of its sub-folders, unless they have a CMakeLists.txt of their own.

# Adds every folder below this one that has a CMakeLists.txt, and gives the sources that are left.
function(skiff_scan result)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CMakeLists.txt)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
    list(REMOVE_ITEM lists CMakeLists.txt)
    list(TRANSFORM lists REPLACE "/CMakeLists.txt$" "")
    list(SORT lists)
    while(lists)
        list(POP_FRONT lists folder)
        list(FILTER lists EXCLUDE REGEX "^${folder}/")
        list(FILTER sources EXCLUDE REGEX "^${folder}/")
        add_subdirectory(${folder})
    endwhile()
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Names this folder after its path: src/ui/text is src_ui_text.
function(skiff_folder_name result)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" name ${path})
    set(${result} ${name} PARENT_SCOPE)
endfunction()

# A precompiled header that other targets reuse. It holds system headers only, so no edit rebuilds it.
function(skiff_precompiled name)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/empty.cpp CONTENT "")
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/empty.cpp)
    target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

set(SKIFF_COMMON_HEADERS
    <algorithm> <array> <cmath> <coroutine> <cstdint> <cstring> <deque> <functional> <map> <memory> <optional>
    <span> <stdexcept> <string> <string_view> <unordered_map> <unordered_set> <utility> <variant> <vector>
    <fmt/core.h>)
skiff_precompiled(skiff_pch ${SKIFF_COMMON_HEADERS})

# skiff_static_library(NAME [public libraries...]): the modules at and below this folder go into it. With
# SKIFF_SHARED_LIBRARIES it is a shared library instead, so that the many test programs do not each carry a copy.
macro(skiff_static_library name)
    if(SKIFF_SHARED_LIBRARIES)
        add_library(${name} SHARED ${PROJECT_BINARY_DIR}/empty.cpp)
    else()
        add_library(${name} STATIC ${PROJECT_BINARY_DIR}/empty.cpp)
    endif()
    target_link_libraries(${name} PUBLIC ${ARGN})
    set(SKIFF_LIBRARY ${name})
endmacro()

# skiff_module([private libraries...]): compiles this folder, bar a main.cpp, into the enclosing library.
function(skiff_module)
    skiff_scan(sources)
    list(FILTER sources EXCLUDE REGEX "^main.cpp$")
    if(NOT sources)
        return()
    endif()
    skiff_folder_name(name)
    add_library(${name} OBJECT ${sources})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_precompile_headers(${name} REUSE_FROM ${SKIFF_PCH})
    target_link_libraries(${SKIFF_LIBRARY} PRIVATE ${ARGN})
    # Programs that link the library link its libraries too, as they would a static one's.
    foreach(library ${ARGN})
        target_link_libraries(${SKIFF_LIBRARY} INTERFACE $<LINK_ONLY:${library}>)
    endforeach()
    target_sources(${SKIFF_LIBRARY} PRIVATE $<TARGET_OBJECTS:${name}>)
endfunction()
set(SKIFF_PCH skiff_pch)

# skiff_program(NAME [libraries...]): builds this folder's main.cpp into bin/NAME.
function(skiff_program name)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# skiff_tests([libraries...]): builds tests/a/b into the program test_a_b. Each test runs in a process of
# its own, so static managers start clean, and carries the program's name as its label. A folder may set
# SKIFF_TEST_ENVIRONMENT to what its tests need in their environment, SKIFF_TEST_TIMEOUT to the seconds that
# each of its tests may take, 600 if it does not, and SKIFF_TEST_MEMORY to the MiB that a process of its tests holds
# at most where that is far more than most, so that ctest runs no more of them at once than its share of memory holds
# (see tests/CMakeLists.txt).
function(skiff_tests)
    skiff_scan(sources)
    if(NOT sources)
        return()
    endif()
    skiff_folder_name(name)
    string(REGEX REPLACE "^tests_" "test_" name ${name})
    set(timeout 600)
    if(SKIFF_TEST_TIMEOUT)
        set(timeout ${SKIFF_TEST_TIMEOUT})
    endif()
    set(resources)
    if(SKIFF_TEST_MEMORY)
        set(resources RESOURCE_GROUPS memory:${SKIFF_TEST_MEMORY})
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE skiff_test_main ${ARGN})
    target_precompile_headers(${name} REUSE_FROM skiff_test_pch)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
        PROPERTIES LABELS ${name} TIMEOUT ${timeout} ${resources} ENVIRONMENT "${SKIFF_TEST_ENVIRONMENT}")
endfunction()
