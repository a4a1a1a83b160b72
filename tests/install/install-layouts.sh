#!/usr/bin/env bash
# The installed game in both layouts that distributions use, each run read-only by run-installed.sh:
# this build's own (bin/, share/tesselon), and the one Debian gives games (games/,
# share/games/tesselon, the menu entry still in share/applications), from a second configure of
# the same sources that reads this build's game data and builds only the program.
#
#   install-layouts.sh CMAKE BUILD_DIR GAMEDATA_DIR WORK GENERATOR CC CXX [RECORDER SCRIPT]
set -euo pipefail
cmake=$1 build=$2 gamedata=$3 work=$4 generator=$5 cc=$6 cxx=$7 recorder=${8:-} script=${9:-}
here=$(dirname "$0")
source=$(cd "$here/../.." && pwd)

"$here/run-installed.sh" "$cmake" "$build" "$gamedata" "$work/standard" "$recorder" "$script"

games=$work/games-build
mkdir -p "$games"
"$cmake" -S "$source" -B "$games" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE= -DTESSELON_CONTENT=OFF -DTESSELON_GAMEDATA_DIR="$gamedata" \
  -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games >"$work/games-configure.log" 2>&1 ||
  { cat "$work/games-configure.log"; echo "FAIL: configuring the games layout"; exit 1; }
"$cmake" --build "$games" --target tesselon -j 4 >"$work/games-build.log" 2>&1 ||
  { tail -50 "$work/games-build.log"; echo "FAIL: building the games layout"; exit 1; }
"$here/run-installed.sh" "$cmake" "$games" "$gamedata" "$work/games" "$recorder" "$script"
