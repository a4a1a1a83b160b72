#!/usr/bin/env bash
# The README's commands, each as written. Every line of its code blocks (the lines indented by four
# blanks) is run as it stands wherever a scratch tree and a time limit allow: in a scratch tree laid
# out as the source tree with its build folders, a fresh home and no display (TESSELON_BACKEND=
# headless in the environment), the program run until it ends by itself or, where it would play on
# until closed, ended by SIGTERM after a few seconds. What a line says it does is checked: a demo
# recorded is written where the README says, one replayed plays to its end, an edited file signed
# again is taken, an install lands below the stage, a removal takes the files it names and no
# other. A line that cannot run here (it installs packages or builds every target) says what was
# checked instead. A line no rule here knows fails, so that a new command gets its check. Then the
# paths of the build named in the text, and the options and variables of the README against the
# program's --help, the manual page and the code.
#
#   readme-commands.sh SOURCE BUILD GAMEDATA SIGNING_KEY
#
# BUILD is this build's folder; every preset's folder (build/, build-test/, ...) has its layout, and
# in the scratch tree stands for it.
set -uo pipefail
src=$1 build=$2 data=$3 key=$4
readme=$src/README.md presets=$src/CMakePresets.json man=$src/data/man/tesselon.6
program=$build/game/tesselon
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ran() { echo "ran: $*"; }
parsed() { echo "parsed: $*"; }
for f in "$readme" "$presets" "$man" "$program" "$key" "$data/images"; do
  [[ -e "$f" ]] || { echo "FAIL: $f is missing"; exit 1; }
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

# "FOLDER PRESET TARGETS": each preset's build folder and what its build preset builds ("all" for
# everything).
mapfile -t folders < <(python3 - "$presets" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
builds = {b["configurePreset"]: b.get("targets", []) for b in p.get("buildPresets", [])}
for c in p["configurePresets"]:
    d = c.get("binaryDir", "")
    if d.startswith("${sourceDir}/"):
        t = builds.get(c["name"])
        print(d[len("${sourceDir}/"):], c["name"], "all" if t == [] else " ".join(t) if t else "none")
PY
)
# targets_of FOLDER: what the preset of FOLDER builds; empty when FOLDER is no preset's.
targets_of() {
  local line
  for line in "${folders[@]}"; do
    [[ "${line%% *}" == "$1" ]] && { echo "${line#* * }"; return; }
  done
}
# What the build of a preset that builds only the program and its data holds (its targets'
# dependencies among them: the content tools and the signer), below its folder.
play_made='^(game|gamedata|icons|desktop|tools|tesselon-signing-key\.txt|install_manifest\.txt)(/|$)'

# The scratch tree. build/ holds this build's program (it reads this build's data folder, which a
# program started from a build only reads), a copy of the data for the signer, the signing key and
# the signer. Each folder of a preset that builds the tests is this build. tests/demos/ is a copy
# of the source tree's, which the recording commands write into (TESSELON_SOURCE_DIR).
tree=$work/tree
mkdir -p "$tree/build/game" "$tree/build/tools/signer" "$tree/tests" "$work/home" "$work/runtime"
ln -s "$program" "$tree/build/game/tesselon"
cp -r "$data" "$tree/build/gamedata"
cp "$key" "$tree/build/tesselon-signing-key.txt"
ln -s "$build/tools/signer/tesselon-sign" "$tree/build/tools/signer/tesselon-sign"
for line in "${folders[@]}"; do
  dir=${line%% *}
  [[ "$(targets_of "$dir")" == all && ! -e "$tree/$dir" ]] && ln -s "$build" "$tree/$dir"
done
cp -r "$src/tests/demos" "$tree/tests/demos"
# The player's folders of the fresh home; a music cache this build has made already spares the
# first run making its own.
saves=$work/home/.local/share/tesselon
mkdir -p "$saves" "$work/home/.cache/tesselon/music"
shared_cache=$build/tests/game/music-cache
if [[ -d "$shared_cache" ]]; then
  cp "$shared_cache"/music/cached_*.wav "$work/home/.cache/tesselon/music/" 2>/dev/null || true
fi

