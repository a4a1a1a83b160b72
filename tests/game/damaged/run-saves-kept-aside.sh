#!/bin/bash
# End to end, the headless game: a damaged save is never repaired silently nor overwritten. A
# profile cut short or with a damaged version field, and a score file of garbage, are each kept
# aside byte for byte as NAME.damaged (NAME.damaged.2 beside an earlier copy) with a message naming
# the file; every other record stays byte for byte; the start after a stopped one goes on.
#
#   run-saves-kept-aside.sh GAME GAMEDATA PLAYER
set -u
GAME=$1 DATA=$2 PLAYER=$3
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
# shellcheck source=music-cache.sh
source "$(dirname "$0")/music-cache.sh"
make_shared_cache || exit 1

run() { # folder; sets STATUS and OUT
    (cd "$WORK" && TESSELON_DATA_DIR=$1 timeout 120 "$GAME" --backend=headless --updates=5 > "$WORK/out" 2>&1 < /dev/null)
    STATUS=$?
}

# name, file, damage (a command on the file), wanted status, wanted message, status of the next start
run_case() {
    local NAME=$1 FILE=$2 DAMAGE=$3 WANT=$4 TEXT=$5 NEXT=$6 RUN=$WORK/$7 BAD="" OTHER
    cp -r "$DATA" "$RUN" && cp -r "$PLAYER/." "$RUN/"
    link_music_cache "$RUN"
    printf 'an earlier kept copy' > "$RUN/$FILE.damaged"
    $DAMAGE "$RUN/$FILE" || { echo "FAIL $NAME: could not damage the file"; FAILED=1; return; }
    cp "$RUN/$FILE" "$WORK/damaged.before"
    OTHER=users/1
    [ "$FILE" = users/1 ] && OTHER=levels/maxedscores.txt
    cp "$RUN/$OTHER" "$WORK/other.before"
    cp "$RUN/users/directory.txt" "$WORK/directory.before"
    run "$RUN"
    [ "$STATUS" = "$WANT" ] || BAD="$BAD exit status $STATUS, wanted $WANT;"
    grep -Eq -- "$TEXT" "$WORK/out" || BAD="$BAD no message matching '$TEXT';"
    cmp -s "$WORK/damaged.before" "$RUN/$FILE.damaged.2" || BAD="$BAD the damaged bytes are not kept as $FILE.damaged.2;"
    [ "$(cat "$RUN/$FILE.damaged")" = "an earlier kept copy" ] || BAD="$BAD the earlier kept copy changed;"
    cmp -s "$WORK/other.before" "$RUN/$OTHER" || BAD="$BAD $OTHER changed;"
    cmp -s "$WORK/directory.before" "$RUN/users/directory.txt" || BAD="$BAD users/directory.txt changed;"
    # The next start goes on without the damaged save, and keeps the copies.
    run "$RUN"
    [ "$STATUS" = "$NEXT" ] || BAD="$BAD the next start ended with $STATUS, wanted $NEXT;"
    cmp -s "$WORK/damaged.before" "$RUN/$FILE.damaged.2" || BAD="$BAD the kept copy changed on the next start;"
    [ "$FILE" = users/1 ] && { cmp -s "$WORK/other.before" "$RUN/$OTHER" || BAD="$BAD $OTHER changed on the next start;"; }
    report "$NAME" "$BAD" "$WORK/out"
}

cut_short() { truncate -s $(($(stat -c %s "$1") - 5)) "$1"; }
version_damaged() { printf '\x01' | dd of="$1" bs=1 seek=0 conv=notrunc status=none; } # read as an old format
garbage() { head -c 39833 /dev/urandom | tr -d '#' > "$1"; }

run_case "truncated profile" users/1 cut_short 1 \
    "users/1 is damaged \(the file is cut short\); it was kept as users/1\.damaged\.2" 0 profile-cut
run_case "profile with a damaged version field" users/1 version_damaged 1 \
    "users/1 is damaged \(.*\); it was kept as users/1\.damaged\.2" 0 profile-version
run_case "score file of garbage" levels/maxedscores.txt garbage 0 \
    "levels/maxedscores\.txt is damaged \(the file is cut short\); it was kept as levels/maxedscores\.txt\.damaged\.2" \
    0 scores-garbage
exit $FAILED
