#!/usr/bin/env bash
# A message box never outlives the game. In an SDL2 window on a private X server the game shows
# its box at start ("-version": a box without owner, shown while the game holds its single-instance
# lock) in a child process; the game is then ended while the box is open: SIGTERM, SIGHUP, SIGINT
# to its process group (Ctrl+C), SIGKILL. Each time the game and its box end, nothing of the game's
# process group is left, and the next start runs instead of saying that the game is already running.
#
#   box-outlives-no-game.sh PROGRAM GAMEDATA
set -uo pipefail
program=$1 data=$2
for tool in xvfb-run xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (Debian packages xvfb, x11-utils)"; exit 1; }
done
[[ -d "$data/images" ]] || { echo "FAIL: no game data in $data"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/d" "$work/runtime"
cp -r "$data" "$work/data"
rm -f "$work/data/music/"cached_*.wav

# The box needs a font: SDL asks for a medium, upright, normal-width one of 12 points, which a bare
# X server lacks (it has only its semicondensed "fixed"). A font of our own with one blank glyph is
# enough for the box to come up; the C locale keeps it to one character set.
mkdir -p "$work/fonts"
{
  printf 'STARTFONT 2.1\nFONT -tesselon-box-medium-r-normal--13-120-75-75-c-80-iso8859-1\nSIZE 12 75 75\n'
  printf 'FONTBOUNDINGBOX 8 13 0 -2\nSTARTPROPERTIES 3\nFONT_ASCENT 11\nFONT_DESCENT 2\nDEFAULT_CHAR 32\n'
  printf 'ENDPROPERTIES\nCHARS 1\nSTARTCHAR space\nENCODING 32\nSWIDTH 480 0\nDWIDTH 8 0\nBBX 8 13 0 -2\nBITMAP\n'
  printf '00\n%.0s' $(seq 1 13)
  printf 'ENDCHAR\nENDFONT\n'
} >"$work/fonts/box.bdf"
printf '1\nbox.bdf -tesselon-box-medium-r-normal--13-120-75-75-c-80-iso8859-1\n' >"$work/fonts/fonts.dir"

cat >"$work/inside.sh" <<'INSIDE'
program=$1 work=$2
cd "$work" || exit 1
export HOME="$work/home" XDG_DATA_HOME="$work/home/d" XDG_RUNTIME_DIR="$work/runtime" TESSELON_DATA_DIR="$work/data" \
       SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LC_ALL=C
unset WAYLAND_DISPLAY TESSELON_BACKEND
gone() { # pid: no such process, or one that ended
  local state
  state=$(sed -E 's/.*\) (.).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 0
  [[ -z $state || $state == Z || $state == X ]]
}
failed=0
for way in TERM HUP INT-group KILL; do
  signal=${way%-group}
  # In a process group of its own, as a game started from a terminal is.
  setsid "$program" --backend=sdl2 -version >"$work/game.log" 2>&1 &
  game=$!
  sleep 0.2
  if [[ $(ps -o pgid= "$game" | tr -d ' ') != "$game" ]]; then
    echo "FAIL $way: the game did not start in a process group of its own"
    failed=1
    kill -KILL "$game" 2>/dev/null
    wait "$game" 2>/dev/null
    continue
  fi
  box=""
  for _ in $(seq 1 300); do
    box=$(cat /proc/"$game"/task/*/children 2>/dev/null | tr -s ' ' '\n' | grep -m1 . || true)
    [[ -n $box ]] && xwininfo -root -tree 2>/dev/null | grep -q '"Version Info"' && break
    gone "$game" && break
    sleep 0.1
  done
  bad=""
  if [[ -z $box ]] || ! xwininfo -root -tree 2>/dev/null | grep -q '"Version Info"'; then
    echo "FAIL $way: no box in a child process came up; the game said:"
    head -5 "$work/game.log"
    failed=1
    kill -KILL "$game" 2>/dev/null
    wait "$game" 2>/dev/null
    continue
  fi
  if [[ $way == *-group ]]; then kill -"$signal" -- -"$game"; else kill -"$signal" "$game"; fi
  for _ in $(seq 1 100); do gone "$game" && gone "$box" && break; sleep 0.1; done
  gone "$game" || bad="$bad the game is still there;"
  gone "$box" || bad="$bad the box is still there;"
  wait "$game" 2>/dev/null
  # (An ended process that nobody reaps, as under an init that never waits, is gone too.)
  left=""
  for pid in $(pgrep -g "$game"); do gone "$pid" || left="$left${left:+,}$pid"; done
  [[ -z $left ]] || bad="$bad processes of its group are left: $(ps -o pid=,ppid=,stat=,args= -p "$left" | tr -s ' \n' ' ');"
  # The next start: a headless one (its box is only said on stderr), on the same lock.
  next=$("$program" --backend=headless -version 2>&1)
  status=$?
  [[ $status == 0 && $next == *"Product: Tesselon"* && $next != *"already running"* ]] ||
    bad="$bad the next start ended with $status saying: $(head -3 <<<"$next" | tr '\n' ' ');"
  if [[ -n $bad ]]; then
    echo "FAIL $way while the box is open:$bad"
    failed=1
  else
    echo "ok   $way while the box is open: game and box gone, the next start runs"
  fi
  kill -KILL "$box" 2>/dev/null
  for pid in ${left//,/ }; do kill -KILL "$pid" 2>/dev/null; done
done
exit $failed
INSIDE
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -fp $work/fonts,built-ins" bash "$work/inside.sh" "$program" "$work"
