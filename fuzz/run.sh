#!/usr/bin/env bash
# Builds the libFuzzer harnesses in build-fuzz (clang, ASan + UBSan) and runs each one for a
# bounded time over its corpus. Any crash, sanitizer report or failed check ends with a non-zero
# exit; the input that caused it is left in fuzz/artifacts/.
#   fuzz/run.sh [seconds per harness]   (default 20, or KVT_FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-${KVT_FUZZ_SECONDS:-20}}
jobs=$(nproc 2>/dev/null || echo 2)

CXX=clang++-14 cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"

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
failed=()
while read -r h; do
  [ -n "$h" ] || continue
  corpus=fuzz/corpus/${h#fuzz_}
  mkdir -p "$work/$h" "$corpus"
  extra=()
  # The window's text layout keeps caches that grow per input; leak checks after every input
  # would cost 100 times the run. Leaks are still checked once at the end.
  [ "$h" = fuzz_reply ] && extra+=(-detect_leaks=0)
  if build-fuzz/bin/"$h" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="fuzz/artifacts/$h-" "${extra[@]}" "$work/$h" "$corpus" >"$work/$h.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$h.log")
    echo "fuzz: $h ok, ${runs:-?} inputs in ${secs} s"
  else
    echo "fuzz: $h FAILED" >&2
    grep -v -E '^#[0-9]+ +(NEW|REDUCE|pulse)' "$work/$h.log" | tail -60 >&2
    failed+=("$h")
  fi
done < build-fuzz/harnesses.txt

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in fuzz/artifacts/)" >&2
  exit 1
fi
