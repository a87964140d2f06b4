#!/bin/bash
# monitor on the simulated module's bus tap while other masters (kvt4410-cli, mbpoll) drive it:
# each exchange once, decoded, and not one byte written by the listener.
# $1: the build's bin/ folder.
set -u
BIN=${1:?usage: monitor_tap.sh BIN_DIR}
command -v mbpoll >/dev/null || { echo "mbpoll not installed (Debian package mbpoll)"; exit 1; }

TMP=$(mktemp -d)
SIM_PID=
MON_PID=
cleanup() {
    [ -n "$MON_PID" ] && kill "$MON_PID" 2>/dev/null && wait "$MON_PID" 2>/dev/null
    [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    rm -rf "$TMP"
}
trap cleanup EXIT

"$BIN/kvt4410-sim" --tap --address 5 --verbose >"$TMP/sim.out" 2>"$TMP/sim.err" &
SIM_PID=$!
for _ in $(seq 50); do [ "$(wc -l <"$TMP/sim.out")" -ge 2 ] && break; sleep 0.1; done
DEV=$(sed -n 1p "$TMP/sim.out")
TAP=$(sed -n 2p "$TMP/sim.out")
[ -c "$TAP" ] || { echo "FAIL: no tap printed"; cat "$TMP/sim.out" "$TMP/sim.err"; exit 1; }

FAILS=0
fail() { echo "FAIL $*"; FAILS=$((FAILS + 1)); }

"$BIN/kvt4410-cli" monitor --port "$TAP" >"$TMP/mon.out" 2>"$TMP/mon.err" &
MON_PID=$!
sleep 1 # the listener has the tap open before the first request

"$BIN/kvt4410-cli" get address --address 5 --port "$DEV" >/dev/null || fail "kvt4410-cli get address"
timeout 20 mbpoll -m rtu -b 9600 -P none -0 -1 -o 1 -a 5 -t 4 -r 33 -c 1 "$DEV" >/dev/null || fail "mbpoll read"
timeout 20 mbpoll -m rtu -b 9600 -P none -0 -1 -o 1 -a 5 -t 4 -r 24 "$DEV" 3600 >/dev/null || fail "mbpoll write"
sleep 0.5

kill -INT "$MON_PID"
wait "$MON_PID"
code=$?
MON_PID=
[ "$code" -eq 130 ] || fail "monitor exit $code, want 130"

expect_once() { # pattern
    local n
    n=$(grep -cE "$1" "$TMP/mon.out")
    [ "$n" -eq 1 ] && echo "ok   $1" || fail "'$1' seen $n times"
}
T='^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}'
expect_once "$T request station 5: 05 03 00 1E 00 01 [0-9A-F ]{5}\$"
expect_once "$T reply station 5: 05 03 02 00 05 [0-9A-F ]{5} \| read address -> 5\$"
expect_once "$T request station 5: 05 03 00 21 00 01 [0-9A-F ]{5}\$"
expect_once "$T reply station 5: 05 03 02 12 34 [0-9A-F ]{5} \| read .+ -> .+\$"
expect_once "$T request station 5: 05 06 00 18 0E 10 [0-9A-F ]{5}\$"
expect_once "$T reply station 5: 05 06 00 18 0E 10 [0-9A-F ]{5} \| write .+\$"
lines=$(wc -l <"$TMP/mon.out")
[ "$lines" -eq 6 ] || { fail "monitor printed $lines lines, want 6"; cat "$TMP/mon.out"; }
grep -qx "frames 6, noise bytes 0, unanswered requests 0" "$TMP/mon.err" || { fail "statistics"; cat "$TMP/mon.err"; }
grep -q '^TAP-RX:' "$TMP/sim.err" && fail "the listener wrote to the line: $(grep '^TAP-RX:' "$TMP/sim.err")"

[ "$FAILS" -eq 0 ] && echo "all passed" || echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
