#!/bin/sh
# The whole game's frame on every core and pinned to two (a low-end device's stand-in): the
# practice range, the same with nine more boards and forty trees (--busy), and the busiest
# level of GameScene1 (level 10), at every quality setting, then the headless frame of each.
# Figures: docs/render.md.
#   bench/game_frame.sh [BUILD_DIR]   (extra options through GAME_FRAME_ARGS, e.g. --passes;
#   TWO_CORES=10,11 pins to other cores when 0 and 1 are busy on a shared machine)
set -eu
exe="${1:-build/release}/bench/bench_game_frame"
cores="${TWO_CORES:-0,1}"
for scene in "--scene Range" "--scene Range --busy" "--scene GameScene1 --level 10"; do
    for q in auto high medium low; do
        echo "== all cores"
        "$exe" --quality "$q" $scene ${GAME_FRAME_ARGS:-}
        echo "== taskset -c $cores"
        taskset -c "$cores" "$exe" --quality "$q" $scene ${GAME_FRAME_ARGS:-}
    done
    echo "== headless"
    "$exe" --headless --frames 3000 $scene
done
