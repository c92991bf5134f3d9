# Every third-party library, as a target named lib::<name>. packages.txt lists where they come from.

find_package(PkgConfig REQUIRED)

function(skiff_library name)
    pkg_check_modules(PC_${name} QUIET REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    add_library(lib::${name} ALIAS PkgConfig::PC_${name})
endfunction()

skiff_library(brotli libbrotlidec libbrotlienc)
skiff_library(curl libcurl)
skiff_library(egl egl)
skiff_library(fmt fmt)
skiff_library(freetype freetype2)
skiff_library(gles glesv2)
skiff_library(httplib cpp-httplib)
skiff_library(luajit luajit)
skiff_library(openal openal)
skiff_library(sndfile sndfile)
skiff_library(mpg123 libmpg123)
skiff_library(lzma liblzma)
skiff_library(openssl openssl)
skiff_library(sdl sdl2)
skiff_library(stb stb)
skiff_library(benchmark benchmark)
skiff_library(box2d box2d)
skiff_library(imgui imgui)

# The runtime loads SDL, curl, OpenSSL, OpenAL, libsndfile and libmpg123 itself when it first calls them (host/loop/deferred_libraries.cpp), so it takes
# only their headers. Tests and tools that call them on their own link lib::sdl, lib::curl and lib::openssl.
function(skiff_deferred_library name)
    add_library(lib::${name}_deferred INTERFACE IMPORTED GLOBAL)
    # The stubs that load them are written for x86-64; elsewhere they are linked.
    if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
        set_target_properties(lib::${name}_deferred PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::PC_${name})
        return()
    endif()
    get_target_property(includes PkgConfig::PC_${name} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(options PkgConfig::PC_${name} INTERFACE_COMPILE_OPTIONS)
    if(includes)
        set_target_properties(lib::${name}_deferred PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}")
    endif()
    if(options)
        set_target_properties(lib::${name}_deferred PROPERTIES INTERFACE_COMPILE_OPTIONS "${options}")
    endif()
endfunction()
skiff_deferred_library(curl)
skiff_deferred_library(openssl)
skiff_deferred_library(sdl)
skiff_deferred_library(openal)
skiff_deferred_library(sndfile)
skiff_deferred_library(mpg123)
skiff_library(gmock gmock)
skiff_library(gmock_main gmock_main)

# These modules are built against plain Lua, whose symbols LuaJIT provides; their pkg-config files would link both.
add_library(lib::lua_extensions INTERFACE IMPORTED GLOBAL)
target_link_libraries(lib::lua_extensions INTERFACE lua5.1-cjson lua5.1-mime)

# GLM, utfcpp, Boost Asio and Beast, CLI11 and nlohmann-json are headers on the system's path.
