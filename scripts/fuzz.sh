#!/usr/bin/env bash
# Fuzzes the readers of files that come from anywhere (BMP, JPEG, PNG, the settings
# file, the settings file run through the engine, the project file) with libFuzzer.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#       Runs each target (default: all) for SECONDS (default 60) on a corpus
#       that grows under build-fuzz/corpus/, then merges what it found into
#       tests/fuzz/corpus/<target>/ when that stays under 2 MB.
#   scripts/fuzz.sh --check [SECONDS]
#       The short run of scripts/test.sh: each target for SECONDS (default 20)
#       on the committed corpus, the regression inputs and the seeds, changing
#       nothing in the repository; fails on any finding.
#
# A finding (crash, sanitizer report, timeout, out-of-memory) stops its run and
# leaves the input in build-fuzz/findings/<target>/. Once the fault is fixed,
# keep the input in tests/fuzz/regressions/<target>/: every test run replays
# those folders.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ondulix_install_deps clang-14 libclang-rt-14-dev

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
seconds="${1:-$([ $check = 1 ] && echo 20 || echo 60)}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bmp jpeg png settings engine_settings project)

dir=build-fuzz
max_corpus_bytes=$((2 * 1024 * 1024))

echo "== Building the fuzz targets (clang)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DONDULIX_FUZZ=ON -DONDULIX_WERROR=ON -DONDULIX_GUI=OFF -DONDULIX_BENCH=OFF -DONDULIX_TEST_AREAS=fuzz \
  --log-level=WARNING >/dev/null
build_targets=(fuzz_make_seeds)
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$dir" --target "${build_targets[@]}" -j"$(nproc)" -- --no-print-directory -s >/dev/null

rm -rf "$dir/seeds"
"$dir/tests/fuzz/fuzz_make_seeds" "$dir/seeds"
# The BMP conformance set of the tests: seeds, kept out of the grown corpus.
conformance=tests/data/bmp-conformance
for kind in good bad; do
  if [ -d "$conformance/$kind" ]; then
    mkdir -p "$dir/seeds/bmp-conformance"
    cp "$conformance/$kind"/*.bmp "$dir/seeds/bmp-conformance/"
  fi
done

# Leaks are findings here. So are an input that takes over 10 seconds and a
# block of over 256 MB: the targets hold the readers to 16 MiB of pixels and
# libjpeg to 64 MiB of working memory, so nothing should come near it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256)
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

seed_kind() {
  case "$1" in
    bmp) echo bmp ;;
    jpeg) echo jpeg ;;
    png) echo png ;;
    settings | engine_settings) echo settings ;;
    project) echo project ;;
  esac
}

max_len() {
  case "$1" in
    bmp) echo 33000 ;;       # the largest conformance file whole
    jpeg) echo 20000 ;;      # room for hundreds of scans
    png) echo 20000 ;;       # many chunks, interlaced passes
    project) echo 20000 ;;   # an archive of small pictures
    *) echo 10000 ;;         # lines past the 4096-byte cut
  esac
}

# The folders a run reads, the growing one first; those that are missing left out.
input_dirs() {
  local t="$1" kind
  kind=$(seed_kind "$t")
  for d in tests/fuzz/corpus/"$t" tests/fuzz/regressions/"$t" "$dir/seeds/$kind" \
           $([ "$t" = bmp ] && echo "$dir/seeds/bmp-conformance"); do
    [ -d "$d" ] && echo "$d"
  done
  return 0
}

run_target() {
  local t="$1" work="$2" log="$dir/logs/$1.log"
  mkdir -p "$work" "$dir/findings/$t" "$dir/logs"
  local status=0
  # shellcheck disable=SC2046
  nice -n 10 "$dir/tests/fuzz/fuzz_$t" "$work" $(input_dirs "$t") \
    -max_total_time="$seconds" "${limits[@]}" \
    -max_len="$(max_len "$t")" -dict="tests/fuzz/dict/$(seed_kind "$t").dict" \
    -artifact_prefix="$dir/findings/$t/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  local runs speed
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$t: ${runs:-?} runs in ${seconds}s, ${speed:-?} per second, corpus $(ls "$work" | wc -l) new inputs"
  if [ $status -ne 0 ]; then
    echo "FINDING in $t (exit $status); input in $dir/findings/$t/, log $log:"
    grep -E "^==[0-9]+==ERROR|runtime error|^finding:|ALARM|out-of-memory|deadly signal|Test unit written" "$log" |
      head -20
    tail -40 "$log"
    return 1
  fi
}

# Keeps in tests/fuzz/corpus/<target>/ the smallest set of inputs that covers
# what the grown corpus and the old one cover beyond the seeds.
keep_corpus() {
  local t="$1" kind merged="$dir/merged/$1"
  kind=$(seed_kind "$t")
  rm -rf "$merged"
  mkdir -p "$merged"
  # Seeds first, so that only inputs adding to them are kept; then dropped.
  local n=0 f
  for f in "$dir/seeds/$kind"/* $([ "$t" = bmp ] && echo "$dir/seeds/bmp-conformance/*"); do
    n=$((n + 1))
    cp "$f" "$merged/seed-$n-$(basename "$f")"
  done
  local dirs=("$dir/corpus/$t")
  [ -d "tests/fuzz/corpus/$t" ] && dirs+=("tests/fuzz/corpus/$t")
  nice -n 10 "$dir/tests/fuzz/fuzz_$t" -merge=1 "${limits[@]}" \
    -max_len="$(max_len "$t")" "$merged" "${dirs[@]}" >"$dir/logs/$t.merge.log" 2>&1
  rm -f "$merged"/seed-*
  if [ "$t" = bmp ] && [ -d "$dir/seeds/bmp-conformance" ]; then
    "$dir/tests/fuzz/fuzz_make_seeds" --drop-copies "$dir/seeds/bmp-conformance" "$merged"
  fi
  local bytes
  bytes=$(du -sb "$merged" | cut -f1)
  if [ "$bytes" -lt $max_corpus_bytes ]; then
    rm -rf "tests/fuzz/corpus/$t"
    mkdir -p "tests/fuzz/corpus/$t"
    cp "$merged"/* "tests/fuzz/corpus/$t/" 2>/dev/null || true
    echo "$t: tests/fuzz/corpus/$t keeps $(ls "tests/fuzz/corpus/$t" | wc -l) inputs, $bytes bytes"
  else
    echo "$t: the merged corpus is $bytes bytes, over the limit; tests/fuzz/corpus/$t left as it was"
  fi
}

failed=0
if [ $check = 1 ]; then
  echo "== Fuzz targets, ${seconds}s each, on the committed corpora"
  for t in "${targets[@]}"; do
    rm -rf "$dir/check-corpus/$t"
    run_target "$t" "$dir/check-corpus/$t" || failed=1
  done
else
  echo "== Fuzz targets, ${seconds}s each"
  for t in "${targets[@]}"; do
    if run_target "$t" "$dir/corpus/$t"; then keep_corpus "$t"; else failed=1; fi
  done
fi
exit $failed
