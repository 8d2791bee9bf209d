#!/usr/bin/env bash
# Checks that every tracked C and C++ file under src, engine, test, bench and tools is laid
# out as .clang-format says; prints the files that are not and exits 1 when there are any.
# `clang-format -i FILE` lays a file out. CLANG_FORMAT names another binary; the layout is
# the one clang-format 14 makes (other versions differ in places).
set -euo pipefail
cd "$(dirname "$0")/.."
cf=${CLANG_FORMAT:-clang-format}
if ! command -v "$cf" >/dev/null; then
  echo "check_format: $cf not found (scripts/bootstrap installs it)" >&2
  exit 2
fi
bad=()
while IFS= read -r -d '' f; do
  "$cf" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' 'src/*.c' 'engine/*.cpp' 'engine/*.h' \
           'engine/*.c' 'test/*.cpp' 'test/*.h' 'test/*.c' 'bench/*.cpp' 'bench/*.h' \
           'bench/*.c' 'tools/*.cpp' 'tools/*.h' 'tools/*.c')
if [ ${#bad[@]} -gt 0 ]; then
  echo "check_format: ${#bad[@]} file(s) not laid out as .clang-format says:"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check_format: all files laid out as .clang-format says"
