#!/bin/bash
# An independent Modbus master (mbpoll) against the simulated module on its pty.
# $1: the build's bin/ folder.
set -u
BIN=${1:?usage: mbpoll_sim.sh BIN_DIR}
command -v mbpoll >/dev/null || { echo "mbpoll not installed (Debian package mbpoll)"; exit 1; }

TMP=$(mktemp -d)
LINK=$TMP/kvt4410
SIM_PID=
cleanup() {
    [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    rm -rf "$TMP"
}
trap cleanup EXIT

"$BIN/kvt4410-sim" --link "$LINK" --address 5 --hwid 0xBEEF --verbose >"$TMP/out" 2>"$TMP/err" &
SIM_PID=$!
for _ in $(seq 50); do [ -s "$TMP/out" ] && [ -L "$LINK" ] && break; sleep 0.1; done
[ -L "$LINK" ] || { echo "FAIL: no link"; cat "$TMP/err"; exit 1; }
DEV=$(head -n1 "$TMP/out")
[ "$(readlink "$LINK")" = "$DEV" ] || { echo "FAIL: link $(readlink "$LINK") is not the printed $DEV"; exit 1; }

FAILS=0
# mbpoll defaults to even parity and 19200; pass the module's line settings. -0: PDU addressing.
mb() { timeout 20 mbpoll -m rtu -b 9600 -P none -s 1 -0 -1 -o 1 "$@"; }

# Prints the value mbpoll shows for reference REF (decimal) in its read output.
value_of() { sed -n "s/^\[$1\]:[[:space:]]*\(-\{0,1\}[0-9]*\).*/\1/p" | head -n1; }

expect() { # name want got
    if [ "$2" = "$3" ]; then echo "ok   $1 = $3"; else echo "FAIL $1: want '$2', got '$3'"; FAILS=$((FAILS + 1)); fi
}

expect "station address 0x001E" 5 "$(mb -a 5 -t 4 -r 30 -c 1 "$LINK" | value_of 30)"
expect "hardware ID 0x0021" 48879 "$(mb -a 5 -t 4 -r 33 -c 1 "$LINK" | value_of 33)"
expect "model in the ID block" 4410 "$(mb -a 5 -t 4 -r 0 -c 5 "$LINK" | value_of 0)"

mb -a 5 -t 4 -r 24 "$LINK" 3600 >"$TMP/w" 2>&1 || { echo "FAIL: write of 0x0018"; cat "$TMP/w"; FAILS=$((FAILS + 1)); }
expect "logging interval 0x0018 after write" 3600 "$(mb -a 5 -t 4 -r 24 -c 1 "$LINK" | value_of 24)"

# Function 10 over two registers: CH1 and CH2 upper limits (-30.0 as its 16-bit two's complement).
mb -a 5 -t 4 -r 60 "$LINK" 1500 65236 >"$TMP/w" 2>&1 || { echo "FAIL: write of 0x003C"; cat "$TMP/w"; FAILS=$((FAILS + 1)); }
OUT=$(mb -a 5 -t 4 -r 60 -c 2 "$LINK")
expect "CH1 upper limit" 1500 "$(echo "$OUT" | value_of 60)"
expect "CH2 upper limit" 65236 "$(echo "$OUT" | value_of 61)"

# 32-bit temperature, high word first: a plausible CH1 room temperature in hundredths.
T32=$(mb -a 5 -t 4:int -B -r 680 -c 1 "$LINK" | value_of 680)
if [ -n "$T32" ] && [ "$T32" -gt 2000 ] && [ "$T32" -lt 3000 ]; then echo "ok   CH1 32-bit temperature $T32"
else echo "FAIL CH1 32-bit temperature: '$T32'"; FAILS=$((FAILS + 1)); fi

# A register outside the map: the exception shows up as a failed read.
if mb -a 5 -t 4 -r 32 -c 1 "$LINK" >"$TMP/x" 2>&1 || ! grep -qi "illegal data address" "$TMP/x"; then
    echo "FAIL: read of 0x0020 should give an illegal data address exception"; cat "$TMP/x"; FAILS=$((FAILS + 1))
else echo "ok   0x0020 gives illegal data address"; fi

# Another station gets no answer.
if mb -a 6 -t 4 -r 30 -c 1 "$LINK" >"$TMP/x" 2>&1 && grep -q '^\[30\]' "$TMP/x"; then
    echo "FAIL: station 6 was answered"; FAILS=$((FAILS + 1))
else echo "ok   station 6 not answered"; fi

grep -q '^RX: 05 03 00 1E 00 01' "$TMP/err" || { echo "FAIL: no RX line in the verbose log"; FAILS=$((FAILS + 1)); }
grep -q '^TX: 05 03 02 00 05' "$TMP/err" || { echo "FAIL: no TX line in the verbose log"; FAILS=$((FAILS + 1)); }

kill "$SIM_PID"; wait "$SIM_PID" 2>/dev/null; SIM_PID=
[ -e "$LINK" ] && { echo "FAIL: link left behind"; FAILS=$((FAILS + 1)); }

[ "$FAILS" -eq 0 ] && echo "all passed" || echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
