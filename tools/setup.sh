#!/usr/bin/env bash
# Installs every Debian package the project needs. As root it runs apt-get; otherwise it
# prints the exact install line and stops. Quick when everything is already there.
# Arguments: package lists (files, one package a line) and package names; by default
# tools/debian-packages.txt. The web build adds tools/debian-packages-web.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[[ $# -eq 0 ]] && set -- "$here/debian-packages.txt"
packages=()
for arg in "$@"; do
  if [[ -f "$arg" ]]; then
    mapfile -t -O "${#packages[@]}" packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$arg" | grep -v '^$')
  else
    packages+=("$arg")
  fi
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "windshot: some packages are missing. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "windshot: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
