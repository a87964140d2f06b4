#!/usr/bin/env bash
# The window's performance figures, measured in one run of a Release build (build-bench/perf),
# each printed with its bound. Exit 1 when a figure misses its bound.
#   bench/perf.sh                  (about 10 minutes: 1,000 transactions take ~0.5 s each)
#   KVT_PERF_TRANSACTIONS=100 bench/perf.sh   for a quicker look
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench/perf
tx=${KVT_PERF_TRANSACTIONS:-1000}
cmake -S bench/perf -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kvt-bench kvt4410-sim >/dev/null
bin=$build/bin

export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/kvt4410-perf.XXXXXX)
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT

val() { sed -n "s/^$1 //p" "$2" | tail -1; }
fails=0
check() { # name value bound unit text
  if awk -v v="$2" -v b="$3" 'BEGIN { exit !(v <= b) }'; then r=PASS; else r=FAIL; fails=$((fails + 1)); fi
  printf "%-4s %s: %s%s (bound <= %s%s)\n" "$r" "$1" "$2" "${4:+ $4}" "$3" "${4:+ $4}"
}

echo "monitor: 100,000 lines ..." >&2
"$bin/kvt-bench" monitor 100000 >"$work/monitor.txt" 2>/dev/null

echo "idle: 10 s with the port open ..." >&2
"$bin/kvt4410-sim" >"$work/sim.txt" 2>/dev/null &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/sim.txt" ] && break; sleep 0.1; done
"$bin/kvt-bench" idle "$(head -1 "$work/sim.txt")" 10 >"$work/idle.txt" 2>/dev/null
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=

echo "cycle: $tx transactions ..." >&2
cycle_rc=0
"$bin/kvt-bench" cycle "$tx" >"$work/cycle.txt" 2>/dev/null || cycle_rc=$?

echo "== figures ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, Release)"
printf '     monitor: append at line 1,000 %s ms, at line 100,000 %s ms\n' \
  "$(val monitor_append_ms_at_1000 "$work/monitor.txt")" "$(val monitor_append_ms_at_100000 "$work/monitor.txt")"
check "monitor cost ratio, line 100,000 / line 1,000" "$(val monitor_ratio "$work/monitor.txt")" 2 ""
idle=$(val idle_cpu_percent "$work/idle.txt")
check "idle CPU, port open, 10 s" "$idle" 1 "% of one core"
printf '     idle: %s ms CPU in %s ms\n' "$(val idle_cpu_ms "$work/idle.txt")" "$(val idle_wall_ms "$work/idle.txt")"
check "overhead per transaction, median" "$(val overhead_ms_median "$work/cycle.txt")" 20 ms
printf '     overhead p95 %s ms, max %s ms; reply end to value %s ms (read wait %s ms, silence gap %s ms, reply timer 300 ms)\n' \
  "$(val overhead_ms_p95 "$work/cycle.txt")" "$(val overhead_ms_max "$work/cycle.txt")" \
  "$(val reply_to_value_ms_median "$work/cycle.txt")" "$(val read_wait_ms_median "$work/cycle.txt")" \
  "$(val silence_gap_ms_median "$work/cycle.txt")"
start_kb=$(val startup_rss_kb "$work/idle.txt")
check "resident memory after start-up" "$(awk -v k="$start_kb" 'BEGIN { printf "%.1f", k / 1024 }')" 60 MB
printf '     resident memory after %s transactions: %s MB (%s of %s decoded)\n' "$tx" \
  "$(awk -v k="$(val rss_kb_after_all "$work/cycle.txt")" 'BEGIN { printf "%.1f", k / 1024 }')" \
  "$(val decoded "$work/cycle.txt")" "$tx"
if [ "$cycle_rc" -ne 0 ]; then
  echo "FAIL not every transaction was decoded"
  fails=$((fails + 1))
fi
[ "$fails" -eq 0 ]
