#!/usr/bin/env bash
# scripts/run without a display says so at once, with the two ways forward, and ends with the
# program's status 3, before anything is installed, configured or built.
# Usage: run_without_display.sh SOURCE_FOLDER
set -u
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- standard error:"
  cat "$tmp/err"
  exit 1
}

# Found first on the PATH: each notes that it ran, and none may.
mkdir "$tmp/bin"
for command in dpkg-query apt-get sudo cmake ninja; do
  printf '#!/bin/sh\necho %s >>"%s/ran"\n' "$command" "$tmp" >"$tmp/bin/$command"
  chmod +x "$tmp/bin/$command"
done

env -u DISPLAY -u WAYLAND_DISPLAY PATH="$tmp/bin:$PATH" BUILD_DIR="$tmp/build" \
  bash "$source/scripts/run" >"$tmp/out" 2>"$tmp/err" </dev/null
status=$?

[ "$status" -eq 3 ] || fail "exit status $status, not 3"
[ ! -e "$tmp/ran" ] || fail "ran before it looked for a display: $(tr '\n' ' ' <"$tmp/ran")"
[ ! -e "$tmp/build" ] || fail "made the build folder"
[ ! -s "$tmp/out" ] || fail "wrote to standard output: $(cat "$tmp/out")"
for said in "no display to open the console on" "in the till's desktop session" \
  "bash scripts/run --check" "vorkasta --check"; do
  grep -qF -- "$said" "$tmp/err" || fail "does not say: $said"
done
echo "PASS"
