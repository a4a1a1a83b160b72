# Sourced by the end-to-end scripts here: WORK, a scratch folder removed at exit, and a home, a
# player's folder and a single-instance lock of the run's own inside it; FAILED and report.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/d XDG_RUNTIME_DIR=$WORK/home/r
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
FAILED=0

# One case's line: ok, or FAIL with its problems and the head of the run's output (FAILED=1).
report() { # name, problems ("" when none), output file
    if [ -n "$2" ]; then
        echo "FAIL $1:$2"
        sed 's/^/    | /' "$3" | grep -v "PALLETIZED\|32 Bit Only" | head -10
        FAILED=1
    else
        echo "ok   $1"
    fi
}
