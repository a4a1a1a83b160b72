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
# A file the data folder does not hold (the music cache the game makes on its first start) is made
# first by one run of the game, so that there is something to damage.
#
#   damaged-files.sh GAME GAMEDATA PLAYER TABLE...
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
# MESSAGE is an extended regular expression, or "-" for none wanted. GAME OPTIONS default to
# --updates=5.
set -u
GAME=$1 DATA=$2 PLAYER=$3
shift 3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/d XDG_RUNTIME_DIR=$WORK/home/r
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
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

# A file the game makes itself, made once by a run of the game and then copied into each run.
made_first() { # run folder, file
    [ -e "$1/$2" ] && return
    local MADE=$WORK/made/$2
    if [ ! -f "$MADE" ]; then
        rm -rf "$WORK/first" && cp -r "$DATA" "$WORK/first"
        (cd "$WORK" && TESSELON_DATA_DIR=$WORK/first timeout 300 "$GAME" --backend=headless --updates=1 > /dev/null 2>&1 < /dev/null)
        mkdir -p "$(dirname "$MADE")" && cp "$WORK/first/$2" "$MADE" 2>/dev/null
        rm -rf "$WORK/first"
    fi
    [ -f "$MADE" ] && cp "$MADE" "$1/$2"
}

run_row() { # file, damage, status, message, after, options
    local FILE=$1 KIND=$2 WANT=$3 TEXT=$4 AFTER=$5 OPTS=$6
    local NAME="$FILE $KIND" RUN=$WORK/run BAD=""
    ROWS=$((ROWS + 1))
    rm -rf "$RUN" && cp -r "$DATA" "$RUN" && cp -r "$PLAYER/." "$RUN/"
    mkdir -p "$(dirname "$RUN/$FILE")"
    case $KIND in missing | fifo | folder | huge) ;; *) made_first "$RUN" "$FILE" ;; esac
    records "$RUN" "$FILE" > "$WORK/records.before"
    damage "$RUN/$FILE" "$KIND" || { echo "FAIL $NAME: could not damage the file"; FAILED=1; return; }
    local DAMAGED="" SPARSE=""
    if [ -f "$RUN/$FILE" ]; then
        if [ "$KIND" = huge ]; then SPARSE=1; else DAMAGED=$(sha1sum < "$RUN/$FILE"); fi
    fi
    # shellcheck disable=SC2086  # the options are words
    (cd "$WORK" && TESSELON_DATA_DIR=$RUN timeout 120 "$GAME" --backend=headless $OPTS > "$WORK/out" 2>&1 < /dev/null)
    local STATUS=$?
    [ "$STATUS" = "$WANT" ] || BAD="$BAD exit status $STATUS, wanted $WANT;"
    if [ "$TEXT" != - ] && ! grep -Eq -- "$TEXT" "$WORK/out"; then BAD="$BAD no message matching '$TEXT';"; fi
    records "$RUN" "$FILE" > "$WORK/records.after"
    cmp -s "$WORK/records.before" "$WORK/records.after" ||
        BAD="$BAD another record changed: $(diff "$WORK/records.before" "$WORK/records.after" | grep '^>' | cut -c45- | tr '\n' ' ');"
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
    if [ -n "$BAD" ]; then
        echo "FAIL $NAME:$BAD"
        sed 's/^/    | /' "$WORK/out" | grep -v "PALLETIZED\|32 Bit Only" | head -10
        FAILED=1
    else
        echo "ok   $NAME: exit $STATUS"
    fi
}

for TABLE in "$@"; do
    while IFS= read -r LINE || [ -n "$LINE" ]; do
        case $(trim "$LINE") in '' | '#'*) continue ;; esac
        IFS='|' read -r F1 F2 F3 F4 F5 F6 <<< "${LINE// | /|}"
        run_row "$(trim "$F1")" "$(trim "$F2")" "$(trim "$F3")" "$(trim "$F4")" "$(trim "$F5")" \
            "$(trim "${F6:---updates=5}")"
    done < "$TABLE"
done
echo "$ROWS rows"
[ "$ROWS" -gt 0 ] || FAILED=1
exit $FAILED
