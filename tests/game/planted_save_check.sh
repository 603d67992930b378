#!/bin/sh
# planted_save_check.sh <game_tests>: runs a save test beside another
# program's save in flight, planted in the user folder the test program is
# handed, as every program of a run once shared it. The test program runs in
# a folder of its own and must not take the file for one it left behind.
set -eu
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
mkdir -p "$shared/Corvane/savefiles"
: >"$shared/Corvane/savefiles/saved-game-1.tmp-Ab12Cd"
if ! XDG_DATA_HOME="$shared" "$1" --gtest_filter=SaveGameTest.StatesNoLoadTakesBackAreNotSaved >"$shared/out" 2>&1 ||
  ! grep -q '^\[  PASSED  \] 1 test' "$shared/out"; then
  cat "$shared/out"
  exit 1
fi
