# Sourced by the end-to-end scripts here: WORK, a scratch folder removed at exit, and a home, a
# player's folder and a single-instance lock of the run's own inside it.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/d XDG_RUNTIME_DIR=$WORK/home/r
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
