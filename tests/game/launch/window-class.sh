#!/usr/bin/env bash
# The game's window carries its menu entry's id as its class (X11's WM_CLASS), and the entry says
# so (StartupWMClass), so that docks and task bars group the window with the entry. The program
# runs in an SDL2 window on a private X server, on a scratch copy of the game's data, until its
# window is there. DESKTOP is the build's folder of the menu entry (ID.desktop).
#
#   window-class.sh PROGRAM GAMEDATA DESKTOP
set -uo pipefail
program=$1 data=$2 desktop=$3
entries=("$desktop"/*.desktop)
[[ ${#entries[@]} == 1 && -f "${entries[0]}" ]] || { echo "FAIL: not one menu entry in $desktop"; exit 1; }
id=$(basename "${entries[0]}" .desktop)
grep -qx "StartupWMClass=$id" "${entries[0]}" || { echo "FAIL: the menu entry ${entries[0]} has no StartupWMClass=$id"; exit 1; }
for tool in xvfb-run xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (Debian packages xvfb, x11-utils)"; exit 1; }
done
[[ -d "$data/images" ]] || { echo "FAIL: no game data in $data"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
cp -r "$data" "$work/data"

# Inside the X server: start the game, wait for its window, read its class, end the game.
cat >"$work/inside.sh" <<'INSIDE'
program=$1 work=$2
cd "$work" || exit 1
env -u WAYLAND_DISPLAY -u SDL_VIDEO_X11_WMCLASS -u SDL_VIDEO_WAYLAND_WMCLASS -u TESSELON_BACKEND \
    HOME="$work/home" XDG_DATA_HOME="$work/home/d" XDG_RUNTIME_DIR="$work/runtime" \
    TESSELON_DATA_DIR="$work/data" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$program" --backend=sdl2 >"$work/game.log" 2>&1 &
game=$!
for _ in $(seq 1 600); do
  tree=$(xwininfo -root -tree 2>/dev/null | grep -F '("' || true)
  [[ -n "$tree" ]] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
echo "$tree"
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
exit 0
INSIDE
classes=$(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$work/inside.sh" "$program" "$work")
if ! grep -qF "(\"$id\" \"$id\")" <<<"$classes"; then
  echo "FAIL: no window of class $id; the windows' classes were:"
  echo "${classes:-  (no window)}"
  echo "the game said:"
  head -20 "$work/game.log"
  exit 1
fi
echo "the game's window is of class $id"
