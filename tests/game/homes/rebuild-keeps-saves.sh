#!/bin/bash
# End to end, the upgrade of a player who played from the build: a real rebuild, by the build's own
# step that lays out the levels (cmake/LayOutLevels.cmake), after a level file changed, then the
# new game's first start.
# - An earlier version's build lays out its levels; the player plays from the build and their own
#   record (a line the shipped score file lacks) lands in the build's score file, beside a profile.
# - A level file changes and the build runs again: the shipped score file is laid out, the
#   player's is kept aside whole, never replaced, and the profile is left alone.
# - The new game's first start carries the player's score file, profile and list into the player's
#   folder, said in one line: the record is there.
#
#   rebuild-keeps-saves.sh GAME GAMEDATA PLAYER SOURCE CMAKE
set -u
GAME=$1 DATA=$2 PLAYER=$3 SOURCE=$4 CMAKE=$5
# shellcheck source=../damaged/scratch.sh
source "$(dirname "$0")/../damaged/scratch.sh"
# shellcheck source=../damaged/music-cache.sh
source "$(dirname "$0")/../damaged/music-cache.sh"
unset TESSELON_DATA_DIR XDG_CONFIG_HOME XDG_CACHE_HOME
SAVES=$XDG_DATA_HOME/tesselon
BAD=""
make_shared_cache || exit 1

# The levels' sources: the game's, with one puzzle's record (RECORD) left out of the shipped score
# file, so that only the player's file holds it.
SRC=$WORK/src
mkdir -p "$SRC"
cp "$DATA"/levels/*.txt "$SRC/"
RECORD=$(tr -d '\r' < "$SRC/maxedscores.txt" | grep . | tail -n 1)
grep -vF -- "$RECORD" "$SRC/maxedscores.txt" > "$SRC/shipped" && mv "$SRC/shipped" "$SRC/maxedscores.txt"

# A build folder: the program beside gamedata/, whose levels the build step lays out.
BUILD=$WORK/build
mkdir -p "$BUILD"
cp "$GAME" "$BUILD/tesselon"
cp -r "$DATA" "$BUILD/gamedata"
rm -rf "$BUILD/gamedata/levels"
mkdir -p "$WORK/project"
cat > "$WORK/project/CMakeLists.txt" << CMAKELISTS
cmake_minimum_required(VERSION 3.21)
project(levels NONE)
include($SOURCE/cmake/LayOutLevels.cmake)
file(GLOB level_files CONFIGURE_DEPENDS $SRC/*.txt)
tesselon_lay_out_levels(SOURCE $SRC DATA $BUILD/gamedata RECORD \${CMAKE_BINARY_DIR}/maxedscores-laid-out.txt
                        STAMP \${CMAKE_BINARY_DIR}/levels.stamp DEPENDS \${level_files})
add_custom_target(levels ALL DEPENDS \${CMAKE_BINARY_DIR}/levels.stamp)
CMAKELISTS
build() {
    "$CMAKE" --build "$WORK/project-build" > "$WORK/build.out" 2>&1 || { cat "$WORK/build.out"; BAD="$BAD the build failed;"; }
}
"$CMAKE" -S "$WORK/project" -B "$WORK/project-build" > "$WORK/build.out" 2>&1 || cat "$WORK/build.out"
build
cmp -s "$SRC/maxedscores.txt" "$BUILD/gamedata/levels/maxedscores.txt" || BAD="$BAD the first build laid out no score file;"

# The earlier version played from the build: its record and a player in the build's data folder.
printf '%s\r\n' "$RECORD" >> "$BUILD/gamedata/levels/maxedscores.txt"
cp "$BUILD/gamedata/levels/maxedscores.txt" "$WORK/player-scores"
cp -r "$PLAYER/users" "$BUILD/gamedata/"

# A level file changes (its title), and the build runs again.
LEVEL=$(grep -l '^#title#' "$SRC"/*.txt | head -n 1)
sed -i 's/^#title#\(.*\)$/#title#\1 Again/' "$LEVEL"
build
grep -q 'Again$' "$BUILD/gamedata/levels/$(basename "$LEVEL")" || BAD="$BAD the changed level was not laid out;"
cmp -s "$SRC/maxedscores.txt" "$BUILD/gamedata/levels/maxedscores.txt" || BAD="$BAD the shipped score file was not laid out;"
cmp -s "$WORK/player-scores" "$BUILD/gamedata/levels/maxedscores.txt.earlier" ||
    BAD="$BAD the player's score file was not kept aside whole;"
diff -r "$PLAYER/users" "$BUILD/gamedata/users" > /dev/null || BAD="$BAD the build changed the player's profiles;"
# Built again with nothing changed, or after another change: the kept copy stays as it is.
sed -i 's/ Again$/ Once More/' "$LEVEL"
build
cmp -s "$WORK/player-scores" "$BUILD/gamedata/levels/maxedscores.txt.earlier" || BAD="$BAD the kept copy changed;"
[ ! -e "$BUILD/gamedata/levels/maxedscores.txt.earlier.2" ] || BAD="$BAD the build's own score file was kept aside;"
report "a rebuild after a level changed keeps the player's score file" "$BAD" "$WORK/build.out"
BAD=""

# The new game's first start, from the build.
mkdir -p "$HOME/.cache/tesselon/music"
ln -s "$SHARED_CACHE" "$HOME/.cache/tesselon/$MUSIC_CACHE"
(cd "$WORK" && timeout 600 "$BUILD/tesselon" --backend=headless --updates=5 > "$WORK/out" 2>&1 < /dev/null)
STATUS=$?
[ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
grep -qF "tesselon: the saves found in $BUILD/gamedata (users, levels/maxedscores.txt) were copied to $SAVES" "$WORK/out" ||
    BAD="$BAD the carry-over not said as wanted;"
grep -qxF -- "$RECORD" <(tr -d '\r' < "$SAVES/levels/maxedscores.txt") || BAD="$BAD the player's record did not reach their folder;"
for f in 1 his1 directory.txt; do
    cmp -s "$PLAYER/users/$f" "$SAVES/users/$f" || BAD="$BAD users/$f did not reach the player's folder;"
done
grep -q damaged "$WORK/out" && BAD="$BAD a file called damaged: $(grep damaged "$WORK/out");"
report "the new game's first start carries the player's record over" "$BAD" "$WORK/out"
exit "$FAILED"
