#!/bin/bash
# Records that survive a kill: kvt4410-cli watch --out and the window's trend file, each killed
# with SIGKILL while it polls. The file must be CSV of whole lines up to its last one and hold a
# sample for every reply the module sent more than a second before the kill. $1: the build's bin/.
set -u
export LC_ALL=C
BIN=${1:?usage: kill_records.sh BIN_DIR}
TMP=$(mktemp -d)
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$TMP"; }
trap cleanup EXIT
FAILS=0

# A simulated module whose replies are logged on stderr, each line stamped (µs) as it comes.
start_sim() { # name
    "$BIN/kvt4410-sim" --link "$TMP/$1" --verbose >/dev/null \
        2> >(while IFS= read -r l; do echo "${EPOCHREALTIME/./} $l"; done >"$TMP/$1.log") &
    PIDS+=($!)
    for _ in $(seq 500); do [ -L "$TMP/$1" ] && return; sleep 0.01; done
    echo "FAIL: simulated module $1 did not start"
    exit 1
}

# Waits until FILE holds N lines (real seconds at most), then a moment more so the kill falls
# anywhere in a poll.
wait_lines() { # file, n, seconds
    local i
    for i in $(seq $(($3 * 20))); do
        [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
        sleep 0.05
    done
    return 1
}

# The file against the module's log, python3 doing the reading.
check() { # name, file, module log, kill time (µs since the epoch)
    if python3 - "$@" <<'PYEOF'; then echo "ok   $1"; else echo "FAIL $1"; cat "$2" | tail -5; FAILS=$((FAILS + 1)); fi
import re, sys
name, path, log, killed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
data = open(path, "rb").read().decode("utf-8")
lines = data.split("\n")
partial = lines.pop()  # after the last line end: a line cut short, ignored
if not lines or lines[0] != "time,ch1,ch2":
    sys.exit(f"{name}: no header: {lines[:1]}")
value = r"(-?\d+\.\d{1,2})?"
row = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}," + value + "," + value)
samples = lines[1:]
for i, l in enumerate(samples):
    if not row.fullmatch(l):
        sys.exit(f"{name}: line {i + 2} is not a sample: {l!r}")
if sorted(samples) != samples:
    sys.exit(f"{name}: samples out of order")
# Each reply to the two-register poll is one sample; allow it a quarter second to be decoded.
replies = 0
for l in open(log):
    stamp, _, text = l.partition(" ")
    if text.startswith("TX: 01 03 04") and int(stamp) < killed - 1_250_000:
        replies += 1
if replies < 2:
    sys.exit(f"{name}: only {replies} replies more than a second before the kill: too short a run")
if len(samples) < replies:
    sys.exit(f"{name}: {len(samples)} samples in the file, {replies} replies sent more than a second before the kill")
print(f"{name}: {len(samples)} samples, {replies} replies before kill - 1.25 s, partial last line: {partial!r}")
PYEOF
}

KILLED=0
kill_now() { # pid: kills it and waits for its end; KILLED is the moment (µs)
    KILLED=${EPOCHREALTIME/./}
    kill -9 "$1"
    wait "$1" 2>/dev/null
}

# kvt4410-cli watch --out: stdout stays quiet, the CSV goes to the file.
start_sim cli
export KVT4410_PORTS="1=$TMP/cli,2=$TMP/win"
"$BIN/kvt4410-cli" watch --port 1 --baud 115200 --address 1 --interval 100 --out "$TMP/watch.csv" \
    >"$TMP/watch.out" 2>"$TMP/watch.err" &
pid=$!
PIDS+=($pid)
if wait_lines "$TMP/watch.csv" 30 30; then
    sleep 0.$((RANDOM % 9 + 1))
    kill_now $pid
    check "watch --out, killed" "$TMP/watch.csv" "$TMP/cli.log" "$KILLED"
    [ -s "$TMP/watch.out" ] && { echo "FAIL watch --out wrote to stdout"; FAILS=$((FAILS + 1)); }
else
    echo "FAIL watch --out: no samples in the file"; cat "$TMP/watch.err"; FAILS=$((FAILS + 1))
fi

# The window's trend file ("记录到文件"), polled once a second.
start_sim win
QT_QPA_PLATFORM=offscreen KVT4410_PORTS="1=$TMP/win" "$BIN/trend_writer" "$TMP/trend.csv" \
    >"$TMP/trend.out" 2>"$TMP/trend.err" &
pid=$!
PIDS+=($pid)
if wait_lines "$TMP/trend.csv" 6 60; then
    sleep 0.$((RANDOM % 9 + 1))
    kill_now $pid
    check "trend file, killed" "$TMP/trend.csv" "$TMP/win.log" "$KILLED"
else
    echo "FAIL trend file: no samples in the file"; cat "$TMP/trend.out" "$TMP/trend.err"; FAILS=$((FAILS + 1))
fi

[ "$FAILS" -eq 0 ] && echo "kill_records: ok"
exit "$FAILS"
