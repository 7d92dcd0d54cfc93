#!/usr/bin/env bash
# Runs the check on a broken folder: it must exit 1 and print exactly the expected lines
# (with the folder written as DIR).
set -u
windshot="$1" dir="$2" expected="$3"
out="$("$windshot" --check-assets --assets "$dir" 2>/dev/null)"
rc=$?
if [[ $rc -ne 1 ]]; then
    echo "exit code $rc, expected 1"
    exit 1
fi
diff -u "$expected" <(printf '%s\n' "${out//$dir/DIR}")
