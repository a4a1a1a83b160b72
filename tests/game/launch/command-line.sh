#!/bin/bash
# The game's command line end to end, one row a run of the headless game on a scratch copy of its
# data (numbered demos live there; a -demofile name is taken from the folder the game was started
# in): the arguments, the numbered demo files there before, the status, a text the output must hold
# or lack, and the demo files there after. Numbers read as the C library reads them; a name the
# game does not know (one in capitals too) is ignored, named in one line, and the game starts.
#
#   command-line.sh GAME GAMEDATA
set -u
GAME=$1 DATA=$2
# shellcheck source=../damaged/scratch.sh
source "$(dirname "$0")/../damaged/scratch.sh"
# shellcheck source=../damaged/music-cache.sh
source "$(dirname "$0")/../damaged/music-cache.sh"
make_shared_cache || exit 1
RUN=$WORK/data LAUNCH=$WORK/launch
mkdir -p "$LAUNCH"

# The demo files of the data folder and of the launch folder, by name: "name:x" for the junk the
# rows put there ("x"), "name" for a file the game wrote.
demos() {
    local F
    for F in "$RUN"/*.dmo "$LAUNCH"/*.dmo; do
        [ -f "$F" ] || continue
        if [ "$(cat "$F")" = x ]; then echo "${F#"$WORK"/}:x"; else echo "${F#"$WORK"/}"; fi
    done | LC_ALL=C sort | tr '\n' ' '
}

# row NAME STATUS TEXT LACK BEFORE AFTER -- ARGS...: BEFORE is "fresh" (a fresh data folder with
# the numbered files 1, 2 and 4 holding junk) or "keep" (the folders as the last row left them).
row() {
    local NAME=$1 WANT=$2 TEXT=$3 LACK=$4 BEFORE=$5 AFTER=$6 BAD=""
    shift 7
    if [ "$BEFORE" = fresh ]; then
        rm -rf "$RUN" "$LAUNCH" && mkdir -p "$LAUNCH" && cp -r "$DATA" "$RUN" && link_music_cache "$RUN"
        rm -f "$RUN"/*.dmo && for N in 1 2 4; do echo x > "$RUN/venmoor$N.dmo"; done
    fi
    (cd "$LAUNCH" && TESSELON_DATA_DIR=$RUN timeout 300 "$GAME" --backend=headless --updates=30 "$@" \
        > "$WORK/out" 2>&1 < /dev/null)
    local STATUS=$?
    [ "$STATUS" = "$WANT" ] || BAD="$BAD exit status $STATUS, wanted $WANT;"
    [ -z "$TEXT" ] || grep -qF -- "$TEXT" "$WORK/out" || BAD="$BAD it did not say \"$TEXT\";"
    [ -z "$LACK" ] || ! grep -qF -- "$LACK" "$WORK/out" || BAD="$BAD it said \"$LACK\";"
    [ "$(grep -c "ignored" "$WORK/out")" -le 1 ] || BAD="$BAD the ignored arguments were said more than once;"
    local NOW
    NOW=$(demos)
    [ "$NOW" = "$AFTER " ] || BAD="$BAD the demo files are '$NOW', wanted '$AFTER ';"
    report "$NAME ($*)" "$BAD" "$WORK/out"
}
IGNORED="tesselon: ignored (not"
J="data/venmoor1.dmo:x data/venmoor2.dmo:x data/venmoor4.dmo:x"

row "three or more numbered files: the oldest goes, the next number records" 0 "" "$IGNORED" fresh \
    "data/venmoor2.dmo:x data/venmoor4.dmo:x data/venmoor5.dmo" -- -recnum=3
row "-playnum=1 plays the highest" 0 "" "$IGNORED" keep \
    "data/venmoor2.dmo:x data/venmoor4.dmo:x data/venmoor5.dmo" -- -playnum=1
row "-playnum without a value plays the highest" 0 "" "" keep \
    "data/venmoor2.dmo:x data/venmoor4.dmo:x data/venmoor5.dmo" -- -playnum
row "-playnum=2 plays the one before" 1 "venmoor4.dmo" "" keep \
    "data/venmoor2.dmo:x data/venmoor4.dmo:x data/venmoor5.dmo" -- -playnum=2
row "a count that is no number is 5" 0 "" "$IGNORED" fresh "$J data/venmoor5.dmo" -- -recnum=abc
row "a count of 0 or less is 5" 0 "" "" fresh "$J data/venmoor5.dmo" -- -recnum=-2
row "a count read up to its first other character" 0 "" "" fresh \
    "data/venmoor2.dmo:x data/venmoor4.dmo:x data/venmoor5.dmo" -- "-recnum= +2x"
row "options in capitals are ignored and named" 0 "$IGNORED options of the program): '-RECORD', '-Demofile=c.dmo', '-PLAY'" \
    "" fresh "$J" -- -RECORD -Demofile=c.dmo -PLAY
row "unknown names and bare words are ignored and named, in one line" 0 \
    "$IGNORED options of the program): '--update=5', 'play', '-h'" "" fresh "$J launch/r.dmo" \
    -- --update=5 play -record -h -demofile=r.dmo
row "-record then -demofile" 0 "" "" fresh "$J launch/a.dmo" -- -record -demofile=a.dmo
row "-demofile then -record" 0 "" "" fresh "$J launch/b.dmo" -- -demofile=b.dmo -record
row "a file name keeps its '='" 0 "" "" fresh "$J launch/a=b.dmo" -- -record -demofile=a=b.dmo
row "a later -play overrides an earlier -record" 1 "Demo file not found: $LAUNCH/n.dmo" "" fresh "$J" \
    -- -record -demofile=n.dmo -play
row "a later -record overrides an earlier -play" 0 "" "" fresh "$J launch/n.dmo" -- -play -record -demofile=n.dmo
row "an empty -demofile names no file, and is named" 0 "$IGNORED an option of the program): '-demofile='" "" fresh \
    "data/venmoor.dmo $J" -- -record -demofile=
row "-version shows the product name and ends with 0" 0 "Product: Tesselon" "$IGNORED" fresh "$J" -- -version
row "a bad value of the game's own options is still status 2" 2 "'--updates=0'" "" fresh "$J" -- -BOGUS --updates=0
exit $FAILED
