#!/usr/bin/env bash
# The game's exit statuses and answers, one row a run: the arguments and environment, the status
# it must end with and a text its output must hold. A bad option ends with 2 before anything
# starts; a run that could not start ends with 1.
#
#   exit-statuses.sh PROGRAM [GAMEDATA]
set -uo pipefail
program=$1
data=${2:-}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" "$work/folder" "$work/shut"
chmod 0555 "$work/shut"

failed=0
# row STATUS TEXT [VAR=VALUE...] -- ARGS...
row() {
  local want=$1 text=$2
  shift 2
  local vars=()
  while [[ $1 != -- ]]; do vars+=("$1"); shift; done
  shift
  local status=0
  out=""
  out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u TESSELON_BACKEND HOME="$work/home" \
        XDG_RUNTIME_DIR="$work/runtime" "${vars[@]}" "$program" "$@" 2>&1) || status=$?
  # A bad option is said in one line.
  if [[ $want == 2 && $(wc -l <<<"$out") != 1 ]]; then
    echo "FAIL: ${vars[*]} $* said more than one line:"
    echo "$out" | head -5
    failed=1
  elif [[ -n $(sed -E 's/^[A-Za-z ]+: //' <<<"$out" | sort | uniq -d) ]]; then
    echo "FAIL: ${vars[*]} $* said a line twice (under any caption):"
    echo "$out" | head -5
    failed=1
  elif [[ $status != "$want" || $out != *"$text"* ]]; then
    echo "FAIL: ${vars[*]} $* ended with $status (want $want), said:"
    echo "$out" | head -5
    echo "  (want it to say: $text)"
    failed=1
  else
    echo "ok: ${vars[*]} $* -> $status"
  fi
}

row 0 "--backend=NAME" -- --help
row 0 "Exit status: 0" -- --help --backend=nonesuch
row 0 "Tesselon " -- --version
row 2 "'--help=yes': takes no value" -- --help=yes
row 2 "'--updates=0'" -- --backend=headless --updates=0
row 2 "'--backend=nonesuch': unknown window back end" -- --backend=nonesuch --updates=1
row 2 "'TESSELON_BACKEND=nonesuch': unknown window back end" TESSELON_BACKEND=nonesuch -- --updates=1
row 2 "there is no folder" -- --backend=headless --updates=1 --frame=missing/last.png
row 2 "is a folder, not a file" -- --backend=headless --updates=1 --frame=folder
# Names the program does not know (in other capitals too) are ignored and named in one line, and
# the run goes on (here to its --version answer); the framework's own names are read whatever
# their value, and a bad value of the launcher's options is still status 2.
row 0 "tesselon: ignored (not options of the program): '--bogus', '-bogus', '-h', '-v', 'play', '-Play', '-demofile='" \
  -- --bogus -bogus -h --version -v play -Play -demofile=
row 0 "Tesselon " -- --version -recnum=abc -playnum=2x -record=yes -demofile=a.dmo
[[ $out != *ignored* ]] || { echo "FAIL: the framework's own options were said to be ignored: $out"; failed=1; }
row 2 "'--updates=abc'" -- -bogus --updates=abc
if [[ $EUID != 0 ]]; then
  row 2 "cannot be written" -- --backend=headless --updates=1 --frame=shut/last.png
fi
# A data folder named wrongly is named, and nothing is written beside the program.
# The file goes first: touched after the stamp, it could be newer than it by a clock tick.
touch "$work/file"
touch "$work/stamp"
sleep 1
row 1 "TESSELON_DATA_DIR names '$work/missing', which is not there" TESSELON_DATA_DIR="$work/missing" -- \
  --backend=headless --updates=1
row 1 "TESSELON_DATA_DIR names '$work/file', which is not a folder" TESSELON_DATA_DIR="$work/file" -- \
  --backend=headless --updates=1
beside=$(find "$(dirname "$program")" "$work" -newer "$work/stamp" ! -type d | head -3)
[[ -z $beside ]] || { echo "FAIL: written with a wrong TESSELON_DATA_DIR: $beside"; failed=1; }

# A demo file's name is the whole value: '=' and quotes stay in it (in the scratch folder).
row 1 "Demo file not found: $work/a=b\"c\".dmo" ASAN_OPTIONS=detect_leaks=0 -- --backend=headless --updates=1 --here \
  -play '-demofile=a=b"c".dmo'
# A start that fails is said once, its path written with '/', then the folder the game looked in.
mkdir -p "$work/empty"
row 1 "couldn't open level data file levels/levels.txt"$'\n'"tesselon: the data folder is $work/empty" \
  TESSELON_DATA_DIR="$work/empty" ASAN_OPTIONS=detect_leaks=0 -- --backend=headless --updates=1
# A window without a display: said, and a failed run (in the scratch folder: it gets as far as
# the settings).
row 1 "display" ASAN_OPTIONS=detect_leaks=0 -- --backend=sdl2 --updates=1 --here

# A headless copy that fails on purpose (-crash, once its properties are read) hands its report to
# a reporter on the same back end, which says it on stderr instead of asking for a display. Its
# status is the signal's, which a sanitizer may change: only the words are checked.
if [[ -n $data ]]; then
  # The build's data folder (GAMEDATA) is found by the program itself and only read.
  out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u TESSELON_BACKEND -u TESSELON_DATA_DIR HOME="$work/home" \
        XDG_DATA_HOME="$work/home/d" XDG_RUNTIME_DIR="$work/runtime" \
        ASAN_OPTIONS=detect_leaks=0:handle_segv=0 "$program" --backend=headless --updates=50 -crash 2>&1)
  if [[ $out == *"crash report: $work/home/d/tesselon/crash.txt"* && $out != *display* ]]; then
    echo "ok: --backend=headless -crash -> reported on stderr"
  else
    echo "FAIL: --backend=headless -crash said:"
    echo "$out" | head -5
    failed=1
  fi
fi
exit $failed
