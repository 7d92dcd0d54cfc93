#!/usr/bin/env bash
# Builds the fuzz targets with clang into build/fuzz and runs each for a bounded time
# (SECONDS per target, default 10) from its seed corpus. New inputs go to a scratch copy,
# so the committed corpus only changes by hand. Exit 1 when a target finds a crash.
#   tools/fuzz.sh [SECONDS] [NAME...]    NAME: scene_reader, automation, net_url, net_xml
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
shift || true
dir="$root/build/fuzz"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWINDSHOT_FUZZ=ON -DWINDSHOT_TESTS=ON -DWINDSHOT_BENCH=OFF >/dev/null
status=0
names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for src in "$root"/tests/fuzz/*_fuzz.cpp; do names+=("$(basename "$src" _fuzz.cpp)"); done
fi
for name in "${names[@]}"; do
  cmake --build "$dir" --target "fuzz_$name" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
  work="$(mktemp -d)"
  cp -r "$root/tests/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s" >&2
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$dir/tests/fuzz/fuzz_$name" \
          -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=0 \
          -artifact_prefix="$dir/$name-" "$work" 2>"$work/log.txt"); then
    tail -40 "$work/log.txt" >&2
    echo "fuzz: $name failed; the input is in $dir/$name-*" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
