#!/usr/bin/env bash
# Runs tesselon.sh in a scratch copy of the tree with stand-in cmake, ctest, dpkg-query and
# xvfb-run that only note how they were called. Usage: tesselon-sh-test.sh PATH/TO/tesselon.sh
# (CMakePresets.json is read from the same folder).
set -u
script=$1
presets=$(dirname "$script")/CMakePresets.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/deps" "$work/bin"
cp "$script" "$work/tree/tesselon.sh"
cp "$presets" "$work/tree/CMakePresets.json"
: >"$work/tree/deps/debian-packages.txt"
log="$work/calls"
for tool in cmake ctest; do
  cat >"$work/bin/$tool" <<STUB
#!/usr/bin/env bash
echo "$tool \$*" >>"$log"
STUB
  chmod +x "$work/bin/$tool"
done
# xvfb-run runs what it is given.
cat >"$work/bin/xvfb-run" <<'STUB'
#!/usr/bin/env bash
while [[ $# -gt 0 && "$1" == -* ]]; do [[ "$1" == -s ]] && shift; shift; done
exec "$@"
STUB
chmod +x "$work/bin/xvfb-run"
export PATH="$work/bin:$PATH"
fail() { echo "FAIL: $*"; exit 1; }
cd "$work/tree"

# Play: only the program and its data are built, then the program runs with the arguments.
mkdir -p build/game
printf '#!/usr/bin/env bash\necho "game $*" >>"%s"\n' "$log" >build/game/tesselon
chmod +x build/game/tesselon
: >"$log"
./tesselon.sh play --backend=headless >/dev/null 2>&1 || fail "play ended with status $?"
grep -q -- "--build --preset play" "$log" || fail "play did not build its preset: $(cat "$log")"
targets=$(python3 -c 'import json, sys
presets = json.load(open(sys.argv[1]))
print(" ".join(next(p for p in presets["buildPresets"] if p["name"] == "play").get("targets", [])))' CMakePresets.json)
[[ "$targets" == "tesselon gamedata" ]] || fail "play built more than it runs: '$targets'"
# Every preset the script names is in CMakePresets.json.
for preset in $(grep -oE -- "(configure|build|run_tests) (play|test|asan|bench)$" tesselon.sh | cut -d' ' -f2 | sort -u); do
  python3 -c 'import json, sys
presets = json.load(open(sys.argv[1]))
sys.exit(0 if any(p["name"] == sys.argv[2] for p in presets["configurePresets"]) else 1)' CMakePresets.json "$preset" ||
    fail "tesselon.sh names a preset CMakePresets.json lacks: $preset"
done
grep -q "^game --backend=headless" "$log" || fail "play did not start the game: $(cat "$log")"

# Bench without any benchmark program: an error that says so, not a silent status 1.
: >"$log"
output=$(./tesselon.sh bench 2>&1)
status=$?
((status != 0)) || fail "bench without programs succeeded"
grep -q "no benchmark programs" <<<"$output" || fail "bench failed without a word: '$output'"

# Bench with one program that fails and one that works: both run, the failure is named.
mkdir -p build-bench/bench
printf '#!/usr/bin/env bash\necho "ran ok" >>"%s"\n' "$log" >build-bench/bench/bench_good
printf '#!/usr/bin/env bash\nexit 3\n' >build-bench/bench/bench_bad
chmod +x build-bench/bench/bench_good build-bench/bench/bench_bad
: >"$log"
output=$(./tesselon.sh bench 2>&1)
status=$?
((status != 0)) || fail "a failing benchmark went unreported"
grep -q "ran ok" "$log" || fail "the other benchmark did not run"
grep -q "bench_bad" <<<"$output" || fail "the failing benchmark is not named: '$output'"
# A second start skips what is done: with the build folder configured and the presets unchanged
# since, no configure (the build runs cmake again itself when a CMakeLists.txt changes); newer
# presets configure again.
: >build/build.ninja
touch -d '1 hour ago' CMakePresets.json
touch build/CMakeCache.txt
: >"$log"
./tesselon.sh >/dev/null 2>&1 || fail "a second start ended with status $?"
grep -q -- "--preset play" <<<"$(grep -v -- --build "$log")" && fail "a second start configured again: $(cat "$log")"
grep -q -- "--build --preset play" "$log" || fail "a second start did not build: $(cat "$log")"
touch CMakePresets.json
: >"$log"
./tesselon.sh >/dev/null 2>&1 || fail "a start after the presets changed ended with status $?"
grep -qx "cmake --preset play" "$log" || fail "changed presets were not configured again: $(cat "$log")"
rm build/build.ninja build/CMakeCache.txt

# The package check: one dpkg-query for the whole list; only what it does not report installed is
# installed (a package it does not know included), after one apt-get update.
printf '# a comment\nlibone-dev\n\nlibtwo-dev\nlibthree-dev\nlibfour-dev\n' >deps/debian-packages.txt
cat >"$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
echo "dpkg-query \$*" >>"$log"
echo "libone-dev install ok installed"
echo "libtwo-dev deinstall ok config-files"
echo "libfour-dev install ok installed"
echo "dpkg-query: no packages found matching libthree-dev" >&2
exit 1
STUB
for tool in apt-get sudo; do
  printf '#!/usr/bin/env bash\n[[ $1 == apt-get ]] && shift\necho "apt-get $*" >>"%s"\n' "$log" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
chmod +x "$work/bin/dpkg-query"
: >"$log"
./tesselon.sh >/dev/null 2>&1 || fail "play with missing packages ended with status $?"
(($(grep -c "^dpkg-query" "$log") == 1)) || fail "the packages were not asked for in one call: $(cat "$log")"
grep -q "^apt-get install .* libtwo-dev libthree-dev$" "$log" ||
  fail "not exactly the missing packages were installed: $(cat "$log")"
(($(grep -c "^apt-get update" "$log") == 1)) || fail "apt-get update did not run once: $(cat "$log")"
printf 'libone-dev\nlibfour-dev\n' >deps/debian-packages.txt
: >"$log"
./tesselon.sh >/dev/null 2>&1 || fail "play with every package ended with status $?"
grep -q "^apt-get" "$log" && fail "apt-get ran with nothing missing: $(cat "$log")"
: >deps/debian-packages.txt

echo "tesselon.sh: play builds only what it runs and configures only when needed; one package query; bench failures are told"
