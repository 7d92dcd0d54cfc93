#!/usr/bin/env bash
# Builds the libraries the web build links, with emscripten, from Debian's own source
# packages (`apt-get source`; emscripten's ports would download from elsewhere), into
# build/web/deps/prefix. Header-only libraries (glm, nlohmann-json, stb) and the font come
# from the installed Debian packages. Each library is built once; delete its stamp file
# (build/web/deps/stamps/NAME) to build it again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$root/build/web/deps"
src="$deps/src" prefix="$deps/prefix" stamps="$deps/stamps"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
mkdir -p "$src" "$prefix/include" "$prefix/lib/pkgconfig" "$stamps"
# Debian's emscripten runs its JS tools on the system node; a node from elsewhere does not
# look in Debian's module folder.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# The engine catches exceptions (yaml-cpp's among them), so C++ is built with them on.
export CFLAGS="-O2" CXXFLAGS="-O2 -fexceptions"

say() { echo "web deps: $*" >&2; }

# The unpacked source of Debian package $1 (patched as Debian builds it), echoed as a path.
source_of() {
  local pkg="$1"
  local dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  if [[ -z "$dir" ]]; then
    say "fetching the source of $pkg"
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null 2>&1) || {
      say "cannot fetch the source of $pkg: apt-get needs a deb-src entry (run-web adds one as root)"
      exit 1
    }
    dir=$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  fi
  echo "$dir"
}

# cmake_lib NAME PACKAGE [SUBDIR] -- cmake options...
cmake_lib() {
  local name="$1" pkg="$2"; shift 2
  [[ -f "$stamps/$name" ]] && return 0
  local dir
  dir=$(source_of "$pkg")
  say "building $name"
  emcmake cmake -S "$dir" -B "$deps/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/$name.log" 2>&1 ||
    { tail -30 "$deps/$name.log"; exit 1; }
  cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/$name.log" 2>&1 &&
    cmake --install "$deps/build/$name" >>"$deps/$name.log" 2>&1 ||
    { tail -30 "$deps/$name.log"; exit 1; }
  touch "$stamps/$name"
}

pc() {  # pc NAME CFLAGS LIBS: a pkg-config file for a library built (or provided) here
  cat >"$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
Name: $1
Description: $1 for the web build
Version: 0
Cflags: $2
Libs: $3
PC
}

cmake_lib sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_lib bullet bullet -DBUILD_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
  -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF \
  -DBUILD_CLSOCKET=OFF -DUSE_DOUBLE_PRECISION=OFF
cmake_lib yaml-cpp yaml-cpp -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
  -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
cmake_lib freetype freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib pugixml pugixml -DPUGIXML_BUILD_TESTS=OFF
cmake_lib sndfile libsndfile -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DINSTALL_MANPAGES=OFF -DENABLE_CPACK=OFF

# SQLite: Debian ships the full source tree; its build makes the one-file amalgamation with
# tclsh, natively, and emscripten compiles that file. No WAL in the browser (no shared
# memory); the rollback journal keeps each save whole just the same.
if [[ ! -f "$stamps/sqlite3" ]]; then
  dir=$(source_of sqlite3)
  say "building sqlite3"
  mkdir -p "$deps/build/sqlite3"
  (cd "$deps/build/sqlite3" && { [[ -f sqlite3.c ]] || { "$dir/configure" >/dev/null && make sqlite3.c >/dev/null; }; }) \
    >"$deps/sqlite3.log" 2>&1 || { tail -30 "$deps/sqlite3.log"; exit 1; }
  emcc -O2 -DSQLITE_OMIT_WAL -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -c "$deps/build/sqlite3/sqlite3.c" -o "$deps/build/sqlite3/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$deps/build/sqlite3/sqlite3.o"
  cp "$deps/build/sqlite3/sqlite3.h" "$prefix/include/"
  pc sqlite3 "-I\${prefix}/include" "-L\${prefix}/lib -lsqlite3"
  touch "$stamps/sqlite3"
fi

# Dear ImGui: the same version as Debian's libimgui-dev, whose headers and GL backend the
# native build uses.
if [[ ! -f "$stamps/imgui" ]]; then
  dir=$(source_of imgui)
  say "building imgui"
  mkdir -p "$deps/build/imgui" "$prefix/include/imgui"
  objs=()
  for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo; do
    em++ $CXXFLAGS -c "$dir/$f.cpp" -I"$dir" -o "$deps/build/imgui/$f.o"
    objs+=("$deps/build/imgui/$f.o")
  done
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cp "$dir"/imgui.h "$dir"/imconfig.h "$dir"/imgui_internal.h "$dir"/imstb_*.h "$prefix/include/imgui/"
  pc imgui "-I\${prefix}/include/imgui" "-L\${prefix}/lib -limgui"
  touch "$stamps/imgui"
fi

# stb: Debian's headers, with the implementations compiled here (Debian's libstb is native).
if [[ ! -f "$stamps/stb" ]]; then
  say "building stb"
  mkdir -p "$deps/build/stb" "$prefix/include/stb"
  cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$prefix/include/stb/"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' \
    >"$deps/build/stb/stb.c"
  emcc -O2 -I"$prefix/include/stb" -c "$deps/build/stb/stb.c" -o "$deps/build/stb/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$deps/build/stb/stb.o"
  pc stb "-I\${prefix}/include/stb -I\${prefix}/include" "-L\${prefix}/lib -lstb"
  touch "$stamps/stb"
fi

# Header-only libraries and their CMake package files, copied as Debian installs them.
if [[ ! -f "$stamps/headers" ]]; then
  cp -r /usr/include/glm /usr/include/nlohmann /usr/include/CLI "$prefix/include/"
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/share/cmake/glm /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  touch "$stamps/headers"
fi

# What the browser provides: OpenAL (emscripten's, on Web Audio), GL ES 3 (WebGL 2, no
# loader: epoxy's header is stood in for), and web requests (fetch, no curl).
mkdir -p "$prefix/include/epoxy"
cat >"$prefix/include/epoxy/gl.h" <<'H'
/* The web build's stand-in for libepoxy: WebGL 2 is GL ES 3.0 with its entry points linked. */
#pragma once
#undef __gles2_gl3_h_
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <string.h>

static inline int epoxy_gl_version(void) { return 30; }
static inline int epoxy_is_desktop_gl(void) { return 0; }
static inline int epoxy_has_gl_extension(const char* name) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const char* e = (const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (e && strcmp(e, name) == 0) return 1;
    }
    return 0;
}
H
# The emscripten release Debian ships has C++20 coroutines only under std::experimental
# (the compiler accepts either), and OpenAL without the extension header.
cat >"$prefix/include/coroutine" <<'H'
// <coroutine> for emscripten's libc++, which has it as <experimental/coroutine>.
#pragma once
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
H
mkdir -p "$prefix/include/AL"
cat >"$prefix/include/AL/alext.h" <<'H'
/* The OpenAL extension values the engine asks for; the browser's OpenAL has none of them. */
#pragma once
#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313
#endif
H
pc openal "" "-lopenal"
pc epoxy "" ""
pc libcurl "" ""
say "ready in $prefix"
