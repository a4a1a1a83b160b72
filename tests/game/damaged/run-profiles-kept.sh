#!/bin/bash
# End to end, the headless game: no player's profile is lost to a stale list of players or to a
# second copy of the game.
# - Beside the profiles users/1 and users/2, a list of players that is empty, names only a player
#   who is not there, or names only 2, is made whole again from the folder, said in one line; both
#   profiles and the puzzle in progress stay byte for byte, and the next start says nothing.
# - While one copy runs, a second on the same player's folder, with another runtime folder, with
#   none, or with the same one, ends at once with status 0 saying that the game is already running
#   and was told so, and changes none of the saves; the first then ends on one SIGTERM with status
#   0, its saves whole.
#
#   run-profiles-kept.sh GAME GAMEDATA PLAYER
set -u
GAME=$1 DATA=$2 PLAYER=$3
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"

# A scratch data folder with the player Ann (users/1, current, a puzzle in progress) and Bob
# (users/2), whose saves go into it.
prepare() {
    local RUN=$1
    cp -r "$DATA" "$RUN" && cp -r "$PLAYER/." "$RUN/"
    cp "$RUN/users/1" "$RUN/users/2"
    printf 'Bob\x02' | dd of="$RUN/users/2" bs=1 seek=8 conv=notrunc status=none
    printf '\x00' | dd of="$RUN/users/2" bs=1 seek=15 conv=notrunc status=none
    mkdir -p "$WORK/before"
    cp "$RUN/users/1" "$RUN/users/2" "$RUN/users/his1" "$WORK/before/"
}

same_saves() { # folder; the problems with its profiles
    local RUN=$1 BAD="" F
    for F in 1 2 his1; do
        cmp -s "$WORK/before/$F" "$RUN/users/$F" || BAD="$BAD users/$F changed;"
    done
    echo "$BAD"
}

list_case() { # name, list text, wanted list afterwards, left out
    local NAME=$1 LIST=$2 WANT=$3 LEFT=$4 RUN=$WORK/$5 BAD=""
    prepare "$RUN"
    printf "$LIST" > "$RUN/users/directory.txt"
    (cd "$WORK" && TESSELON_DATA_DIR=$RUN timeout 120 "$GAME" --backend=headless --updates=5 >"$WORK/out" 2>&1 </dev/null)
    local STATUS=$?
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS, wanted 0;"
    [ "$(grep -c "does not list every player" "$WORK/out")" = 1 ] || BAD="$BAD not said once;"
    grep -q "users/directory.txt does not list every player ($LEFT left out); the list of players is made again from the folder" \
        "$WORK/out" || BAD="$BAD the message does not name $LEFT;"
    [ "$(cat "$RUN/users/directory.txt")" = "$(printf "$WANT")" ] || BAD="$BAD the list is '$(cat -A "$RUN/users/directory.txt")';"
    BAD="$BAD$(same_saves "$RUN")"
    (cd "$WORK" && TESSELON_DATA_DIR=$RUN timeout 120 "$GAME" --backend=headless --updates=5 >"$WORK/out2" 2>&1 </dev/null)
    STATUS=$?
    [ "$STATUS" = 0 ] || BAD="$BAD the next start ended with $STATUS;"
    ! grep -q "does not list every player" "$WORK/out2" || BAD="$BAD the next start said it again;"
    BAD="$BAD$(same_saves "$RUN")"
    report "$NAME" "$BAD" "$WORK/out"
}

list_case "empty list of players" "" '1\r\n2\r\n' "users/1, users/2" empty
list_case "list naming a missing player" '7\r\n' '7\r\n1\r\n2\r\n' "users/1, users/2" missing
list_case "list naming only the second player" '2\r\n' '2\r\n1\r\n' "users/1" second

# Two copies on one player's folder.
RUN=$WORK/copies
prepare "$RUN"
printf '1\r\n2\r\n' > "$RUN/users/directory.txt"
mkdir -p "$WORK/r1" "$WORK/r2"
LOCK=$XDG_DATA_HOME/tesselon/TesselonMutex.lock
RUNTIME_LOCK=$WORK/r1/TesselonMutex.lock
(cd "$WORK" && exec env TESSELON_DATA_DIR="$RUN" XDG_RUNTIME_DIR="$WORK/r1" \
    timeout 300 "$GAME" --backend=headless --updates=1000000 >"$WORK/first.out" 2>&1 </dev/null) &
FIRST=$!
for _ in $(seq 600); do
    [ -e "$LOCK" ] || [ -e "$RUNTIME_LOCK" ] && break
    sleep 0.1
done
[ -s "$LOCK" ] || report "the first copy locks the player's folder" " no lock at $LOCK;" "$WORK/first.out"
if [ ! -e "$LOCK" ] && [ ! -e "$RUNTIME_LOCK" ]; then
    report "the first copy runs" " it took no lock;" "$WORK/first.out"
else
    # Up and running: its loop has begun once the profiles are read. The saves at stake (the
    # players and the best solutions) are compared; the first copy itself writes its settings and
    # its music cache meanwhile.
    sleep 2
    (cd "$RUN" && find users levels -type f -exec md5sum {} + | sort) > "$WORK/files.before"
    for CASE in "another runtime folder|XDG_RUNTIME_DIR=$WORK/r2" "no runtime folder|-u XDG_RUNTIME_DIR" \
                "the same runtime folder|XDG_RUNTIME_DIR=$WORK/r1"; do
        IFS='|' read -r NAME ENV <<<"$CASE"
        (cd "$WORK" && env $ENV TESSELON_DATA_DIR="$RUN" timeout 60 "$GAME" --backend=headless --updates=5 \
            >"$WORK/second.out" 2>&1 </dev/null)
        STATUS=$? BAD=""
        [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS, wanted 0;"
        # The first copy's lock file names its socket, wherever that is: it is told in every case.
        grep -q "Tesselon is already running; its window was brought to the front" "$WORK/second.out" ||
            BAD="$BAD it did not say that the game runs and was told;"
        (cd "$RUN" && find users levels -type f -exec md5sum {} + | sort) > "$WORK/files.after"
        cmp -s "$WORK/files.before" "$WORK/files.after" || BAD="$BAD files changed: $(diff "$WORK/files.before" "$WORK/files.after" | grep '^>' | head -3 | tr '\n' ' ');"
        report "a second copy with $NAME" "$BAD" "$WORK/second.out"
    done
fi
kill -TERM "$FIRST"
wait "$FIRST"
STATUS=$? BAD=""
[ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS, wanted 0;"
BAD="$BAD$(same_saves "$RUN")"
[ "$(cat "$RUN/users/directory.txt")" = "$(printf '1\r\n2\r\n')" ] || BAD="$BAD the list changed;"
report "the first copy ends on SIGTERM with its saves whole" "$BAD" "$WORK/first.out"
exit $FAILED
