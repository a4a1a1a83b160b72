#!/bin/bash
# End to end, the headless game: a level index that lost a puzzle line, or all of them, costs the
# player no record. The score file and the profile must be byte for byte what they were; an
# index that lists nothing stops the start with status 1 and a message naming it.
#
#   run-index-keeps-records.sh GAME GAMEDATA PROFILE
set -u
GAME=$1 DATA=$2 PROFILE=$3
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
# shellcheck source=music-cache.sh
source "$(dirname "$0")/music-cache.sh"
make_shared_cache || exit 1

run_case() { # name, wanted status, wanted message (regex, may be empty), index editor
    local NAME=$1 WANT=$2 TEXT=$3 EDIT=$4 RUN=$WORK/$5
    cp -r "$DATA" "$RUN"
    link_music_cache "$RUN"
    mkdir -p "$RUN/users"
    cp "$PROFILE" "$RUN/users/1"
    printf '1\r\n' > "$RUN/users/directory.txt"
    cp "$RUN/users/1" "$WORK/profile.before"
    cp "$RUN/levels/maxedscores.txt" "$WORK/scores.before"
    (cd "$RUN/levels" && $EDIT levels.txt) || { echo "FAIL $NAME: the index could not be edited"; FAILED=1; return; }
    (cd "$WORK" && TESSELON_DATA_DIR=$RUN timeout 120 "$GAME" --backend=headless --updates=5 >"$WORK/out" 2>&1)
    local STATUS=$? BAD=""
    [ "$STATUS" = "$WANT" ] || BAD="$BAD exit status $STATUS, wanted $WANT;"
    [ -z "$TEXT" ] || grep -Eq -- "$TEXT" "$WORK/out" || BAD="$BAD no message matching '$TEXT';"
    cmp -s "$WORK/profile.before" "$RUN/users/1" || BAD="$BAD the profile changed;"
    cmp -s "$WORK/scores.before" "$RUN/levels/maxedscores.txt" || BAD="$BAD the score file changed;"
    report "$NAME: exit $STATUS" "$BAD" "$WORK/out"
}

# The puzzle of the profile's first record (and of the score file's first line) leaves the index.
drop_recorded_puzzle() {
    local UUID FILE
    UUID=$(head -1 maxedscores.txt | cut -d'#' -f1)
    FILE=$(grep -l "^#uuid#$UUID" ./*.txt | head -1)
    [ -n "$FILE" ] || return 1
    grep -q "#puzzle#${FILE#./}" "$1" || return 1
    sed -i "/#puzzle#${FILE#./}/d" "$1"
}
drop_all_puzzles() { sed -i '/#puzzle#/d' "$1"; }
empty_index() { : > "$1"; }

run_case "index without a recorded puzzle" 0 "" drop_recorded_puzzle one
run_case "index without puzzles" 1 "levels/levels.txt lists no puzzle" drop_all_puzzles none
run_case "empty index" 1 "levels/levels.txt lists no puzzle" empty_index empty
exit $FAILED
