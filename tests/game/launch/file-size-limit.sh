#!/bin/bash
# When the in-game music cache cannot be written, under a file-size limit (ulimit -f) smaller than
# the cache or on a full disk (a small tmpfs in a mount namespace of the test's own, where the
# system allows one), the start is not killed by SIGXFSZ: it says once that the cache could not be
# written and why, leaves no cache file, whole or in part, and plays on without its in-game music
# to the end of its run, status 0. Without the limit the next start makes the cache.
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
FAILED=0

# One run that cannot write the cache: its status, its message, no file left. WHY is the system's
# reason, HOW the command that runs the game.
cannot_write() { # name, reason, command...
    local NAME=$1 WHY=$2 BAD=""
    shift 2
    (cd "$WORK" && TESSELON_DATA_DIR=$WORK/data timeout 300 "$@" >"$WORK/out" 2>&1 </dev/null)
    local STATUS=$?
    [ "$STATUS" = 0 ] || BAD="$BAD exit status $STATUS, wanted 0 (153 is a kill by SIGXFSZ);"
    local MESSAGE="the music cache music/cached_Tesselon In-Game.wav could not be written: $WHY; the game plays"
    local COUNT
    COUNT=$(grep -c "$MESSAGE" "$WORK/out")
    [ "$COUNT" = 1 ] || BAD="$BAD the message naming the cache and '$WHY' said $COUNT times, wanted once;"
    grep -q "FATAL" "$WORK/out" && BAD="$BAD a fatal error was said;"
    # (A run in a namespace of its own lists its music folder into "left" before the folder goes.)
    local LEFT
    LEFT=$( (ls -a "$WORK/data/music/"; cat "$WORK/left" 2>/dev/null) | grep cached_)
    [ -z "$LEFT" ] || BAD="$BAD a cache file was left: $LEFT;"
    if [ -n "$BAD" ]; then
        echo "FAIL $NAME:$BAD"
        sed 's/^/    | /' "$WORK/out" | grep -v "PALLETIZED\|32 Bit Only" | tail -8
        FAILED=1
    else
        echo "ok   $NAME: the message once, no file, and the run plays to its end"
    fi
}

# 1024 blocks of 1024 bytes: the saves fit, the music cache (many megabytes) does not.
cannot_write "under a file-size limit" "File too large" \
    bash -c 'ulimit -f 1024 && exec "$@"' limit "$GAME" --backend=headless --updates=600

# A disk with 4 MiB free beside the tracks: the music folder is a tmpfs just large enough for them.
if unshare -rm true 2>/dev/null; then
    SIZE=$(($(du -sk "$WORK/data/music" | cut -f1) + 4096))
    mv "$WORK/data/music" "$WORK/music" && mkdir "$WORK/data/music"
    cannot_write "on a full disk" "No space left on device" \
        unshare -rm bash -c 'mount -t tmpfs -o size="$1"k tmpfs "$2/data/music" && cp -r "$2/music/." "$2/data/music/" &&
                             W=$2 && shift 2 && { "$@"; S=$?; ls -a "$W/data/music" >"$W/left"; exit $S; }' \
            full "$SIZE" "$WORK" "$GAME" --backend=headless --updates=600
    rmdir "$WORK/data/music" && mv "$WORK/music" "$WORK/data/music" && rm -f "$WORK/left"
else
    echo "skip on a full disk: no mount namespace here (unshare -rm)"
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
