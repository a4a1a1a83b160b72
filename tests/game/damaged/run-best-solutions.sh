#!/bin/bash
# End to end, the headless game: the best solutions (levels/maxedscores.txt) keep every true record.
#   - a score file written before two puzzles were made again (OLD) loads with every record and no
#     word of damage (the remade puzzles took new uuids, so their old records are no longer replayed);
#   - a forged line with fewer moves appended beside a true record is left out, said, and the true
#     record kept;
#   - as installed (the player's folder laid over a data folder the game never writes), a player's
#     score file that lacks a record of the shipped file gets it, and keeps its own lines;
#   - a shipped score file with a record that does not replay true is said, left as it is, and the
#     player's records are saved all the same;
#   - a recorded demo cut short inside the score file it recorded names the demo, not the score
#     file, and no kept copy.
#
#   run-best-solutions.sh GAME GAMEDATA OLD
set -u
GAME=$1 DATA=$2 OLD=$3
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
BAD=""

# The records of a score file, one "uuid#moves#solution#" line each, sorted.
records() { tr -d '\r' < "$1" | grep . | sort; }
# Every record of $1 is in $2.
holds_all() { [ -z "$(comm -23 <(records "$1") <(records "$2"))" ]; }


# A private data folder (TESSELON_DATA_DIR): the score file there is the player's.
run_private() { # case folder; runs the game on $1/data
    (cd "$1" && TESSELON_DATA_DIR=$1/data timeout 300 "$GAME" --backend=headless --updates=5 > "$1/out" 2>&1 < /dev/null)
    echo $?
}

# An install: the program in bin/, the data in share/tesselon/, the player's folder laid over it.
install_game() { # case folder
    mkdir -p "$1/inst/bin" "$1/inst/share" "$1/home/d" "$1/home/r"
    cp "$GAME" "$1/inst/bin/tesselon" && cp -r "$DATA" "$1/inst/share/tesselon"
}
run_installed() { # case folder
    (cd "$1" && env -u TESSELON_DATA_DIR HOME="$1/home" XDG_DATA_HOME="$1/home/d" XDG_RUNTIME_DIR="$1/home/r" \
        timeout 300 "$1/inst/bin/tesselon" --backend=headless --updates=5 > "$1/out" 2>&1 < /dev/null)
    echo $?
}

