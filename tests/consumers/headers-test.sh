#!/usr/bin/env bash
# The installed headers compile without a warning in a program's own files
# built with the usual strict flags, under g++ and clang++: one file that
# includes every installed header, with -Werror, by both compilers; then
# each header alone by clang++, whose unused-field check depends on what
# else a file includes.
#   tests/consumers/headers-test.sh BUILD_DIR
# Exit status 77 (skipped) where g++ or clang++ is missing.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for compiler in g++ clang++; do
  command -v "$compiler" >/dev/null 2>&1 || { echo "SKIP: no $compiler"; exit 77; }
done
strict=(-std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)

cmake --install "$build" --prefix "$work/prefix" --component dialogs >/dev/null
include="$work/prefix/include/lumora"
mapfile -t headers < <(cd "$include" && find . -name '*.h' | sed 's|^\./||' | LC_ALL=C sort)
[ "${#headers[@]}" -gt 0 ] || { echo "FAILED: no header was installed"; exit 1; }
for h in "${headers[@]}"; do printf '#include "%s"\n' "$h"; done >"$work/every-header.cpp"

for compiler in g++ clang++; do
  "$compiler" "${strict[@]}" -I"$include" -c "$work/every-header.cpp" -o "$work/every-header.o" ||
    { echo "FAILED: the installed headers warn under $compiler ${strict[*]}"; exit 1; }
done
echo "-- ${#headers[@]} installed headers in one file: no warning under g++ and clang++ (${strict[*]})"

# Each alone, two at a time.
export include
printf '%s\n' "${headers[@]}" | xargs -P 2 -I{} sh -c \
  'printf "#include \"%s\"\n" "{}" | clang++ '"${strict[*]}"' -I"$include" -fsyntax-only -x c++ - ||
   { echo "FAILED: {} alone warns under clang++"; exit 255; }'
echo "-- each installed header alone: no warning under clang++"
