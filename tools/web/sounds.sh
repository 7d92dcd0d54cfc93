#!/usr/bin/env bash
# The page's copy of the generated sounds: music at 22.05 kHz stereo, effects at 22.05 kHz
# mono, about a quarter of the native build's size. Redone only for changed files.
set -euo pipefail
from="$1" to="$2"
for kind in sounds music; do
  channels=1
  [[ "$kind" == music ]] && channels=2
  mkdir -p "$to/$kind"
  for f in "$from/$kind"/*.wav; do
    out="$to/$kind/$(basename "$f")"
    [[ -f "$out" && "$out" -nt "$f" ]] && continue
    sox -q "$f" -r 22050 -c "$channels" -b 16 "$out"
  done
done