# run_here FOLDER SECONDS LINE: LINE run by bash in FOLDER of the scratch tree, in the fresh home
# without a display; after SECONDS it gets SIGTERM, as closing the window would end it (cut_short
# says whether it came). Its output in $work/out, its status returned.
run_here() {
  local started=${EPOCHREALTIME/./} status
  (cd "$tree/$1" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME \
    -u XDG_CACHE_HOME -u TESSELON_DATA_DIR -u TESSELON_RECORD_DEMOS -u TESSELON_DEMO_FRAMES \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TESSELON_BACKEND=headless TESSELON_SOURCE_DIR="$tree" \
    ASAN_OPTIONS=detect_leaks=0 timeout --preserve-status -s TERM -k 60 "$2" bash -c "$3") >"$work/out" 2>&1
  status=$?
  cut_short=0
  ((${EPOCHREALTIME/./} - started >= $2 * 1000000)) && cut_short=1
  return $status
}
said() { head -3 "$work/out" | tr '\n' ' '; }
# A file of the player's folder or the scratch tree is newer than the stamp.
newer() { [[ -f "$1" && "$1" -nt "$work/stamp" ]]; }
stamp() { touch "$work/stamp"; sleep 1; }

# The stage folder the README's install line names in its comment (DESTDIR=...).
stage_named=$(grep -oE '^    cmake --install .*DESTDIR=[^ ]+' "$readme" | sed -E 's/.*DESTDIR=//' | head -1)
stage=$work/stage
installed=0 staged_removal=0

