#!/usr/bin/env bash
# The README's commands, each as written. Every line of its code blocks (the lines indented by four
# blanks) is run where that is cheap and safe, in a scratch tree laid out as the source tree with
# its build folder: the game headless for a few updates on a copy of the game's data, the signer on
# that copy, the removal of an install on files of its own. The others are checked for what they
# name: a build folder whose preset builds it, tests that exist. A line no rule here knows fails,
# so that a new command gets its check. Then the paths of the build named in the text, and the
# options and variables of the README against the program's --help, the manual page and the code.
#
#   readme-commands.sh SOURCE BUILD GAMEDATA SIGNING_KEY
#
# BUILD is this build's folder; every preset's folder (build/, build-test/, ...) has its layout.
set -uo pipefail
src=$1 build=$2 data=$3 key=$4
readme=$src/README.md presets=$src/CMakePresets.json man=$src/data/man/tesselon.6
program=$build/game/tesselon
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }
for f in "$readme" "$presets" "$man" "$program" "$key" "$data/images"; do
  [[ -e "$f" ]] || { echo "FAIL: $f is missing"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

# The scratch tree: build/ holds the program (a stand-in that runs this build's program headless on
# the copy of the data), the data, the signing key and the signer.
tree=$work/tree
mkdir -p "$tree/build/game" "$tree/build/tools/signer" "$work/home/d" "$work/runtime"
cp -r "$data" "$tree/build/gamedata"
cp "$key" "$tree/build/tesselon-signing-key.txt"
ln -s "$build/tools/signer/tesselon-sign" "$tree/build/tools/signer/tesselon-sign"
# A music cache this build has made already spares the first run making its own.
shared_cache=$build/tests/game/music-cache
if [[ -d "$shared_cache" ]]; then
  cp "$shared_cache"/cached_*.wav "$tree/build/gamedata/music/" 2>/dev/null || true
fi
cat >"$tree/build/game/tesselon" <<STUB
#!/usr/bin/env bash
# This build's program, headless for a few updates (unless the command says how many), on the
# scratch copy of the game's data, with a home of its own.
extra=(--backend=headless)
[[ " \$* " == *" --updates="* || " \$* " == *" --help "* || " \$* " == *" --version "* ]] || extra+=(--updates=30)
exec env -u DISPLAY -u WAYLAND_DISPLAY -u TESSELON_BACKEND -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \\
  HOME="$work/home" XDG_DATA_HOME="$work/home/d" XDG_RUNTIME_DIR="$work/runtime" \\
  TESSELON_DATA_DIR="$tree/build/gamedata" ASAN_OPTIONS=detect_leaks=0 "$program" "\${extra[@]}" "\$@"
STUB
chmod +x "$tree/build/game/tesselon"

# run_here FOLDER LINE: LINE run by bash in FOLDER of the scratch tree; its output in $work/out.
run_here() {
  (cd "$tree/$1" && timeout 300 bash -c "$2") >"$work/out" 2>&1
}

# check_line FOLDER LINE: one command of a code block, FOLDER being where an earlier "cd" of its
# block went. Sets next_folder.
check_line() {
  local folder=$1 line=$2 words first path rest status
  next_folder=$folder
  read -ra words <<<"$line"
  # Leading VAR=VALUE words are the environment: left out (they would record or rewrite).
  while [[ ${#words[@]} -gt 0 && "${words[0]}" =~ ^[A-Z_]+= ]]; do words=("${words[@]:1}"); done
  first=${words[0]:-}
  case "$first" in
    cd)
      [[ -d "$tree/$folder/${words[1]}" || -d "$build/${words[1]#*/}" ]] || { fail "'$line': no such folder"; return; }
      next_folder=$folder/${words[1]}
      ok "$line"
      ;;
    ./tesselon.sh)
      bash -n "$src/tesselon.sh" || { fail "'$line': tesselon.sh does not parse"; return; }
      case "${words[1]:-}" in
        "" | play | test | bench) ok "$line (building and testing: the tesselon_sh test)" ;;
        -*)
          # Options alone go to the program, which the play build runs.
          run_here "$folder" "build/game/tesselon ${line#./tesselon.sh }" && ok "$line" ||
            fail "'$line': the program ended with status $?: $(head -3 "$work/out")"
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
      [[ "${count:-0}" -gt 0 ]] && ok "$line ($count tests)" || fail "'$line': lists no test"
      ;;
    cmake)
      case "$line" in
        "cmake --install "*)
          [[ -n "$(targets_of "${words[2]}")" ]] || { fail "'$line': ${words[2]} is no preset's folder"; return; }
          ok "$line (installing: the install_runs_read_only test)"
          ;;
        "cmake -S . -B "*)
          [[ "$line" =~ -j([[:space:]]|$) ]] && { fail "'$line': -j without a number starts jobs without end"; return; }
          ok "$line (its configure: the build_plain_defaults test)"
          ;;
        "cmake --build --preset "*)
          [[ -n "$(targets_of "${words[3]}")" ]] && ok "$line" || fail "'$line': no preset ${words[3]}"
          ;;
        *) fail "'$line': no rule for this cmake command" ;;
      esac
      ;;
    xargs)
      # The removal of an install, on a manifest of files of its own (names with blanks among them).
      mkdir -p "$work/installed/share/a folder"
      : >"$work/installed/bin-file" && : >"$work/installed/share/a folder/with blank.txt"
      printf '%s\n' "$work/installed/bin-file" "$work/installed/share/a folder/with blank.txt" \
        >"$tree/build/install_manifest.txt"
      run_here "$folder" "$line" || { fail "'$line' ended with status $?: $(head -3 "$work/out")"; return; }
      [[ -z "$(find "$work/installed" -type f)" ]] && ok "$line" ||
        fail "'$line' left: $(find "$work/installed" -type f)"
      ;;
    *)
      path=$folder/$first
      path=${path#./}
      case "$path" in
        build/tools/signer/tesselon-sign)
          # An edited properties file stops the game; signed again as written, it starts.
          sed -i 's|</Properties>|<!-- edited --></Properties>|' "$tree/build/gamedata/properties/partner.xml"
          run_here . "build/game/tesselon --updates=1"
          status=$?
          [[ $status == 1 ]] && grep -q "Signature check failed" "$work/out" ||
            { fail "an edited properties file: status $status, said $(head -3 "$work/out")"; return; }
          run_here "$folder" "$line" || { fail "'$line' ended with status $?: $(head -3 "$work/out")"; return; }
          run_here . "build/game/tesselon --updates=1" && ok "$line (the edited file is taken)" ||
            fail "'$line': the game still refuses it: $(head -3 "$work/out")"
          ;;
        build/game/tesselon | build/game/./tesselon)
          run_here "$folder" "$line" && ok "$line" ||
            fail "'$line': the program ended with status $?: $(head -3 "$work/out")"
          ;;
        build*/*)
          # A program of a build: built by that folder's preset, there in this build, and naming
          # tests it has.
          local dir=${path%%/*}
          rest=${path#*/}
          [[ "$(targets_of "$dir")" == all ]] || { fail "'$line': the preset of $dir/ does not build $rest"; return; }
          [[ -x "$build/$rest" ]] || { fail "'$line': this build has no $rest"; return; }
          local filter=""
          for w in "${words[@]:1}"; do [[ "$w" == --gtest_filter=* ]] && filter=${w#--gtest_filter=}; done
          filter=${filter//\'/}
          local listed
          listed=$("$build/$rest" --gtest_list_tests ${filter:+--gtest_filter="$filter"} 2>/dev/null | grep -c '^  ')
          [[ "$listed" -gt 0 ]] && ok "$line ($listed tests)" || fail "'$line': runs no test"
          ;;
        *) fail "'$line': no rule checks this command (add one to $(basename "$0"))" ;;
      esac
      ;;
  esac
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
