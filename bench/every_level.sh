#!/bin/sh
# The frame of every level: each of the seventy in its place's scene at quality low, pinned to
# two cores (a low-end device's stand-in), 200 frames each; one line a level with the median,
# p99, draws and triangles. Figures: docs/render.md.
#   bench/every_level.sh [BUILD_DIR]   (TWO_CORES=10,11 pins to other cores)
set -eu
exe="${1:-build/release}/bench/bench_game_frame"
cores="${TWO_CORES:-0,1}"
level=1
while [ "$level" -le 70 ]; do
    place=$(((level - 1) / 10 + 1))
    printf "level %d: " "$level"
    taskset -c "$cores" "$exe" --quality low --scene "GameScene$place" --level "$level" \
        --frames 200 | tail -n 1 | sed 's/.*: 200 frames, //'
    level=$((level + 1))
done
