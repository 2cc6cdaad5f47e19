#!/usr/bin/env bash
# Checks C++ files against the repository's .clang-format: tools/check_format.sh PATH...
# A folder stands for the .h and .cpp files directly in it (not its subfolders), so a folder
# joins the check once it is clean, without pulling in the folders below it. Prints each file
# that is not formatted and fails; clang-format -i FILE formats it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
files=()
for path in "$@"; do
  if [[ -d "$path" ]]; then
    while IFS= read -r f; do files+=("$f"); done < <(find "$path" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  elif [[ -f "$path" ]]; then
    files+=("$path")
  else
    echo "check_format: no such file or folder: $path" >&2
    exit 2
  fi
done
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "$f: not formatted (clang-format -i $f)"
    bad=$((bad + 1))
  fi
done
if ((bad)); then
  echo "format: $bad of ${#files[@]} files not formatted" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted"
