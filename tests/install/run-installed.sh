#!/usr/bin/env bash
# The installed game. The build is installed (cmake --install, DESTDIR) into a scratch folder,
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
id=$(basename "$root"/share/applications/*.desktop .desktop)

for f in bin/tesselon bin/tesselon.map share/tesselon/levels/levels.txt share/tesselon/levels/maxedscores.txt \
         share/tesselon/properties/partner.xml share/tesselon/properties/partner.xml.sig \
         share/tesselon/data/licences share/tesselon/music/licences/fluid-soundfont-gm.txt \
         "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"; do
  [[ -e "$root/$f" ]] || fail "the install has no $f"
done
# Nothing a game run from the build wrote is installed.
for f in registry.txt users crash.txt "music/cached_Tesselon In-Game.wav"; do
  [[ ! -e "$root/share/tesselon/$f" ]] || fail "the install carries a player's file: share/tesselon/$f"
done
cmp -s "$root/share/tesselon/levels/maxedscores.txt" "$(dirname "$0")/../../data/levels/maxedscores.txt" ||
  fail "the installed score file is not the committed one"
# Each icon is a PNG of its size.
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ "$w $h" == "$size $size" ]] || fail "the ${size}x${size} icon is ${w}x${h}"
done
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -qx "Categories=Game;LogicGame;" "$root/share/applications/$id.desktop" || fail "the desktop entry's categories"
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

chmod -R a-w "$dest"
mkdir -p "$work/elsewhere" "$work/home" "$work/home2" "$work/runtime" "$work/out"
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
       HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
       timeout 400 "$root/bin/tesselon" --backend=headless "$@") >"$work/$name.log" 2>&1 || status=$?
  cat "$work/$name.log"
  [[ $status == 0 ]] || fail "the installed program ($name) ended with status $status"
}
run start "$work/home" --updates=300 --frame="$work/out/start.png"
[[ -s "$work/out/start.png" ]] || fail "no last frame"
player=$work/home/.local/share/tesselon
for f in registry.txt users/directory.txt levels/maxedscores.txt "music/cached_Tesselon In-Game.wav"; do
  [[ -f "$player/$f" ]] || fail "the player's folder has no $f (were the writes sent elsewhere?)"
done
if [[ -n "$recorder" ]]; then
  "$recorder" "$root/share/tesselon" "$script" "$work/out/first-start.dmo" || fail "recording the demo"
  # On the real clock: the demo ends with the game's own end, which only its quit button brings.
  run demo "$work/home2" -play -demofile="$work/out/first-start.dmo"
fi

listing "$dest" >"$work/install-after.txt"
diff "$work/install-before.txt" "$work/install-after.txt" || fail "the program changed its install"
[[ -z "$(ls -A "$work/elsewhere")" ]] || fail "the program wrote into its working folder: $(ls -A "$work/elsewhere")"
strays=$(cd "$work" && find home home2 runtime -newer stamp ! -type d |
         grep -v -e '^home/.local/share/tesselon/' -e '^home2/.local/share/tesselon/' -e '^runtime/' || true)
[[ -z "$strays" ]] || fail "written outside the player's folder: $strays"
newer=$(find "$gamedata" -newer "$work/stamp" | head -5)
[[ -z "$newer" ]] || fail "the build's data folder was written: $newer"
chmod -R u+w "$dest"
rm -rf "$dest"
echo "installed program ran from $root and wrote only into $player"
