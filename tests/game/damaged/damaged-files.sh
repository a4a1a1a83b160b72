#!/bin/bash
# The headless game end to end on damaged files: one row per file and kind of damage, read from the
# tables given. Each row starts from the build's game data with the player of PLAYER laid over it
# (PLAYER mirrors the data folder: users/1, users/directory.txt, ...), damages one file, runs the
# game and checks what a player would see and keep:
#   - the exit status, and a message matching the row's text (stdout and stderr together);
#   - every record the player had (users/*, levels/maxedscores.txt) other than the damaged file is
#     byte for byte what it was;
#   - the damaged file itself is, per the row:
#       left  - still there, byte for byte as damaged (or still the FIFO or folder it was);
#       kept  - its damaged bytes kept aside as FILE.damaged (or FILE.damaged.N after earlier ones);
#       any   - not checked (a file the game may write again, as the settings);
#       remade - made again by the game: a plain file other than the damaged one.
# A file the data folder does not hold is made first by one run of the game, so that there is
# something to damage; the music cache the game makes on its first start is the one every row
# finds made (music-cache.sh).
#
#   damaged-files.sh GAME GAMEDATA PLAYER TABLE...
#
# Rows run side by side, as many at once as there are processors (TESSELON_TEST_JOBS=N: N).
#
# A table line (blank lines and lines starting with # are skipped), fields split by " | ":
#   FILE | DAMAGE | STATUS | MESSAGE | AFTER [| GAME OPTIONS]
# FILE is relative to the data folder; DAMAGE is one of
#   empty     the file made empty
#   truncated the file cut to half its size
#   garbage   the file's size of bytes that are no format
#   huge      a sparse file of 4 GiB (no disk used)
#   fifo      a named pipe in its place
#   folder    a folder in its place
#   missing   no file there
#   edit:SED  the file edited by a sed script
# MESSAGE is an extended regular expression, or "-" where the game must say nothing at all. GAME
# OPTIONS default to --updates=5.
set -u
GAME=$1 DATA=$2 PLAYER=$3
shift 3
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
# shellcheck source=music-cache.sh
source "$(dirname "$0")/music-cache.sh"
# Each row runs in a folder of its own (its own player's folder and single-instance lock); the
# reports are printed in the tables' order.
JOBS=${TESSELON_TEST_JOBS:-$(nproc)}
FAILED=0 ROWS=0

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; s=${s%"${s##*[![:space:]]}"}; printf '%s' "$s"; }

# The player's records as "sum path" lines, the damaged file left out.
records() { # run folder, damaged file
    (cd "$1" && find users levels/maxedscores.txt -type f ! -name '*.damaged*' 2>/dev/null | sort |
        grep -vxF -- "$2" | xargs -r sha1sum)
}

damage() { # path, kind
    local F=$1 KIND=$2 SIZE
    SIZE=$(stat -c %s "$F" 2>/dev/null || echo 0)
    case $KIND in
    empty) : > "$F" ;;
    truncated) truncate -s $((SIZE / 2)) "$F" ;;
    garbage) head -c $((SIZE > 64 ? SIZE : 64)) /dev/zero | tr '\0' '\351' > "$F.tmp" &&
        printf '\x01\xff#garbage#\xfe' | dd of="$F.tmp" conv=notrunc status=none && mv "$F.tmp" "$F" ;;
    huge) rm -f "$F" && truncate -s 4G "$F" ;;
    fifo) rm -rf "$F" && mkfifo "$F" ;;
    folder) rm -rf "$F" && mkdir "$F" ;;
    missing) rm -rf "$F" ;;
    edit:*) sed -i -e "${KIND#edit:}" "$F" ;;
    *) echo "unknown damage '$KIND'" >&2; return 1 ;;
    esac
}

# A file the game makes itself, made once by a run of the game (before the rows start) and then
# copied into each run that damages it.
make_first() { # file
    [ -e "$DATA/$1" ] || [ -e "$PLAYER/$1" ] || [ -f "$WORK/made/$1" ] && return
    [ "$1" = "$MUSIC_CACHE" ] && mkdir -p "$WORK/made/music" && cp "$SHARED_CACHE" "$WORK/made/$1" && return
    local FIRST=$WORK/first
    rm -rf "$FIRST" && mkdir -p "$FIRST/home/d" "$FIRST/home/r" && cp -r "$DATA" "$FIRST/data"
    (cd "$FIRST" && HOME=$FIRST/home XDG_DATA_HOME=$FIRST/home/d XDG_RUNTIME_DIR=$FIRST/home/r \
        TESSELON_DATA_DIR=$FIRST/data timeout 300 "$GAME" --backend=headless --updates=1 > /dev/null 2>&1 < /dev/null)
    mkdir -p "$(dirname "$WORK/made/$1")" && cp "$FIRST/data/$1" "$WORK/made/$1" 2>/dev/null
    rm -rf "$FIRST"
}
needs_file() { case $1 in missing | fifo | folder | huge) return 1 ;; esac; }

