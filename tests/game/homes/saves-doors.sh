#!/bin/bash
# End to end, the headless game as a player starts it: the ways a record could be lost or forged
# on the way between the build's data folder, the player's folders and the game. One case a run:
# - carry: a player's folder whose list of players is empty (an earlier start elsewhere) gets the
#   profiles of a build folder with saves from before, never over a profile of its own; a
#   carry-over cut short by a full disk is finished by the next start;
# - own-files: a puzzle file put into the player's folder never stands in for the game's own: a
#   record made on it is refused, naming the player's score file, never the game's own;
# - inside-data: a player's folder that is the data folder, or inside it, ends the start with
#   status 1 naming both;
# - settings-move: settings in the saves folder move to the settings folder on another file
#   system (copied whole, then removed); one that cannot move is said and still read;
# - edges: two copies on one TESSELON_DATA_DIR folder do not both run (whoever's home they have);
#   a list of players left as it is is said at start only, not as players not saved at exit; a
#   damaged profile that cannot be moved aside is said, and the start goes on without it;
# - demo: a recorded demo whose recorded score file fails the check on replay (its puzzle is now
#   another) is said to be out of step, and no score file is said to be damaged or kept aside.
#
#   saves-doors.sh GAME GAMEDATA PLAYER CASE
set -u
GAME=$1 DATA=$2 PLAYER=$3 CASE=$4
# shellcheck source=../damaged/scratch.sh
source "$(dirname "$0")/../damaged/scratch.sh"
# shellcheck source=../damaged/music-cache.sh
source "$(dirname "$0")/../damaged/music-cache.sh"
unset TESSELON_DATA_DIR XDG_CONFIG_HOME XDG_CACHE_HOME
SAVES=$XDG_DATA_HOME/tesselon SETTINGS=$HOME/.config/tesselon
BAD=""
make_shared_cache || exit 1

run() { # program [args]; sets STATUS, output in $WORK/out
    local program=$1
    shift
    (cd "$WORK" && timeout 600 "$program" --backend=headless --updates=5 "$@" > "$WORK/out" 2>&1 < /dev/null)
    STATUS=$?
}
# A fresh home, with the music cache a start before made.
start_home() {
    rm -rf "$HOME"
    mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$HOME/.cache/tesselon/music"
    ln -s "$SHARED_CACHE" "$HOME/.cache/tesselon/$MUSIC_CACHE"
}
# A build folder as the build lays it out: the program beside a copy of gamedata/ (the build's own is
# never handed to a run that could write into it).
make_build() { # folder
    mkdir -p "$1"
    cp "$GAME" "$1/tesselon"
    cp -r "$DATA" "$1/gamedata"
}
said() { grep -qF -- "$1" "$WORK/out"; }

case $CASE in
carry)
    BUILD=$WORK/build
    make_build "$BUILD"
    cp -r "$PLAYER/users" "$BUILD/gamedata/"
    # An earlier start elsewhere left an empty list of players in the player's folder.
    start_home
    mkdir -p "$SAVES/users" && : > "$SAVES/users/directory.txt"
    run "$BUILD/tesselon"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    for f in 1 his1 directory.txt; do
        cmp -s "$PLAYER/users/$f" "$SAVES/users/$f" || BAD="$BAD users/$f not carried over byte for byte;"
    done
    said "the saves found in $BUILD/gamedata (users, levels/maxedscores.txt) were copied to $SAVES and $SETTINGS" ||
        BAD="$BAD the carry-over not said as wanted;"
    said "left there" && BAD="$BAD something said left there;"
    report "a player's folder with an empty list of players gets the build's profiles" "$BAD" "$WORK/out"
    BAD=""

    # A player's folder with a profile of its own keeps it, and gets none of the build's.
    start_home
    mkdir -p "$SAVES/users" && cp "$PLAYER/users/1" "$SAVES/users/7" && printf '7\r\n' > "$SAVES/users/directory.txt"
    run "$BUILD/tesselon"
    [ ! -e "$SAVES/users/1" ] || BAD="$BAD a profile of the build mixed in;"
    said "; left there, as your folder holds its own or a copy failed: users" || BAD="$BAD what was left not said;"
    report "a player's folder with a profile of its own keeps its players alone" "$BAD" "$WORK/out"
    BAD=""

    # A carry-over cut short: a file size limit (as a full disk) lets the profiles through but not the
    # score file; the next start finishes it and says so once.
    start_home
    (ulimit -f 16 && run "$BUILD/tesselon"; cp "$WORK/out" "$WORK/out.short")
    grep -qF "(the next start tries again)" "$WORK/out.short" || BAD="$BAD the cut-short carry-over not said;"
    cmp -s "$PLAYER/users/1" "$SAVES/users/1" || BAD="$BAD the profile not carried over;"
    run "$BUILD/tesselon"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    said "the saves found in $BUILD/gamedata (users, levels/maxedscores.txt) were copied" ||
        BAD="$BAD the next start did not finish the carry-over;"
    said "left there" && BAD="$BAD something left there on the next start;"
    run "$BUILD/tesselon"
    said "saves found in" && BAD="$BAD the carry-over said again after it was done;"
    report "a carry-over cut short is finished by the next start" "$BAD" "$WORK/out.short"
    ;;

