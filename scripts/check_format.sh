#!/usr/bin/env bash
# The tree follows the .clang-format at its top: lists every C++ file that
# clang-format would change and fails when there is one.  Formatting differs
# between clang-format releases; the tree is kept with release 14 (Debian 12),
# and another release only gets a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format not found: install it to check the formatting" >&2
  exit 1
fi
release=$(clang-format --version | grep -o 'version [0-9]*' | grep -o '[0-9]*$')
bad=()
while IFS= read -r f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted (clang-format -i %s):\n' "${bad[*]}" >&2
  if [ "$release" != 14 ]; then
    echo "(clang-format release $release, the tree is kept with 14: not counted)" >&2
    exit 0
  fi
  exit 1
fi
echo "every C++ file follows .clang-format"
