#!/usr/bin/env bash
# Tesselon's one entry point: install what this Debian machine lacks, build, then play, test or
# benchmark. Run as root or with sudo available.
#
#   ./tesselon.sh           build and start the game
#   ./tesselon.sh [play] OPTIONS...   the same, with the game's options (./tesselon.sh --help)
#   ./tesselon.sh test      build and run every test, headless (also under ASan/UBSan, plus fuzzers)
#   ./tesselon.sh bench     build optimised and run the benchmarks
set -euo pipefail
# The game takes relative paths (--frame=, -demofile=) from the folder it was started in.
start_folder=$PWD
cd "$(dirname "$0")"

jobs=$(nproc)

# Installs the packages of deps/debian-packages.txt that are missing; apt-get update runs only
# when something is. One dpkg-query asks for all of them (one a package costs seconds).
install_packages() {
  local wanted=() missing=()
  local pkg line
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done < deps/debian-packages.txt
  ((${#wanted[@]} == 0)) && return 0
  local -A installed=()
  # A package dpkg does not know is only missing from the answer (said on stderr).
  while read -r line; do
    [[ "$line" == *" install ok installed" ]] && installed[${line%% *}]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
  for pkg in "${wanted[@]}"; do
    [[ -n "${installed[${pkg%%:*}]:-}" ]] || missing+=("$pkg")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The builds are the presets of CMakePresets.json (play, test, asan, bench); each has its folder.
# configure PRESET: skipped when the folder is configured and the presets have not changed since
# (the build itself runs cmake again when a CMakeLists.txt or cmake/ file changes).
configure() {
  local folder
  folder=$(preset_folder "$1")
  if [[ -n "$folder" && -f "$folder/build.ninja" && -f "$folder/CMakeCache.txt" &&
        ! CMakePresets.json -nt "$folder/CMakeCache.txt" ]]; then
    return 0
  fi
  cmake --preset "$1" >/dev/null
}

# The build folder of PRESET as CMakePresets.json names it ("${sourceDir}/build"); empty when it
# cannot be told (configure then always runs).
preset_folder() {
  local dir
  dir=$(sed -n '/"name": *"'"$1"'"/,/}/s/.*"binaryDir": *"\${sourceDir}\/\([^"]*\)".*/\1/p' CMakePresets.json | head -1)
  [[ -n "$dir" ]] && echo "$PWD/$dir"
}

# build PRESET: what the preset builds (the play preset only the program and its data).
build() {
  cmake --build --preset "$1" -j "$jobs"
}

run_tests() {
  ctest --preset "$1" -j "$jobs"
}

mode=${1:-play}
# Options alone are the game's: ./tesselon.sh --backend=headless --updates=300
[[ "$mode" == -* ]] && set -- play "$@" && mode=play
case "$mode" in
  play)
    install_packages
    configure play
    # Only what playing needs: the program and its data (not the tests and benchmarks).
    build play
    shift || true
    program=$PWD/build/game/tesselon
    cd "$start_folder"
    exec "$program" "$@"
    ;;
  test)
    install_packages
    # Unoptimised and without debug information: the tests are quick either way, and this halves
    # the build on a small machine.
    configure test
    build test
    run_tests test
    if [[ "${TESSELON_SKIP_SANITIZE:-0}" != 1 ]]; then
      # The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang,
      # plus a short fixed run of every fuzzer over the parsers of outside input.
      # The game's data is made once, by the first build, and read from there.
      configure asan
      build asan
      run_tests asan
    fi
    ;;
  bench)
    install_packages
    configure bench
    build bench
    shopt -s nullglob
    programs=(build-bench/bench/bench_*)
    if ((${#programs[@]} == 0)); then
      echo "bench: no benchmark programs in build-bench/bench (is Google Benchmark installed?)" >&2
      exit 1
    fi
    failed=()
    for b in "${programs[@]}"; do
      [[ -x "$b" ]] || continue
      # The window benchmarks want a display: a private X server when there is none.
      if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null 2>&1; then
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$b" || failed+=("$b")
      else
        "$b" || failed+=("$b")
      fi
    done
    if ((${#failed[@]} > 0)); then
      echo "bench: these benchmark programs failed: ${failed[*]}" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 [play] [GAME OPTIONS...] | $0 test | $0 bench   (the game's options: $0 --help)" >&2
    exit 2
    ;;
esac