# (b) The score file as committed before two puzzles were made again.
C=$WORK/old
mkdir -p "$C" && cp -r "$DATA" "$C/data" && cp "$OLD" "$C/data/levels/maxedscores.txt"
STATUS=$(run_private "$C")
[ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
! grep -qi "damaged" "$C/out" || BAD="$BAD a message of damage;"
holds_all "$OLD" "$C/data/levels/maxedscores.txt" || BAD="$BAD records lost;"
[ -z "$(ls "$C/data/levels/" | grep damaged)" ] || BAD="$BAD a copy kept aside;"
report "a score file from before two puzzles were remade loads whole" "$BAD" "$C/out"; BAD=""

# (f) A forged line with fewer moves beside the first true record.
C=$WORK/forged
mkdir -p "$C" && cp -r "$DATA" "$C/data"
SCORES=$C/data/levels/maxedscores.txt
cp "$SCORES" "$C/true"
UUID=$(head -1 "$SCORES" | cut -d'#' -f1)
printf '%s#1#AL01-1#\r\n' "$UUID" >> "$SCORES"
STATUS=$(run_private "$C")
[ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
grep -Eq "levels/maxedscores.txt is damaged \(the solution of $UUID does not solve it in 1 moves\); it was kept as levels/maxedscores\.txt\.damaged; the records that replay true are kept" "$C/out" ||
    BAD="$BAD no message naming the forged line;"
holds_all "$C/true" "$SCORES" || BAD="$BAD a true record was lost;"
! grep -q "^$UUID#1#" "$SCORES" || BAD="$BAD the forged line stayed;"
grep -q "^$UUID#1#" "$SCORES.damaged" 2> /dev/null || BAD="$BAD the file was not kept aside as it was;"
report "a forged lower line leaves the true record" "$BAD" "$C/out"; BAD=""

# (c) Installed: the player's score file lacks the shipped file's first record and has a line of a
# puzzle no longer in the game.
C=$WORK/merge
mkdir -p "$C" && install_game "$C"
SHIPPED=$C/inst/share/tesselon/levels/maxedscores.txt
MINE=$C/home/d/tesselon/levels/maxedscores.txt
mkdir -p "$(dirname "$MINE")"
sed 1d "$SHIPPED" > "$MINE"
printf '00000000-0000-4000-8000-000000000001#7#AL01-1AL01-1AL01-1AL01-1AL01-1AL01-1AL01-1#\r\n' >> "$MINE"
cp "$MINE" "$C/mine.before" && cp "$SHIPPED" "$C/shipped.before"
STATUS=$(run_installed "$C")
[ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
! grep -qi "damaged" "$C/out" || BAD="$BAD a message of damage;"
holds_all "$C/shipped.before" "$MINE" || BAD="$BAD the shipped record did not reach the player's file;"
holds_all "$C/mine.before" "$MINE" || BAD="$BAD a line of the player's was dropped;"
cmp -s "$C/shipped.before" "$SHIPPED" || BAD="$BAD the shipped file changed;"
report "a player's score file without a shipped record gets it" "$BAD" "$C/out"; BAD=""

# A shipped score file whose first record does not replay true, read-only, and no file of the player's.
C=$WORK/shippedfalse
mkdir -p "$C" && install_game "$C"
SHIPPED=$C/inst/share/tesselon/levels/maxedscores.txt
MINE=$C/home/d/tesselon/levels/maxedscores.txt
UUID=$(head -1 "$SHIPPED" | cut -d'#' -f1)
sed -i '1s/#[0-9]*#/#1#/' "$SHIPPED"
chmod -R a-w "$C/inst"
cp "$SHIPPED" "$C/shipped.before"
STATUS=$(run_installed "$C")
chmod -R u+w "$C/inst"
[ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
grep -Eq "the game's own levels/maxedscores.txt is damaged \(the solution of $UUID does not solve it in 1 moves\); the records that replay true are used" "$C/out" ||
    BAD="$BAD no message naming the shipped file;"
cmp -s "$C/shipped.before" "$SHIPPED" || BAD="$BAD the shipped file changed;"
[ -z "$(ls "$C/inst/share/tesselon/levels/" | grep damaged)" ] || BAD="$BAD a copy kept aside in the install;"
[ -f "$MINE" ] && [ "$(records "$MINE" | wc -l)" = "$(($(records "$SHIPPED" | wc -l) - 1))" ] ||
    BAD="$BAD the player's records were not saved;"
! grep -q "^$UUID#" "$MINE" 2> /dev/null || BAD="$BAD the false record reached the player's file;"
report "a false record in a read-only shipped file stops no save" "$BAD" "$C/out"; BAD=""

# A demo cut short inside the score file's bytes it recorded.
C=$WORK/demo
mkdir -p "$C" && cp -r "$DATA" "$C/data"
(cd "$C" && TESSELON_DATA_DIR=$C/data timeout 300 "$GAME" --backend=headless --updates=30 -record > "$C/out" 2>&1 < /dev/null)
# The score file is most of the recording: half of it ends inside the score file's bytes.
SIZE=$(stat -c %s "$C/data/levels/maxedscores.txt")
if [ ! -f "$C/data/venmoor.dmo" ]; then
    BAD="$BAD no demo was recorded;"
else
    truncate -s $(($(stat -c %s "$C/data/venmoor.dmo") / 2)) "$C/data/venmoor.dmo"
    (cd "$C" && TESSELON_DATA_DIR=$C/data timeout 300 "$GAME" --backend=headless --updates=30 -play > "$C/out" 2>&1 < /dev/null)
    STATUS=$?
    [ "$STATUS" = 1 ] || BAD="$BAD exit status $STATUS, wanted 1;"
    grep -q "demo out of step at update 0: FILE_READ length $SIZE runs past the end of the demo" "$C/out" ||
        BAD="$BAD no message naming the demo cut inside the score file;"
    ! grep -q "maxedscores" "$C/out" || BAD="$BAD a message naming the score file;"
    ! grep -q "kept as" "$C/out" || BAD="$BAD a message naming a kept copy;"
    [ -z "$(ls "$C/data/levels/" | grep damaged)" ] || BAD="$BAD a copy kept aside;"
fi
report "a demo cut short names the demo, not the score file" "$BAD" "$C/out"; BAD=""

exit $FAILED
