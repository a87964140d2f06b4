#!/usr/bin/env bash
# Soak: 1,000 window transactions and 100,000 command-line transactions against the simulated
# module, with the resident memory at the start and at the end of each. Fails when memory grows
# by more than 5 MB or a reply goes undecoded. Takes about 16 minutes; run by hand.
#   bench/soak.sh [window transactions] [command-line transactions]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench/perf
wtx=${1:-1000}
ctx=${2:-100000}
limit_kb=$((5 * 1024))
cmake -S bench/perf -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kvt-bench kvt4410-sim kvt4410-cli >/dev/null
bin=$build/bin

export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/kvt4410-soak.XXXXXX)
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
val() { sed -n "s/^$1 //p" "$2" | tail -1; }
rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$1/status" 2>/dev/null; }
fails=0

echo "window: $wtx transactions (about $((wtx / 2)) s) ..." >&2
"$bin/kvt-bench" cycle "$wtx" >"$work/window.txt" 2>/dev/null || true
w0=$(val startup_rss_kb "$work/window.txt"); w1=$(val rss_kb_after_all "$work/window.txt")
wd=$(val decoded "$work/window.txt")
printf 'window: resident memory at start %s kB, at end %s kB (growth %s kB); %s of %s replies decoded\n' \
  "$w0" "$w1" "$((w1 - w0))" "$wd" "$wtx"
{ [ $((w1 - w0)) -le $limit_kb ] && [ "$wd" = "$wtx" ]; } || { echo "FAIL window"; fails=$((fails + 1)); }

echo "command line: $ctx transactions ..." >&2
link=$work/tty
"$bin/kvt4410-sim" --baud 115200 --link "$link" >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
start=$(date +%s)
"$bin/kvt4410-cli" watch --port "$link" --baud 115200 --interval 0 --count "$ctx" >"$work/cli.csv" 2>"$work/cli.err" &
cli_pid=$!
sleep 0.5
c0=$(rss "$cli_pid"); c1=$c0
while kill -0 "$cli_pid" 2>/dev/null; do
  r=$(rss "$cli_pid"); [ -n "$r" ] && c1=$r
  sleep 1
done
cli_rc=0; wait "$cli_pid" || cli_rc=$?
secs=$(( $(date +%s) - start ))
# Every reading line holds both channels' values.
decoded=$(awk -F, 'NR > 1 && $2 != "" && $3 != "" { n++ } END { print n + 0 }' "$work/cli.csv")
printf 'command line: resident memory at start %s kB, at end %s kB (growth %s kB); %s of %s replies decoded in %s s (exit %s)\n' \
  "$c0" "$c1" "$((c1 - c0))" "$decoded" "$ctx" "$secs" "$cli_rc"
{ [ $((c1 - c0)) -le $limit_kb ] && [ "$decoded" = "$ctx" ] && [ "$cli_rc" = 0 ]; } || {
  echo "FAIL command line"; head -5 "$work/cli.err"; fails=$((fails + 1)); }
[ "$fails" -eq 0 ]
