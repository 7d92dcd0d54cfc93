#!/usr/bin/env bash
# Configures and builds into build/<type> (Release by default). Extra arguments go to cmake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${WINDSHOT_BUILD_TYPE:-Release}"
dir="$root/build/${type,,}"
# ccache hits across checkouts (a fresh clone for CI reuses an earlier clone's objects).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
