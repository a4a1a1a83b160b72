#!/bin/bash
# End to end, the headless game as a player starts it: the saves live in the player's folders
# however the game is started, never in a folder the build writes.
# - From the build: the score file is written in $XDG_DATA_HOME/tesselon, the settings in
#   ~/.config/tesselon, and the build's data folder is not touched; a record only the player's
#   score file holds (the build's shipped file lacks that puzzle's record; it replays true) is
#   still there after the next start.
# - A build folder that holds saves from before (a copy of the program beside gamedata/ with a
#   player in it, and the score file an earlier version wrote kept aside by the build) has them
#   copied once into the player's folders, said in one line; a player who has a profile of their
#   own keeps their players, and the line names what was left.
# - Settings and a music cache in the saves folder are moved once to ~/.config and ~/.cache.
#
#   player-folders.sh GAME GAMEDATA PLAYER
set -u
GAME=$1 DATA=$2 PLAYER=$3
# shellcheck source=../damaged/scratch.sh
source "$(dirname "$0")/../damaged/scratch.sh"
unset TESSELON_DATA_DIR XDG_CONFIG_HOME XDG_CACHE_HOME
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

run() { # program [args]; sets STATUS, output in $WORK/out
    local program=$1
    shift
    (cd "$WORK" && timeout 600 "$program" --backend=headless --updates=5 "$@" > "$WORK/out" 2>&1 < /dev/null)
    STATUS=$?
    [ "$STATUS" = 0 ] || { fail "the game ended with $STATUS:"; head -5 "$WORK/out"; }
}

SAVES=$XDG_DATA_HOME/tesselon SETTINGS=$HOME/.config/tesselon CACHE=$HOME/.cache/tesselon
# A music cache made once (the build's, else by the first run) saves decoding it on every start.
MUSIC="music/cached_Tesselon In-Game.wav"

# From the build.
touch "$WORK/stamp"
sleep 1
run "$GAME"
for f in "$SAVES/levels/maxedscores.txt" "$SAVES/users/directory.txt" "$SETTINGS/registry.txt"; do
    [ -f "$f" ] || fail "the game run from the build wrote no ${f#"$WORK"/}"
done
[ ! -e "$SAVES/registry.txt" ] || fail "the settings were written with the saves"
CHANGED=$(find "$DATA" -newer "$WORK/stamp" | head -3)
[ -z "$CHANGED" ] || fail "the game wrote into the build's data folder: $CHANGED"
# A build folder: a copy of the program beside gamedata/, whose shipped score file lacks one
# puzzle's record (LINE): a record of that puzzle, true by replay, is then the player's alone.
BUILD=$WORK/build
mkdir -p "$BUILD/gamedata/levels"
cp "$GAME" "$BUILD/tesselon"
for f in "$DATA"/*; do
    [ "$(basename "$f")" = levels ] || ln -s "$f" "$BUILD/gamedata/"
done
cp "$DATA"/levels/*.txt "$BUILD/gamedata/levels/"
LINE=$(tr -d '\r' < "$DATA/levels/maxedscores.txt" | grep . | tail -n 1)
grep -vF -- "$LINE" "$DATA/levels/maxedscores.txt" > "$BUILD/gamedata/levels/maxedscores.txt"
has_line() { grep -qxF -- "$LINE" <(tr -d '\r' < "$1"); }
has_line "$BUILD/gamedata/levels/maxedscores.txt" && fail "the build's score file still holds the record"
# The record appended to the player's score file survives the next start.
cp "$BUILD/gamedata/levels/maxedscores.txt" "$SAVES/levels/maxedscores.txt"
printf '%s\n' "$LINE" >> "$SAVES/levels/maxedscores.txt"
run "$BUILD/tesselon"
has_line "$SAVES/levels/maxedscores.txt" || fail "the appended record is gone"
grep -q damaged "$WORK/out" && fail "the next start called a file damaged: $(grep damaged "$WORK/out")"
[ -f "$CACHE/$MUSIC" ] && cp "$CACHE/$MUSIC" "$WORK/cache.wav"
# Settings that count the starts (41 before the next one), as the game writes them, for the cases
# below.
sed 's/^value "TimesExecuted" number .*/value "TimesExecuted" number 41/' "$SETTINGS/registry.txt" > "$WORK/registry.txt"
grep -q '"TimesExecuted" number 41' "$WORK/registry.txt" || fail "the settings count no starts"
starts() { grep -q '^value "TimesExecuted" number 42$' "$SETTINGS/registry.txt"; }
rm -rf "$HOME"

