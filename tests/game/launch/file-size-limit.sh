#!/bin/bash
# Under a file-size limit (ulimit -f) smaller than the in-game music cache, the first start is not
# killed by SIGXFSZ: it says that the cache could not be written and why, and ends with status 1,
# leaving no cache file, whole or in part. Without the limit the next start makes it.
#
#   file-size-limit.sh GAME GAMEDATA
set -u
GAME=$1 DATA=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/d XDG_RUNTIME_DIR=$WORK/home/r
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
cp -r "$DATA" "$WORK/data"
rm -f "$WORK/data/music/"cached_*.wav
FAILED=0 BAD=""

# 1024 blocks of 1024 bytes: the saves fit, the music cache (many megabytes) does not.
(cd "$WORK" && ulimit -f 1024 && TESSELON_DATA_DIR=$WORK/data timeout 300 "$GAME" --backend=headless --updates=600 \
    >"$WORK/out" 2>&1 </dev/null)
STATUS=$?
[ "$STATUS" = 1 ] || BAD="$BAD exit status $STATUS, wanted 1 (153 is a kill by SIGXFSZ);"
grep -q "The music cache music/cached_Tesselon In-Game.wav could not be written: File too large" "$WORK/out" ||
    BAD="$BAD no message naming the cache and the limit;"
! ls "$WORK/data/music/" | grep -q "cached_" || BAD="$BAD a cache file was left: $(ls "$WORK/data/music/" | grep cached_);"
if [ -n "$BAD" ]; then
    echo "FAIL under a file-size limit:$BAD"
    sed 's/^/    | /' "$WORK/out" | grep -v "PALLETIZED\|32 Bit Only" | tail -8
    FAILED=1
else
    echo "ok   under a file-size limit: status 1 and the message"
fi

(cd "$WORK" && TESSELON_DATA_DIR=$WORK/data timeout 300 "$GAME" --backend=headless --updates=600 >"$WORK/out" 2>&1 </dev/null)
STATUS=$?
if [ "$STATUS" != 0 ] || [ ! -s "$WORK/data/music/cached_Tesselon In-Game.wav" ]; then
    echo "FAIL without the limit: exit status $STATUS, cache $(ls "$WORK/data/music/" | grep cached_)"
    FAILED=1
else
    echo "ok   without the limit the cache is made"
fi
exit $FAILED
