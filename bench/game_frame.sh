#!/bin/sh
# The whole game's frame on every core and pinned to two (a low-end device's stand-in), for
# the practice range and every other scene named. Figures: docs/render.md.
#   bench/game_frame.sh [BUILD_DIR] [SCENE...]   (extra options through GAME_FRAME_ARGS)
set -eu
build=${1:-build/release}
[ $# -gt 0 ] && shift
scenes=${*:-Range}
exe="$build/bench/bench_game_frame"
for scene in $scenes; do
    for q in auto high medium low; do
        echo "== all cores"
        "$exe" --scene "$scene" --quality "$q" ${GAME_FRAME_ARGS:-}
        echo "== taskset -c 0,1"
        taskset -c 0,1 "$exe" --scene "$scene" --quality "$q" ${GAME_FRAME_ARGS:-}
    done
    echo "== headless"
    "$exe" --scene "$scene" --headless --frames 3000 ${GAME_FRAME_ARGS:-}
done