# The build folder with saves from before: a player, settings, a demo, and the score file an
# earlier version wrote, which the build kept aside when it laid out the shipped one.
cp -r "$PLAYER/users" "$BUILD/gamedata/"
cp "$WORK/registry.txt" "$BUILD/gamedata/registry.txt"
printf 'a recording\n' > "$BUILD/gamedata/venmoor.dmo"
cp "$BUILD/gamedata/levels/maxedscores.txt" "$BUILD/gamedata/levels/maxedscores.txt.earlier"
printf '%s\n' "$LINE" >> "$BUILD/gamedata/levels/maxedscores.txt.earlier"
cp -r "$BUILD/gamedata/users" "$WORK/users.before"
start_home() {
    rm -rf "$HOME"
    mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    if [ -f "$WORK/cache.wav" ]; then mkdir -p "$CACHE/music" && cp "$WORK/cache.wav" "$CACHE/$MUSIC"; fi
}
start_home
run "$BUILD/tesselon"
WANT="the saves found in $BUILD/gamedata (users, levels/maxedscores.txt, venmoor.dmo, registry.txt) were copied to $SAVES and $SETTINGS"
[ "$(grep -c "saves found in" "$WORK/out")" = 1 ] && grep -qF "tesselon: $WANT" "$WORK/out" ||
    fail "the carry-over was not said as wanted: $(grep "saves found" "$WORK/out")"
for f in 1 his1; do
    cmp -s "$PLAYER/users/$f" "$SAVES/users/$f" || fail "users/$f was not carried over byte for byte"
done
has_line "$SAVES/levels/maxedscores.txt" || fail "the build's score file was not carried over"
starts || fail "the build's settings were not carried over"
cmp -s "$BUILD/gamedata/venmoor.dmo" "$SAVES/venmoor.dmo" || fail "the build's demo was not carried over"
diff -r "$WORK/users.before" "$BUILD/gamedata/users" > /dev/null || fail "the build's own copies changed"
run "$BUILD/tesselon"
grep -q "saves found in" "$WORK/out" && fail "the carry-over was said again on the next start"

# A player with a profile of their own keeps their players.
start_home
mkdir -p "$SAVES/users"
cp "$PLAYER/users/1" "$SAVES/users/7"
printf '7\r\n' > "$SAVES/users/directory.txt"
cp "$SAVES/users/directory.txt" "$WORK/directory.txt"
run "$BUILD/tesselon"
grep -qF "; left there, as your folder holds its own or a copy failed: users" "$WORK/out" ||
    fail "what was left in the build is not said: $(grep "saves found" "$WORK/out")"
cmp -s "$WORK/directory.txt" "$SAVES/users/directory.txt" || fail "the player's own list of players was replaced"
[ ! -e "$SAVES/users/1" ] || fail "a profile of the build was mixed into the player's own"

# Settings and a music cache in the saves folder, as earlier versions kept them, move once.
start_home
rm -rf "$CACHE"
mkdir -p "$SAVES/music"
cp "$WORK/registry.txt" "$SAVES/registry.txt"
[ -f "$WORK/cache.wav" ] && cp "$WORK/cache.wav" "$SAVES/$MUSIC"
run "$GAME"
grep -qF "tesselon: moved the settings (registry.txt) to $SETTINGS" "$WORK/out" || fail "the move was not said: $(cat "$WORK/out")"
starts || fail "the settings were not moved"
[ ! -e "$SAVES/registry.txt" ] || fail "the settings stayed in the saves folder"
[ ! -e "$SAVES/$MUSIC" ] || fail "the music cache stayed in the saves folder"
if [ -f "$WORK/cache.wav" ]; then
    cmp -s "$WORK/cache.wav" "$CACHE/$MUSIC" || fail "the music cache was not moved"
fi
run "$GAME"
grep -q "moved" "$WORK/out" && fail "the move was said again"
exit $FAILED
