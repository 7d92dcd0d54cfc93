#!/usr/bin/env bash
# Fails when a C++ file differs from .clang-format; `tools/check-format.sh --fix` rewrites them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files -- 'engine/*' 'src/*' 'app/*' 'tools/*' 'tests/*' 'bench/*' |
                     grep -E '\.(h|hpp|cpp|cc)$')
[[ ${#files[@]} -eq 0 ]] && exit 0
if [[ "${1:-}" == "--fix" ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run -Werror "${files[@]}" 2>"$report"; then
  grep -E '^[^ ].*: error:' "$report" | cut -d: -f1 | sort -u | sed 's/^/format: /' >&2
  echo "windshot: files above differ from .clang-format; run tools/check-format.sh --fix" >&2
  exit 1
fi
