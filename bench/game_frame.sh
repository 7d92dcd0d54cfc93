#!/bin/sh
# The whole game's frame on every core and pinned to two (a low-end device's stand-in): the
# practice range, then the same with nine more boards and forty trees (--busy), at every
# quality setting, and the headless frame. Figures: docs/render.md.
#   bench/game_frame.sh [BUILD_DIR]   (extra options through GAME_FRAME_ARGS, e.g. --passes)
set -eu
exe="${1:-build/release}/bench/bench_game_frame"
for busy in "" --busy; do
    for q in auto high medium low; do
        echo "== all cores"
        "$exe" --quality "$q" $busy ${GAME_FRAME_ARGS:-}
        echo "== taskset -c 0,1"
        taskset -c 0,1 "$exe" --quality "$q" $busy ${GAME_FRAME_ARGS:-}
    done
    echo "== headless"
    "$exe" --headless --frames 3000 $busy
done