run_row() { # row folder, file, damage, status, message, after, options
    local ROW=$1 FILE=$2 KIND=$3 WANT=$4 TEXT=$5 AFTER=$6 OPTS=$7
    local NAME="$FILE $KIND" RUN=$1/run BAD=""
    export HOME=$ROW/home XDG_DATA_HOME=$ROW/home/d XDG_RUNTIME_DIR=$ROW/home/r
    mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    cp -r "$DATA" "$RUN" && cp -r "$PLAYER/." "$RUN/"
    [ "$FILE" = "$MUSIC_CACHE" ] || link_music_cache "$RUN"
    mkdir -p "$(dirname "$RUN/$FILE")"
    if needs_file "$KIND" && [ ! -e "$RUN/$FILE" ] && [ -f "$WORK/made/$FILE" ]; then cp "$WORK/made/$FILE" "$RUN/$FILE"; fi
    records "$RUN" "$FILE" > "$ROW/records.before"
    damage "$RUN/$FILE" "$KIND" || { echo "FAIL $NAME: could not damage the file"; return 1; }
    local DAMAGED="" SPARSE=""
    if [ -f "$RUN/$FILE" ]; then
        if [ "$KIND" = huge ]; then SPARSE=1; else DAMAGED=$(sha1sum < "$RUN/$FILE"); fi
    fi
    # shellcheck disable=SC2086  # the options are words
    (cd "$ROW" && TESSELON_DATA_DIR=$RUN timeout 300 "$GAME" --backend=headless $OPTS > "$ROW/out" 2>&1 < /dev/null)
    local STATUS=$?
    [ "$STATUS" = "$WANT" ] || BAD="$BAD exit status $STATUS, wanted $WANT;"
    if [ "$TEXT" != - ] && ! grep -Eq -- "$TEXT" "$ROW/out"; then BAD="$BAD no message matching '$TEXT';"; fi
    if [ "$TEXT" = - ] && grep -v "PALLETIZED\|32 Bit Only" "$ROW/out" | grep -q .; then BAD="$BAD it said something;"; fi
    records "$RUN" "$FILE" > "$ROW/records.after"
    cmp -s "$ROW/records.before" "$ROW/records.after" ||
        BAD="$BAD another record changed: $(diff "$ROW/records.before" "$ROW/records.after" | grep '^>' | cut -c45- | tr '\n' ' ');"
    case $AFTER in
    left)
        case $KIND in
        fifo) [ -p "$RUN/$FILE" ] || BAD="$BAD the pipe is gone;" ;;
        folder) [ -d "$RUN/$FILE" ] || BAD="$BAD the folder is gone;" ;;
        missing) ;;
        huge) [ "$(stat -c %s "$RUN/$FILE" 2>/dev/null)" = 4294967296 ] || BAD="$BAD the huge file changed;" ;;
        *) [ "$(sha1sum < "$RUN/$FILE" 2>/dev/null)" = "$DAMAGED" ] || BAD="$BAD the damaged file changed;" ;;
        esac ;;
    kept)
        local KEPT="" K
        for K in "$RUN/$FILE".damaged*; do
            [ -f "$K" ] || continue
            if [ -n "$SPARSE" ]; then [ "$(stat -c %s "$K")" = 4294967296 ] && KEPT=1
            elif [ "$(sha1sum < "$K")" = "$DAMAGED" ]; then KEPT=1; fi
        done
        [ -n "$KEPT" ] || BAD="$BAD the damaged bytes were not kept aside as $FILE.damaged;" ;;
    any) ;;
    remade)
        if [ ! -f "$RUN/$FILE" ] || [ -p "$RUN/$FILE" ]; then BAD="$BAD it was not made again;"
        elif [ -n "$SPARSE" ]; then [ "$(stat -c %s "$RUN/$FILE")" != 4294967296 ] || BAD="$BAD it was not made again;"
        elif [ "$(sha1sum < "$RUN/$FILE")" = "$DAMAGED" ]; then BAD="$BAD it was not made again;"; fi ;;
    *) BAD="$BAD unknown AFTER '$AFTER';" ;;
    esac
    rm -rf "$RUN"
    if [ -n "$BAD" ]; then
        echo "FAIL $NAME:$BAD"
        sed 's/^/    | /' "$ROW/out" | grep -v "PALLETIZED\|32 Bit Only" | head -10
        return 1
    fi
    echo "ok   $NAME: exit $STATUS"
}

make_shared_cache || exit 1
for TABLE in "$@"; do
    while IFS= read -r LINE || [ -n "$LINE" ]; do
        case $(trim "$LINE") in '' | '#'*) continue ;; esac
        IFS='|' read -r F1 F2 F3 F4 F5 F6 <<< "${LINE// | /|}"
        ROWS=$((ROWS + 1))
        ROW=$WORK/row$ROWS
        mkdir -p "$ROW"
        printf '%s\n' "$(trim "$F1")" "$(trim "$F2")" "$(trim "$F3")" "$(trim "$F4")" "$(trim "$F5")" \
            "$(trim "${F6:---updates=5}")" > "$ROW/fields"
        if needs_file "$(trim "$F2")"; then make_first "$(trim "$F1")"; fi
    done < "$TABLE"
done
for ((R = 1; R <= ROWS; R++)); do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
    (
        mapfile -t FIELDS < "$WORK/row$R/fields"
        run_row "$WORK/row$R" "${FIELDS[@]}" > "$WORK/row$R/report" 2>&1 || touch "$WORK/row$R/failed"
    ) &
done
wait
for ((R = 1; R <= ROWS; R++)); do
    cat "$WORK/row$R/report"
    [ ! -e "$WORK/row$R/failed" ] || FAILED=1
done
echo "$ROWS rows"
[ "$ROWS" -gt 0 ] || FAILED=1
exit $FAILED
