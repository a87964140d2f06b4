#!/usr/bin/env bash
# Builds the libFuzzer harnesses in build-fuzz (clang, ASan + UBSan) and runs them side by side,
# as many at once as there are cores (at most five), each for a bounded time over its corpus.
# Each harness is announced when it starts and when it ends. Any crash, sanitizer report or
# failed check ends with a non-zero exit once all have run; the input that caused it is left in
# fuzz/artifacts/.
#   fuzz/run.sh [seconds per harness]   (default 20, or KVT_FUZZ_SECONDS)
# With KVT_FUZZ_REPORT=<file>, the line naming the failed harnesses is also written there.
set -uo pipefail
cd "$(dirname "$0")/.."
secs=${1:-${KVT_FUZZ_SECONDS:-20}}
cores=$(nproc 2>/dev/null || echo 2)
report=${KVT_FUZZ_REPORT:-}
[ -z "$report" ] || : >"$report"

fail_line() {
  echo "$1" >&2
  [ -z "$report" ] || echo "$1" >"$report"
  exit 1
}

CXX=clang++-14 cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null \
  || fail_line "fuzz: failed: configuring build-fuzz"
cmake --build build-fuzz -j"$cores" || fail_line "fuzz: failed: building build-fuzz"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/kvt4410-fuzz-runtime.XXXXXX)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

# New inputs go to a scratch folder: the corpus in the tree changes only by hand.
work=$(mktemp -d /tmp/kvt4410-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p fuzz/artifacts

# One harness: its result goes to $work/<harness>.status, its report to the terminal in one piece.
run_one() {
  local h=$1 corpus=fuzz/corpus/${1#fuzz_} extra=()
  mkdir -p "$work/$h" "$corpus"
  # The window's text layout keeps caches that grow per input; leak checks after every input
  # would cost 100 times the run. Leaks are still checked once at the end.
  [ "$h" = fuzz_reply ] && extra+=(-detect_leaks=0)
  echo "fuzz: $h started (${secs} s)"
  if build-fuzz/bin/"$h" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="fuzz/artifacts/$h-" "${extra[@]}" "$work/$h" "$corpus" >"$work/$h.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$h.log")
    echo "fuzz: $h ended ok, ${runs:-?} inputs in ${secs} s"
    echo ok >"$work/$h.status"
  else
    { echo "fuzz: $h ended FAILED"
      grep -v -E '^#[0-9]+ +(NEW|REDUCE|pulse)' "$work/$h.log" | tail -60; } >"$work/$h.report"
    cat "$work/$h.report" >&2
    echo failed >"$work/$h.status"
  fi
}

harnesses=()
while read -r h; do
  [ -n "$h" ] && harnesses+=("$h")
done < build-fuzz/harnesses.txt
at_once=$(( cores < 5 ? cores : 5 ))
[ "$at_once" -ge 1 ] || at_once=1

running=0
for h in "${harnesses[@]}"; do
  if [ "$running" -ge "$at_once" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$h" &
  running=$((running + 1))
done
wait

failed=()
for h in "${harnesses[@]}"; do
  [ "$(cat "$work/$h.status" 2>/dev/null)" = ok ] || failed+=("$h")
done
if [ ${#failed[@]} -ne 0 ]; then
  fail_line "fuzz: failed: ${failed[*]} (inputs in fuzz/artifacts/)"
fi
echo "fuzz: all ${#harnesses[@]} harnesses ok"
