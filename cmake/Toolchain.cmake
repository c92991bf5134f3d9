# Language, warnings, sanitizers, and what keeps rebuilds quick.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# Thin archives only point at their objects, so a one-file change does not copy a whole library.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcST <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qST <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "<CMAKE_AR> sT <TARGET>")

# Records list only the fields that differ from their defaults, and g++ 12 reports overlapping
# copies inside std::string that are not there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-restrict)
else()
    # Clang builds only the fuzz harnesses, and its own warnings stay warnings. RefCounted frees by size, which g++
    # does by default.
    add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -fsized-deallocation)
endif()

# Layout and animation must give the same floats on every machine: no fused multiply-add.
add_compile_options(-ffp-contract=off -fno-math-errno -pthread)
add_link_options(-pthread)

# Shared libraries need position-independent code, and the precompiled headers that programs reuse the same flag.
if(SKIFF_SHARED_LIBRARIES)
    add_compile_options(-fPIC)
endif()

if(SKIFF_SANITIZERS)
    # The vptr check doubles the size of unoptimised code, and AddressSanitizer sees what it would.
    add_compile_options(-fsanitize=${SKIFF_SANITIZERS} -fno-sanitize=vptr -fno-sanitize-recover=all)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${SKIFF_SANITIZERS})
endif()

# The optimised client lays out the code that a start and a game's frames run together (src/app/CMakeLists.txt), which
# its linker does a function at a time where each has a section of its own.
find_program(CODE_ORDER_LLD NAMES ld.lld-16 ld.lld)
if(CODE_ORDER_LLD AND CMAKE_BUILD_TYPE STREQUAL "Release")
    set(SKIFF_ORDERED_CODE ON)
    add_compile_options(-ffunction-sections)
    # The compiler looks for the linker by the name ld.lld: this folder gives it that name for the one found.
    set(SKIFF_LLD_FOLDER ${CMAKE_BINARY_DIR}/lld)
    file(MAKE_DIRECTORY ${SKIFF_LLD_FOLDER})
    file(CREATE_LINK ${CODE_ORDER_LLD} ${SKIFF_LLD_FOLDER}/ld.lld SYMBOLIC)
    execute_process(COMMAND ${CODE_ORDER_LLD} --version OUTPUT_VARIABLE lld_version)
    string(REGEX MATCH "LLD ([0-9]+)" lld_version "${lld_version}")
    if(CMAKE_MATCH_1 GREATER_EQUAL 15)
        set(SKIFF_PACKED_RELOCATIONS ON)
    endif()
endif()

find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Relative paths let every checkout on a machine share one cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_INODECACHE=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
    add_compile_options(-fpch-preprocess)
endif()
