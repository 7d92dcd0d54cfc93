# The browser build's toolchain: Debian's emscripten, finding the libraries that
# tools/web/deps.sh built from Debian's sources (WINDSHOT_WEB_PREFIX) through the same
# pkg-config and CMake package names the native build uses.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT WINDSHOT_WEB_PREFIX)
  get_filename_component(WINDSHOT_WEB_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/web/deps/prefix"
                         ABSOLUTE)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${WINDSHOT_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${WINDSHOT_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${WINDSHOT_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Exceptions are caught across the engine; everything is built with them.
# Coroutines come from <experimental/coroutine> in this release (tools/web/deps.sh), which
# the compiler warns about at every co_await.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -Wno-deprecated-experimental-coroutine")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
# The game's subsystems link as a group (src/CMakeLists.txt); wasm-ld resolves archives in
# any order, and takes the group options for compatibility.
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN "LINKER:--start-group" "LINKER:--end-group")
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN_SUPPORTED TRUE)
