#!/bin/sh
# The seven level scenes on two cores (a low-end device's stand-in): each one's load when the
# game switches to it (bench_level_scenes), then a cold start and 300 frames of each
# (bench_game_frame). Figures: docs/levels.md.
#   bench/level_scenes.sh [BUILD_DIR]
set -eu
dir="${1:-build/release}/bench"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
taskset -c 0,1 "$dir/bench_level_scenes"
for n in 1 2 3 4 5 6 7; do
    taskset -c 0,1 "$dir/bench_game_frame" --scene "GameScene$n" --frames 300
done
