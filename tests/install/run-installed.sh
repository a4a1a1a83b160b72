#!/usr/bin/env bash
# The installed game. The build is installed (cmake --install, DESTDIR) into a scratch folder,
# in the layout it was configured with (CMAKE_INSTALL_BINDIR, _DATADIR, _DATAROOTDIR),
# the installed tree is made read-only, and the installed program runs headless from an unrelated
# working folder with a fresh HOME. It must start and end with status 0, and write into the
# player's folder only: not into the install (root could), not into the build's data folder, not
# into the working folder. With a demo recorder and script, a second new player plays back a demo
# recorded from that script for this build (a first start to the main menu and out through its
# quit button): in step to its end, where the game ends by itself. The desktop entry and the
# metainfo must pass desktop-file-validate and appstreamcli.
#
#   run-installed.sh CMAKE BUILD_DIR GAMEDATA_DIR WORK [RECORDER SCRIPT]
set -euo pipefail
cmake=$1 build=$2 gamedata=$3 work=$4 recorder=${5:-} script=${6:-}

if [[ ! -d "$gamedata/images" || ! -d "$gamedata/levels" ]]; then
  echo "skipped: no game data in $gamedata (this build makes none; the build it reads has not made it yet)"
  exit 77
fi
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian packages desktop-file-utils, appstream)"; exit 1; }
done

fail() { echo "FAIL: $*"; exit 1; }

# A previous run left its tree read-only.
[[ -d "$work" ]] && chmod -R u+w "$work" && rm -rf "$work"
mkdir -p "$work"
dest=$work/dest prefix=/opt/tesselon-test
DESTDIR=$dest "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
root=$dest$prefix
# The layout the build was configured with.
layout() { sed -n "s/^CMAKE_INSTALL_$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
bindir=$(layout BINDIR) datadir=$(layout DATADIR) datarootdir=$(layout DATAROOTDIR)
[[ -n "$bindir" && -n "$datarootdir" ]] || fail "no install folders in $build/CMakeCache.txt"
datadir=${datadir:-$datarootdir}
data=$datadir/tesselon
echo "layout: program in $bindir, data in $data, menu entry in $datarootdir/applications"
# Menus, icon themes and software centres look below the data root only.
for f in "$root/$datarootdir"/applications/*.desktop; do [[ -f "$f" ]] || fail "no desktop entry in $datarootdir/applications"; done
id=$(basename "$root/$datarootdir"/applications/*.desktop .desktop)

for f in "$bindir/tesselon" "$bindir/tesselon.map" "$data/levels/levels.txt" "$data/levels/maxedscores.txt" \
         "$data/properties/partner.xml" "$data/properties/partner.xml.sig" \
         "$data/data/licences" "$data/music/licences/fluid-soundfont-gm.txt" \
         "$datarootdir/applications/$id.desktop" "$datarootdir/metainfo/$id.metainfo.xml"; do
  [[ -e "$root/$f" ]] || fail "the install has no $f"
done
if [[ "$datadir" != "$datarootdir" ]]; then
  for f in applications metainfo icons; do
    [[ ! -e "$root/$datadir/$f" ]] || fail "$datadir/$f is installed, where menus do not look"
  done
fi
# Nothing a game run from the build wrote is installed.
for f in registry.txt users crash.txt "music/cached_Tesselon In-Game.wav"; do
  [[ ! -e "$root/$data/$f" ]] || fail "the install carries a player's file: $data/$f"
done
cmp -s "$root/$data/levels/maxedscores.txt" "$(dirname "$0")/../../data/levels/maxedscores.txt" ||
  fail "the installed score file is not the committed one"
# Each icon is a PNG of its size.
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/$datarootdir/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ "$w $h" == "$size $size" ]] || fail "the ${size}x${size} icon is ${w}x${h}"
done
entry=$root/$datarootdir/applications/$id.desktop
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"
grep -qx "Categories=Game;LogicGame;" "$entry" || fail "the desktop entry's categories"
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/$datarootdir/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

chmod -R a-w "$dest"
mkdir -p "$work/elsewhere" "$work/home" "$work/home2" "$work/home3" "$work/runtime" "$work/out"
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
listing "$dest" >"$work/install-before.txt"
touch "$work/stamp"
sleep 1

# run NAME HOME ARGS...: the installed program from the unrelated folder, as a player who never
# ran it (the time limit catches a demo whose end never comes).
run() {
  local name=$1 home=$2 status=0
  shift 2
  (cd "$work/elsewhere" &&
   env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u TESSELON_DATA_DIR -u TESSELON_BACKEND -u DISPLAY -u WAYLAND_DISPLAY \
       -u XDG_CACHE_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
       timeout 400 "$root/$bindir/tesselon" --backend=headless "$@") >"$work/$name.log" 2>&1 || status=$?
  cat "$work/$name.log"
  [[ $status == 0 ]] || fail "the installed program ($name) ended with status $status"
}
run start "$work/home" --updates=300 --frame="$work/out/start.png"
[[ -s "$work/out/start.png" ]] || fail "no last frame"
for f in .local/share/tesselon/users/directory.txt .local/share/tesselon/levels/maxedscores.txt \
         .config/tesselon/registry.txt ".cache/tesselon/music/cached_Tesselon In-Game.wav"; do
  [[ -f "$work/home/$f" ]] || fail "the player's folders have no $f (were the writes sent elsewhere?)"
done
if [[ -n "$recorder" ]]; then
  "$recorder" "$root/$data" "$script" "$work/out/first-start.dmo" || fail "recording the demo"
  # On the real clock: the demo ends with the game's own end, which only its quit button brings.
  run demo "$work/home2" -play -demofile="$work/out/first-start.dmo"
fi

listing "$dest" >"$work/install-after.txt"
diff "$work/install-before.txt" "$work/install-after.txt" || fail "the program changed its install"

# The program reads its own install's data, not another folder's (the build's, which it would
# also find): without the install's level index it cannot start, and says so.
chmod u+w "$root/$data/levels"
mv "$root/$data/levels/levels.txt" "$root/$data/levels/levels.txt.away"
own=0
(cd "$work/elsewhere" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u TESSELON_DATA_DIR \
   -u TESSELON_BACKEND HOME="$work/home3" XDG_RUNTIME_DIR="$work/runtime" \
   timeout 400 "$root/$bindir/tesselon" --backend=headless --updates=5) >"$work/own.log" 2>&1 || own=$?
mv "$root/$data/levels/levels.txt.away" "$root/$data/levels/levels.txt"
chmod u-w "$root/$data/levels"
[[ $own == 1 ]] && grep -q "levels/levels.txt" "$work/own.log" ||
  { cat "$work/own.log"; fail "the installed program did not read the data of its install (status $own)"; }
[[ -z "$(ls -A "$work/elsewhere")" ]] || fail "the program wrote into its working folder: $(ls -A "$work/elsewhere")"
strays=$(cd "$work" && find home home2 home3 runtime -newer stamp ! -type d |
         grep -v -E -e '^home[23]?/\.(local/share|config|cache)/tesselon/' -e '^runtime/' || true)
[[ -z "$strays" ]] || fail "written outside the player's folder: $strays"
newer=$(find "$gamedata" -newer "$work/stamp" | head -5)
[[ -z "$newer" ]] || fail "the build's data folder was written: $newer"
chmod -R u+w "$dest"
rm -rf "$dest"
echo "installed program ran from $root/$bindir and wrote only into the player's folders"
