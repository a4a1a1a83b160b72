#!/bin/bash
# One SIGTERM ends the headless game with status 0 (a normal end, as the README says) whenever it
# comes once the program runs its own code: during its start (before the application exists: the
# program takes the signal from the first line of main), during the run, and as the run ends by
# itself (after --updates, while it is torn down). TRIALS runs (50 unless given): half are sent
# the signal within 300 ms of the handler showing in /proc (SigCgt), half spread over the whole
# run and a little past its end. Before that the program's code has not run (the loader, the
# sanitizer's start): the signal then means what it means to any program, and the trial is left
# unjudged. The closing line counts the unjudged trials; more than half unjudged fails the test.
#
#   one-signal.sh GAME GAMEDATA [TRIALS]
set -u
GAME=$1 DATA=$2 TRIALS=${3:-50}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/d XDG_RUNTIME_DIR=$WORK/home/r
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
cp -r "$DATA" "$WORK/data"
UPDATES=20

# True once the process catches SIGTERM (bit 15 of SigCgt).
catches_term() {
    local MASK
    MASK=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$MASK" ] && (((16#$MASK >> 14) & 1))
}

# How long one run takes, to spread the signals over it (and a little past its end). The first
# run makes the music cache, as a first start does; the second is timed.
for RUN in first timed; do
    START=$(date +%s%N)
    (cd "$WORK" && TESSELON_DATA_DIR=$WORK/data timeout 300 "$GAME" --backend=headless --updates=$UPDATES \
        >"$WORK/out" 2>&1 </dev/null)
    STATUS=$?
    SPAN_MS=$((($(date +%s%N) - START) / 1000000))
    if [ "$STATUS" != 0 ]; then
        echo "FAIL the $RUN run without a signal ended with $STATUS"
        sed 's/^/    | /' "$WORK/out" | head -10
        exit 1
    fi
done
echo "a run of $UPDATES updates takes ${SPAN_MS} ms"

FAILED=0 EARLY=0
for TRIAL in $(seq "$TRIALS"); do
    # The first half within 300 ms of the handler, from at once on; the rest spread to 110 %.
    if [ $((TRIAL * 2)) -le "$TRIALS" ]; then
        DELAY_MS=$(((TRIAL - 1) * 600 / TRIALS))
    else
        DELAY_MS=$(((TRIAL * 2 - TRIALS) * SPAN_MS * 110 / 100 / TRIALS))
    fi
    (cd "$WORK" && exec env TESSELON_DATA_DIR="$WORK/data" "$GAME" --backend=headless --updates=$UPDATES \
        >"$WORK/out" 2>&1 </dev/null) &
    PID=$!
    # A loaded machine can take long to start the program: up to 60 s.
    for _ in $(seq 12000); do
        catches_term "$PID" && break
        [ -d "/proc/$PID" ] || break
        sleep 0.005
    done
    SEEN=1
    catches_term "$PID" || { SEEN=0; EARLY=$((EARLY + 1)); }
    sleep "$(printf '0.%03d' $((DELAY_MS % 1000)))"
    sleep $((DELAY_MS / 1000))
    kill -TERM "$PID" 2>/dev/null
    wait "$PID"
    STATUS=$?
    # A program never seen catching the signal had not run its own code yet (or had already
    # ended): its status is not the game's to choose.
    if [ "$SEEN" = 1 ] && [ "$STATUS" != 0 ]; then
        echo "FAIL trial $TRIAL (signal after ${DELAY_MS} ms): exit status $STATUS, wanted 0"
        sed 's/^/    | /' "$WORK/out" | grep -v "PALLETIZED\|32 Bit Only" | tail -5
        FAILED=1
    fi
done
# A trial left unjudged proves nothing: when most are, the run has not shown what it names (a
# machine too slow to see the handler, or a handler installed too late to be seen).
JUDGED=$((TRIALS - EARLY))
if [ $((EARLY * 2)) -gt "$TRIALS" ]; then
    echo "FAIL $EARLY of $TRIALS trials unjudged (the program was never seen catching SIGTERM): only $JUDGED judged"
    FAILED=1
fi
[ "$FAILED" = 0 ] &&
    echo "ok   $JUDGED of $TRIALS trials judged, each ended by one SIGTERM with status 0; $EARLY unjudged (never seen catching SIGTERM)"
exit $FAILED