# check_line FOLDER LINE: one command of a code block, FOLDER being where an earlier "cd" of its
# block went. Sets next_folder.
check_line() {
  local folder=$1 line=$2 words first path rest status
  next_folder=$folder
  read -ra words <<<"$line"
  # Leading VAR=VALUE words are the environment the line sets.
  local env_words=()
  while [[ ${#words[@]} -gt 0 && "${words[0]}" =~ ^[A-Z_]+= ]]; do env_words+=("${words[0]}"); words=("${words[@]:1}"); done
  first=${words[0]:-}
  case "$first" in
    cd)
      [[ -d "$tree/$folder/${words[1]}" || -d "$build/${words[1]#*/}" ]] || { fail "'$line': no such folder"; return; }
      next_folder=$folder/${words[1]}
      parsed "$line (the folder is there)"
      ;;
    ./tesselon.sh)
      bash -n "$src/tesselon.sh" || { fail "'$line': tesselon.sh does not parse"; return; }
      case "${words[1]:-}" in
        "" | play | test | bench)
          grep -qE "^ +${words[1]:-play}\)" "$src/tesselon.sh" ||
            { fail "'$line': tesselon.sh has no case for '${words[1]:-play}'"; return; }
          parsed "$line (tesselon.sh parses and takes '${words[1]:-play}'; not run here, as it installs packages and builds every target: the tesselon_sh test runs it on stand-ins)"
          ;;
        -*)
          # Options alone go to the program, which the play build runs.
          run_here "$folder" 20 "build/game/tesselon ${line#./tesselon.sh }"
          status=$?
          [[ $status == 0 ]] && ran "build/game/tesselon ${line#./tesselon.sh } (as tesselon.sh passes them on): status 0" ||
            fail "'$line': the program ended with status $status: $(said)"
          ;;
        *) fail "'$line': tesselon.sh takes no '${words[1]}'" ;;
      esac
      ;;
    ctest)
      [[ "${words[1]}" == --test-dir ]] || { fail "'$line': no --test-dir"; return; }
      [[ "$(targets_of "${words[2]}")" == all ]] ||
        { fail "'$line': ${words[2]} is not the folder of a preset that builds the tests"; return; }
      local count
      count=$(cd "$build" && ctest -N "${words[@]:3}" 2>&1 | sed -n 's/^Total Tests: //p')
      [[ "${count:-0}" -gt 0 ]] && parsed "$line (not run: the whole suite; it lists $count tests)" ||
        fail "'$line': lists no test"
      ;;
    cmake)
      case "$line" in
        "cmake --install "*)
          [[ -n "$(targets_of "${words[2]}")" ]] || { fail "'$line': ${words[2]} is no preset's folder"; return; }
          [[ -n "$stage_named" ]] || { fail "'$line': its comment names no stage (DESTDIR=...)"; return; }
          # Staged, as its comment says, below the scratch stage; this build stands for ${words[2]}.
          local prefix=""
          for ((i = 3; i < ${#words[@]}; i++)); do [[ "${words[i]}" == --prefix ]] && prefix=${words[i + 1]:-}; done
          [[ "$prefix" == /* ]] || { fail "'$line': no absolute --prefix"; return; }
          run_here . 300 "DESTDIR='$stage' cmake --install '$build' ${words[*]:3}"
          status=$?
          [[ $status == 0 ]] || { fail "'$line' staged: status $status: $(said)"; return; }
          [[ -x "$stage$prefix/bin/tesselon" ]] || { fail "'$line' staged: no $stage$prefix/bin/tesselon"; return; }
          # The manifest names the final paths, not the staged ones: what the removal lines rely on.
          grep -qxF "$prefix/bin/tesselon" "$build/install_manifest.txt" ||
            { fail "'$line': the manifest does not name $prefix/bin/tesselon: $(head -2 "$build/install_manifest.txt")"; return; }
          cp "$build/install_manifest.txt" "$work/staged_manifest.txt"
          installed=$(wc -l <"$work/staged_manifest.txt")
          ran "DESTDIR=<scratch stage> $line, this build standing for ${words[2]}/ ($installed files below the stage; the manifest names them by their final paths)"
          ;;
        "cmake -S . -B "*)
          [[ "$line" =~ -j([[:space:]]|$) ]] && { fail "'$line': -j without a number starts jobs without end"; return; }
          parsed "$line (not run here: a whole build of every target; its configure as written: the build_plain_defaults test)"
          ;;
        "cmake --build --preset "*)
          [[ -n "$(targets_of "${words[3]}")" ]] && parsed "$line (the preset ${words[3]} exists)" ||
            fail "'$line': no preset ${words[3]}"
          ;;
        *) fail "'$line': no rule for this cmake command" ;;
      esac
      ;;
    *)
      path=$folder/$first
      path=${path#./}
      if [[ "$line" == *install_manifest.txt* && "$line" == *" rm "* ]]; then
        check_removal "$folder" "$line"
        return
      fi
      case "$path" in
        build/tools/signer/tesselon-sign)
          # An edited properties file stops the game; signed again as written, it starts.
          local with_copy="TESSELON_DATA_DIR='$tree/build/gamedata' build/game/tesselon --backend=headless --updates=1"
          sed -i 's|</Properties>|<!-- edited --></Properties>|' "$tree/build/gamedata/properties/partner.xml"
          run_here . 60 "$with_copy"
          status=$?
          [[ $status == 1 ]] && grep -q "Signature check failed" "$work/out" ||
            { fail "an edited properties file: status $status, said $(said)"; return; }
          run_here "$folder" 60 "$line" || { fail "'$line' ended with status $?: $(said)"; return; }
          run_here . 60 "$with_copy" && ran "$line (the edited file, refused before, is taken)" ||
            fail "'$line': the game still refuses it: $(said)"
          ;;
        build/game/tesselon | build/game/./tesselon)
          check_program "$folder" "$line"
          ;;
        build*/*)
          # A program of a build: built by that folder's preset, there in this build, and naming
          # tests it has; run as written when it records demos.
          local dir=${path%%/*}
          rest=${path#*/}
          [[ "$(targets_of "$dir")" == all ]] || { fail "'$line': the preset of $dir/ does not build $rest"; return; }
          [[ -x "$build/$rest" ]] || { fail "'$line': this build has no $rest"; return; }
          local filter=""
          for w in "${words[@]:1}"; do [[ "$w" == --gtest_filter=* ]] && filter=${w#--gtest_filter=}; done
          filter=${filter//\'/}
          local listed
          listed=$("$build/$rest" --gtest_list_tests ${filter:+--gtest_filter="$filter"} 2>/dev/null | grep -c '^  ')
          [[ "$listed" -gt 0 ]] || { fail "'$line': runs no test"; return; }
          if [[ " ${env_words[*]} " == *" TESSELON_RECORD_DEMOS="* ]]; then
            check_recording "$folder" "$line" "$listed"
          else
            parsed "$line (not run: $listed tests of this build)"
          fi
          ;;
        *) fail "'$line': no rule checks this command (add one to $(basename "$0"))" ;;
      esac
      ;;
  esac
}

# The program as the README runs it. A recording plays on until the window is closed: it gets
# SIGTERM after a few seconds and must have written its file (venmoor.dmo, venmoorN.dmo among the
# player's saves; a -demofile= one in the folder it was started in). A replay must play its file
# to the end and end by itself.
check_program() {
  local folder=$1 line=$2 status file=""
  local args=" ${line#* } "
  if [[ "$args" == *" -record "* || "$args" == *" -recnum"* ]]; then
    if [[ "$args" =~ \ -demofile=([^ ]+) ]]; then
      file=$tree/$folder/${BASH_REMATCH[1]}
    elif [[ "$args" == *" -recnum"* ]]; then
      file=$saves/venmoor1.dmo
    else
      file=$saves/venmoor.dmo
    fi
    stamp
    run_here "$folder" 6 "$line"
    status=$?
    ((cut_short)) || { fail "'$line': the program ended by itself (status $status) before it was closed: $(said)"; return; }
    [[ $status == 0 ]] || { fail "'$line': the program ended with status $status on SIGTERM: $(said)"; return; }
    newer "$file" || { fail "'$line': no recording written to ${file#"$work"/}: $(said)"; return; }
    ran "$line (ended by SIGTERM after 6 s: status 0, ${file#"$work"/} written)"
  elif [[ "$args" == *" -play "* || "$args" == *" -playnum"* ]]; then
    run_here "$folder" 120 "$line"
    status=$?
    [[ $status == 0 ]] || { fail "'$line': the replay ended with status $status: $(said)"; return; }
    ((cut_short == 0)) || { fail "'$line': the replay was still playing after 120 s"; return; }
    ran "$line (played to its end and ended by itself: status 0)"
  else
    run_here "$folder" 20 "$line"
    status=$?
    [[ $status == 0 ]] && ran "$line (status 0)" || fail "'$line': the program ended with status $status: $(said)"
  fi
}

# A recording of the tests' demos, run as written: in the scratch copy of tests/demos/, every demo
# the filter names is recorded again (its .expected written anew beside its .dmo) and the run
# passes.
check_recording() {
  local folder=$1 line=$2 listed=$3 status stale=""
  stamp
  run_here "$folder" 500 "$line"
  status=$?
  ((cut_short == 0)) || { fail "'$line': still running after 500 s"; return; }
  [[ $status == 0 ]] || { fail "'$line' ended with status $status: $(tail -5 "$work/out" | tr '\n' ' ')"; return; }
  local names
  names=$(sed -nE 's/^\[ +OK +\] [A-Za-z]+\/[A-Za-z]+\.[A-Za-z]+\/([A-Za-z0-9_]+) .*/\1/p' "$work/out")
  [[ $(wc -w <<<"$names") == "$listed" ]] ||
    { fail "'$line': $listed tests listed, $(wc -w <<<"$names") passed: $(tail -3 "$work/out" | tr '\n' ' ')"; return; }
  for name in $names; do
    local base
    base=$(find "$tree/tests/demos" -name "$name.script" | head -1)
    base=${base%.script}
    [[ -n "$base" && -s "$base.dmo" ]] && newer "$base.expected" || stale+=" $name"
  done
  [[ -z "$stale" ]] || { fail "'$line': not recorded again:$stale"; return; }
  ran "$line (in the scratch copy of tests/demos/, demos recorded again and replayed: $listed)"
}

# The removal of an install. The manifest names final paths; a staged install lies below the stage.
# Files of its own stand at the final paths (with blanks in a name) and below a scratch stage. The
# direct form must take the files at the final paths; the staged form (the one naming the README's
# stage, which the scratch stage stands for) must take the staged copies and leave the others, and
# take the whole staged install of this build the install line made.
check_removal() {
  local folder=$1 line=$2 left
  local live=$work/live
  rm -rf "$live" "$stage$live"
  mkdir -p "$live/share/a folder" "$stage$live/share/a folder"
  for root in "$live" "$stage$live"; do : >"$root/bin-file" && : >"$root/share/a folder/with blank.txt"; done
  printf '%s\n' "$live/bin-file" "$live/share/a folder/with blank.txt" >"$tree/build/install_manifest.txt"
  if [[ -n "$stage_named" && "$line" == *"$stage_named"* ]]; then
    local as_run=${line//"$stage_named"/"$stage"}
    run_here "$folder" 60 "$as_run" || { fail "'$line' ended with status $?: $(said)"; return; }
    left=$(find "$stage$live" -type f)
    [[ -z "$left" ]] || { fail "'$line' left staged files: $left"; return; }
    [[ $(find "$live" -type f | wc -l) == 2 ]] || { fail "'$line' removed files outside the stage"; return; }
    if ((installed > 0)); then
      cp "$work/staged_manifest.txt" "$tree/build/install_manifest.txt"
      run_here "$folder" 60 "$as_run" || { fail "'$line' on the staged install ended with status $?: $(said)"; return; }
      left=$(find "$stage" -path "$stage$live" -prune -o -type f -print | head -3)
      [[ -z "$left" ]] || { fail "'$line' left of the staged install: $left"; return; }
    else
      fail "'$line': no staged install to remove (the README's install line comes first)"
      return
    fi
    staged_removal=1
    ran "$line ($stage_named standing for the scratch stage: the $installed files of the staged install and the staged copies removed, the files at their final paths kept)"
  else
    run_here "$folder" 60 "$line" || { fail "'$line' ended with status $?: $(said)"; return; }
    left=$(find "$live" -type f)
    [[ -z "$left" ]] || { fail "'$line' left: $left"; return; }
    ran "$line (on a manifest of scratch files, a name with blanks among them: all removed)"
  fi
}

# The code blocks: lines indented by four blanks after a blank line or another such line. A comment
# after two blanks and '#' is left out.
lines=0
block_folder=.
prev_blank=1 in_block=0
while IFS= read -r raw; do
  if [[ "$raw" =~ ^"    "[^[:space:]] && ($prev_blank == 1 || $in_block == 1) ]]; then
    ((in_block)) || block_folder=.
    in_block=1
    line=${raw#    }
    line=$(sed -E 's/[[:space:]]{2,}#.*$//; s/[[:space:]]+$//' <<<"$line")
    check_line "$block_folder" "$line"
    block_folder=$next_folder
    lines=$((lines + 1))
  else
    in_block=0
  fi
  [[ -z "${raw//[[:space:]]/}" ]] && prev_blank=1 || prev_blank=0
done <"$readme"
((lines >= 10)) || fail "only $lines commands found in the README's code blocks"
# The manifest of a staged install names the live paths: the removal as a direct install would
# take what is installed there, not what was staged.
[[ -z "$stage_named" || $staged_removal == 1 ]] ||
  fail "the README stages an install (DESTDIR=$stage_named) but gives no removal of a staged one"

# The build's paths named in the text: there in this build, and for build/ made by the play build.
while read -r path; do
  dir=${path%%/*} rest=${path#*/}
  [[ -z "$rest" || "$rest" == install_manifest.txt ]] && continue
  if [[ -z "$(targets_of "$dir")" ]]; then
    fail "the README names $path: $dir/ is no preset's folder"
  elif [[ "$(targets_of "$dir")" != all && ! "$rest" =~ $play_made ]]; then
    fail "the README names $path: the $dir/ build does not make it"
  elif [[ "$rest" == gamedata* && ! -e "$data${rest#gamedata}" ]]; then
    fail "the README names $path: this build's data folder has no ${rest#gamedata}"
  elif [[ "$rest" != gamedata* && ! -e "$build/${rest%/}" ]]; then
    fail "the README names $path: this build has no ${rest%/}"
  fi
done < <(grep -o '`build[-a-z]*/[^` *]*`' "$readme" | tr -d '`' | sort -u)

# Tests run from the text: in a folder whose preset builds them.
while read -r dir; do
  [[ "$(targets_of "$dir")" == all ]] || fail "the README runs ctest in $dir, whose preset does not build the tests"
done < <(grep -oE 'ctest --test-dir [^ `]+' "$readme" | awk '{print $3}' | sort -u)

# The options: each the program's --help lists is in the README and the manual page, and each the
# README names is one --help lists.
help=$("$program" --help) || fail "--help failed"
mapfile -t help_options < <(grep -oE '^ +--?[a-z]+' <<<"$help" | tr -d ' ' | sort -u)
mapfile -t help_options2 < <(grep -oE ' -[a-z]+' <<<"$help" | tr -d ' ' | sort -u)
manual=$(groff -man -Tutf8 -ww "$man" 2>"$work/groff.err" | sed -E 's/.\x08//g; s/\x1b\[[0-9;]*m//g; s/\xe2\x88\x92|\xe2\x80\x90/-/g')
[[ -s "$work/groff.err" ]] && fail "the manual page renders with warnings: $(head -3 "$work/groff.err")"
for option in $(printf '%s\n' "${help_options[@]}" "${help_options2[@]}" | sort -u); do
  grep -qF -- "\`$option" "$readme" || fail "the README does not name $option (--help lists it)"
  grep -qE -- "(^|[^a-z-])$option([^a-z]|$)" <<<"$manual" || fail "the manual page does not name $option"
done
options_text=$(sed -n '/^### Options, environment, signals/,/^| variable/p' "$readme")
for option in $(grep -oE '`--?[a-z-]+' <<<"$options_text" | tr -d '`' | sort -u); do
  grep -qE -- "(^|[^a-z-])$option([^a-z]|$)" <<<"$help" || fail "the README names $option, which --help does not list"
done
# The environment table: each variable in the manual page; the program's own read by the code.
for var in $(sed -n '/^| variable/,/^$/p' "$readme" | grep -oE '^\| `[A-Z_]+' | tr -d '|` '); do
  grep -qF "$var" <<<"$manual" || fail "the manual page does not name $var"
  if [[ "$var" == TESSELON_* ]]; then
    grep -rqF "\"$var\"" "$src/platform" "$src/framework" "$src/game" || fail "the README names $var, which no code reads"
  fi
done
((failed == 0)) && echo "the README's $lines commands, its build paths, options and variables hold"
exit $failed
