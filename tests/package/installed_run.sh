#!/usr/bin/env bash
# Unpacks the built .deb into a scratch root (as dpkg would install it, without touching the
# system) and runs the game from there: from an unrelated folder, with a home and XDG data
# folder of its own. Exit 77 (skipped) when no package newer than the game was built.
set -euo pipefail
build="$1" exe="$2"
deb=$(ls -t "$build"/windshot_*.deb 2>/dev/null | head -1 || true)
if [[ -z "$deb" ]]; then
  echo "no package in $build; tools/package.sh builds it"
  exit 77
fi
if [[ "$exe" -nt "$deb" ]]; then
  echo "$deb is older than the game; tools/package.sh rebuilds it"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root"
for f in usr/games/windshot usr/share/games/windshot/project.yaml \
         usr/share/games/windshot/scenes/Range.yaml \
         usr/share/games/windshot/sounds/bow_release.wav usr/share/games/windshot/music/menu.wav \
         usr/share/games/windshot/textures/builtin/target.rgba \
         usr/share/applications/windshot.desktop usr/share/icons/hicolor/scalable/apps/windshot.svg; do
  [[ -e "$root/$f" ]] || fail "the package lacks /$f"
done
grep -q '^Exec=windshot$' "$root/usr/share/applications/windshot.desktop" ||
  fail "the menu entry does not start windshot"

depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2 libbullet libopenal libsqlite3 fonts-dejavu-core; do
  [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p: $depends"
done

# Run as a player would: another folder, no options but the test's own.
mkdir -p "$scratch/home" "$scratch/elsewhere"
cd "$scratch/elsewhere"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/xdg"
game="$root/usr/games/windshot"
# Every asset the scenes and prefabs name (the generated sounds and music among them)
# must resolve inside the unpacked tree.
"$game" --check-assets || fail "the asset check failed on the installed assets"
"$game" --headless --frames 60 || fail "the installed game did not run 60 frames"

log="$XDG_DATA_HOME/windshot/windshot.log"
[[ -f "$XDG_DATA_HOME/windshot/settings.db" ]] || fail "no settings store under \$XDG_DATA_HOME/windshot"
grep -q "assets in $root/usr/share/games/windshot" "$log" ||
  fail "the game did not read the installed assets: $(grep 'assets in' "$log")"
echo "ok: $deb runs from $root"