own-files)
    BUILD=$WORK/build
    make_build "$BUILD"
    SCORES=$DATA/levels/maxedscores.txt
    # Two puzzles: the player's folder gets a file for the first (LONG) that holds the board of the
    # second (SHORT), under the first one's uuid, and a record of it in the second one's moves.
    LONG=$(tr -d '\r' < "$SCORES" | sort -t'#' -k2,2n | tail -1)
    SHORT=$(tr -d '\r' < "$SCORES" | sort -t'#' -k2,2n | head -1)
    LONG_UUID=${LONG%%#*} SHORT_UUID=${SHORT%%#*}
    LONG_FILE=$(grep -l "^#uuid#$LONG_UUID" "$DATA"/levels/*.txt | head -1)
    SHORT_FILE=$(grep -l "^#uuid#$SHORT_UUID" "$DATA"/levels/*.txt | head -1)
    start_home
    mkdir -p "$SAVES/levels"
    sed "s/^#uuid#.*/#uuid#$LONG_UUID/" "$SHORT_FILE" > "$SAVES/levels/$(basename "$LONG_FILE")"
    FORGED="$LONG_UUID#$(cut -d'#' -f2- <<< "$SHORT")"
    printf '%s\r\n' "$FORGED" > "$SAVES/levels/maxedscores.txt"
    run "$BUILD/tesselon"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    said "the game's own" && BAD="$BAD the game's own score file blamed;"
    said "levels/maxedscores.txt is damaged (" || BAD="$BAD the player's score file not named;"
    grep -qF -- "$FORGED" "$SAVES/levels/maxedscores.txt" && BAD="$BAD the record made on another board kept;"
    grep -qF -- "$LONG" "$SAVES/levels/maxedscores.txt" || BAD="$BAD the game's record of the puzzle is missing;"
    report "a puzzle file in the player's folder never stands in for the game's own" "$BAD" "$WORK/out"
    ;;

inside-data)
    BUILD=$WORK/build
    make_build "$BUILD"
    INSTALL=$WORK/inst
    mkdir -p "$INSTALL/bin" "$INSTALL/share"
    cp "$GAME" "$INSTALL/bin/tesselon"
    cp -r "$DATA" "$INSTALL/share/tesselon"
    # Each row: program, XDG_DATA_HOME, the data folder said.
    while IFS='|' read -r PROGRAM XDG FOLDER; do
        start_home
        touch "$WORK/stamp"
        sleep 1
        (cd "$WORK" && XDG_DATA_HOME=$XDG timeout 300 "$PROGRAM" --backend=headless --updates=5 > "$WORK/out" 2>&1 < /dev/null)
        STATUS=$?
        [ "$STATUS" = 1 ] || BAD="$BAD exit status $STATUS;"
        said "tesselon: the player's folder $XDG/tesselon is the game's data folder $FOLDER or inside it" ||
            BAD="$BAD not said as wanted;"
        CHANGED=$(find "$BUILD/gamedata/" "$INSTALL/share/" -newer "$WORK/stamp" | head -3)
        [ -z "$CHANGED" ] || BAD="$BAD written into the data folder: $CHANGED;"
        report "XDG_DATA_HOME=$XDG for $PROGRAM ends the start" "$BAD" "$WORK/out"
        BAD=""
    done <<ROWS
$INSTALL/bin/tesselon|$INSTALL/share|$INSTALL/share/tesselon
$BUILD/tesselon|$BUILD/gamedata/levels|$BUILD/gamedata
ROWS
    ;;

settings-move)
    # The settings folder on another file system than the saves (a RAM disk), as XDG_CONFIG_HOME may be.
    OTHER=$(mktemp -d -p /dev/shm 2> /dev/null) || { echo "ok   skipped: no second file system at /dev/shm"; exit 0; }
    trap 'rm -rf "$WORK" "$OTHER"' EXIT
    if [ "$(stat -c %d "$OTHER")" = "$(stat -c %d "$WORK")" ]; then
        echo "ok   skipped: /dev/shm is on the scratch folder's file system"
        exit 0
    fi
    start_home
    run "$GAME"
    sed 's/^value "TimesExecuted" number .*/value "TimesExecuted" number 41/' "$SETTINGS/registry.txt" > "$WORK/registry.txt"
    start_home
    mkdir -p "$SAVES" && cp "$WORK/registry.txt" "$SAVES/registry.txt"
    XDG_CONFIG_HOME=$OTHER run "$GAME"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    said "tesselon: moved the settings (registry.txt) to $OTHER/tesselon" || BAD="$BAD the move not said;"
    [ ! -e "$SAVES/registry.txt" ] || BAD="$BAD the settings stayed in the saves folder;"
    grep -q '^value "TimesExecuted" number 42$' "$OTHER/tesselon/registry.txt" || BAD="$BAD the settings not moved and read;"
    report "settings move to a settings folder on another file system" "$BAD" "$WORK/out"
    BAD=""

    # A settings folder that cannot be made (a file in its place): said, and the old settings read.
    start_home
    rm -rf "${OTHER:?}"/*
    mkdir -p "$SAVES" && cp "$WORK/registry.txt" "$SAVES/registry.txt"
    : > "$OTHER/tesselon"
    XDG_CONFIG_HOME=$OTHER run "$GAME"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    said "tesselon: the settings $SAVES/registry.txt could not be moved to $OTHER/tesselon (" ||
        BAD="$BAD the failed move not said;"
    grep -q '^value "TimesExecuted" number 42$' "$SAVES/registry.txt" || BAD="$BAD the old settings not read;"
    report "settings that cannot move are said and still read" "$BAD" "$WORK/out"
    ;;

edges)
    # Two copies on one TESSELON_DATA_DIR folder, each with a home of its own.
    COPY=$WORK/data
    mkdir -p "$WORK/h1/d" "$WORK/h1/r" "$WORK/h2/d" "$WORK/h2/r"
    cp -r "$DATA" "$COPY"
    link_music_cache "$COPY"
    (cd "$WORK" && HOME=$WORK/h1 XDG_DATA_HOME=$WORK/h1/d XDG_RUNTIME_DIR=$WORK/h1/r TESSELON_DATA_DIR=$COPY \
        timeout 300 "$GAME" --backend=headless --updates=100000 > "$WORK/out1" 2>&1 < /dev/null) &
    FIRST=$!
    for _ in $(seq 600); do
        [ -e "$COPY/users/directory.txt" ] && break
        sleep 0.1
    done
    sleep 2
    (cd "$WORK" && HOME=$WORK/h2 XDG_DATA_HOME=$WORK/h2/d XDG_RUNTIME_DIR=$WORK/h2/r TESSELON_DATA_DIR=$COPY \
        timeout 60 "$GAME" --backend=headless --updates=5 > "$WORK/out" 2>&1 < /dev/null)
    STATUS=$?
    kill -TERM "$FIRST" 2> /dev/null
    wait "$FIRST"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    said "Tesselon is already running" || BAD="$BAD the second copy ran;"
    report "two copies on one TESSELON_DATA_DIR folder do not both run" "$BAD" "$WORK/out"
    BAD=""

    # A list of players that is left as it is (something not a file in its place) is said at start;
    # every profile is saved at exit, and nothing says otherwise.
    start_home
    mkdir -p "$SAVES/users" && cp "$PLAYER/users/1" "$PLAYER/users/his1" "$SAVES/users/"
    mkfifo "$SAVES/users/directory.txt"
    run "$GAME"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    said "users/directory.txt cannot be read" || BAD="$BAD the list not said at start;"
    said "the players could not be saved" && BAD="$BAD the players said not saved;"
    [ -p "$SAVES/users/directory.txt" ] || BAD="$BAD the list was replaced;"
    report "a list left as it is is not a failure to save the players" "$BAD" "$WORK/out"
    BAD=""

    # A damaged profile in a folder of players this player cannot write (an ordinary user; as root
    # the run becomes "nobody"): said with the file and what is wrong, and the start goes on
    # without it, the file left byte for byte.
    FIXTURES=$(dirname "$0")/../fixtures/damaged
    start_home
    mkdir -p "$SAVES/users"
    cp "$FIXTURES/profile2" "$SAVES/users/1"
    cp "$PLAYER/users/1" "$SAVES/users/2"
    printf '1\r\n2\r\n' > "$SAVES/users/directory.txt"
    AS=()
    if [ "$(id -u)" = 0 ]; then
        chmod 755 "$WORK"
        chown -R 65534:65534 "$HOME"
        AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 555 "$SAVES/users"
    (cd "$HOME" && "${AS[@]}" timeout 300 "$GAME" --backend=headless --updates=5 > "$WORK/out" 2>&1 < /dev/null)
    STATUS=$?
    chmod 755 "$SAVES/users"
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS;"
    said "users/1 is damaged (name length out of range in user file) and could not be kept aside; it is left as it is; this player is left out" ||
        BAD="$BAD not said as wanted;"
    cmp -s "$FIXTURES/profile2" "$SAVES/users/1" || BAD="$BAD the damaged profile changed;"
    report "a damaged profile that cannot be moved aside is said and left out" "$BAD" "$WORK/out"
    ;;
demo)
    # A demo recorded on a private copy whose score file holds a true record of a puzzle; the puzzle
    # is then another (same uuid, another board), so the recorded record no longer replays true.
    C=$WORK/demo
    mkdir -p "$C" && cp -r "$DATA" "$C/data"
    link_music_cache "$C/data"
    SCORES=$C/data/levels/maxedscores.txt
    LONG=$(tr -d '\r' < "$SCORES" | sort -t'#' -k2,2n | tail -1)
    SHORT=$(tr -d '\r' < "$SCORES" | sort -t'#' -k2,2n | head -1)
    LONG_FILE=$(grep -l "^#uuid#${LONG%%#*}" "$C"/data/levels/*.txt | head -1)
    SHORT_FILE=$(grep -l "^#uuid#${SHORT%%#*}" "$C"/data/levels/*.txt | head -1)
    (cd "$C" && TESSELON_DATA_DIR=$C/data timeout 300 "$GAME" --backend=headless --updates=30 -record > "$C/out" 2>&1 < /dev/null)
    if [ ! -f "$C/data/venmoor.dmo" ]; then
        BAD="$BAD no demo was recorded;"
    else
        cp "$SCORES" "$WORK/scores.before"
        sed "s/^#uuid#.*/#uuid#${LONG%%#*}/" "$SHORT_FILE" > "$LONG_FILE"
        (cd "$C" && TESSELON_DATA_DIR=$C/data timeout 300 "$GAME" --backend=headless --updates=30 -play > "$C/out" 2>&1 < /dev/null)
        STATUS=$?
        [ "$STATUS" = 1 ] || BAD="$BAD exit status $STATUS, wanted 1;"
        grep -q "demo out of step at update 0" "$C/out" || BAD="$BAD the demo not said to be out of step;"
        grep -q "maxedscores.txt is damaged" "$C/out" && BAD="$BAD the score file said to be damaged;"
        grep -q "kept as" "$C/out" && BAD="$BAD a kept copy named;"
        [ -z "$(find "$C/data/levels/" -name "*damaged*")" ] || BAD="$BAD a copy kept aside;"
        cmp -s "$WORK/scores.before" "$SCORES" || BAD="$BAD the score file changed;"
    fi
    report "a demo whose recorded score file fails the check is said to be out of step" "$BAD" "$C/out"
    ;;
*)
    echo "unknown case $CASE"
    exit 2
    ;;
esac
exit "$FAILED"
