#!/bin/bash
# `dump` through an adapter that echoes (kvt4410-sim --echo, --echo auto finding it by the
# dump's first read) against `dump` on a clean line, one simulated module each at 115200 bit/s,
# no parity. The echo brings each request back at the line's pace: at most it adds the
# requests' own line time (their bytes with CRC, ten bits each), computed from the dump's frames.
#
# After a warm-up pair, PAIRS (default 11) alternating pairs; figures are medians.
# Usage: bench/cli_echo.sh [BIN_DIR]   (default: a Release build in build-bench/)
# Exits 1 when the echoing dump takes more than 1.1 x (clean dump + the requests' line time).
set -eu
source "$(dirname "$0")/lib.sh"
PAIRS=${PAIRS:-11}
BAUD=115200

start_sim clean --baud $BAUD
start_sim echo --baud $BAUD --echo

once() {
    local t0 t1
    stamp t0
    "$BIN/kvt4410-cli" --port "$TMP/$1" --baud $BAUD dump "$TMP/$1.json" >"$TMP/out" 2>&1 \
        || { echo "dump on $1 failed:"; cat "$TMP/out"; exit 2; }
    stamp t1
    echo $((t1 - t0))
}

# The request frames of one dump, CRC included, from --verbose.
"$BIN/kvt4410-cli" --port "$TMP/echo" --baud $BAUD dump "$TMP/x.json" --verbose 2>"$TMP/verbose" >/dev/null
grep -q '^Adapter echo: handled automatically$' "$TMP/verbose" || { echo "the echo was not found"; exit 2; }
line_us=$(awk '/^Sent: $/ {getline; n += NF; k++} END {printf "%d", n * 10 * 1000000 / '$BAUD'}' "$TMP/verbose")
requests=$(grep -c '^Sent: $' "$TMP/verbose")

once clean >/dev/null
once echo >/dev/null
: >"$TMP/pairs"
for i in $(seq "$PAIRS"); do
    if [ $((i % 2)) -eq 1 ]; then c=$(once clean); e=$(once echo); else e=$(once echo); c=$(once clean); fi
    echo "$c $e" >>"$TMP/pairs"
done
cmp -s "$TMP/clean.json" "$TMP/echo.json" || { echo "the two dumps differ"; exit 2; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
c=$(awk '{print $1}' "$TMP/pairs" | median)
e=$(awk '{print $2}' "$TMP/pairs" | median)
awk -v c="$c" -v e="$e" -v l="$line_us" -v n="$PAIRS" -v q="$requests" 'BEGIN {
    bound = 1.1 * (c + l);
    printf "dump, clean line:    median %.1f ms (%d requests)\n", c / 1000, q;
    printf "dump, echoing line:  median %.1f ms\n", e / 1000;
    printf "requests line time:  %.1f ms\n", l / 1000;
    printf "echo / (clean + line time) = %.3f (limit 1.1, %d pairs)\n", e / (c + l), n;
    exit (e > bound) ? 1 : 0 }'
