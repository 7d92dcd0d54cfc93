#!/usr/bin/env bash
# Builds the Debian package (build/release/windshot_<version>_<arch>.deb) and checks it:
# unpacked into a scratch root, the game runs from there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" "$@"
dir="$root/build/release"
(cd "$dir" && cpack -G DEB >/dev/null)
ctest --test-dir "$dir" -R '^package_' --output-on-failure
ls "$dir"/windshot_*.deb
