#!/bin/bash
# Wall time of one `kvt4410-cli --port PATH get address` against one `mbpoll -1` reading the
# same register (0x001E, the station address) of one simulated module at 115200 bit/s, no
# parity: process start-up, opening the port, one request and its reply, exit.
#
# After a warm-up pair, 15 alternating pairs; the figure is the median of the pairwise ratios
# cli/mbpoll, printed with the median wall time of each.
#
# Usage: bench/cli_start.sh [BIN_DIR]   (default: a Release build in build-bench/)
# CLI_ARGS: more options for kvt4410-cli (CLI_ARGS="--guard 0"); LIMIT: the bound (default 1.5,
# the default guard's; 0.7 for --guard 0).
# Exits 1 when the median ratio is above LIMIT.
set -eu
source "$(dirname "$0")/lib.sh"
command -v mbpoll >/dev/null || { echo "mbpoll not installed (Debian package mbpoll)"; exit 2; }
PAIRS=${PAIRS:-15}
LIMIT=${LIMIT:-1.5}
CLI_ARGS=${CLI_ARGS:-}

start_sim line --baud 115200
LINK=$TMP/line

cli_once() {
    local t0 t1
    stamp t0
    # shellcheck disable=SC2086 # CLI_ARGS is a list of words
    "$BIN/kvt4410-cli" --port "$LINK" --baud 115200 $CLI_ARGS get address >"$TMP/cli.out" 2>&1 \
        || { echo "kvt4410-cli failed:"; cat "$TMP/cli.out"; exit 2; }
    stamp t1
    echo $((t1 - t0))
}

mbpoll_once() {
    local t0 t1
    stamp t0
    mbpoll -m rtu -b 115200 -P none -a 1 -0 -t 4 -r 30 -c 1 -1 "$LINK" >"$TMP/mb.out" 2>&1 \
        || { echo "mbpoll failed:"; cat "$TMP/mb.out"; exit 2; }
    stamp t1
    grep -q '^\[30\]' "$TMP/mb.out" || { echo "mbpoll read nothing:"; cat "$TMP/mb.out"; exit 2; }
    echo $((t1 - t0))
}

cli_once >/dev/null
mbpoll_once >/dev/null
: >"$TMP/pairs"
for i in $(seq "$PAIRS"); do
    # Alternate which one goes first, so neither always finds the line just used.
    if [ $((i % 2)) -eq 1 ]; then c=$(cli_once); m=$(mbpoll_once); else m=$(mbpoll_once); c=$(cli_once); fi
    echo "$c $m" >>"$TMP/pairs"
done

sort -n -k1,1 "$TMP/pairs" | awk '{print $1}' >"$TMP/c"
sort -n -k2,2 "$TMP/pairs" | awk '{print $2}' >"$TMP/m"
awk '{printf "%.6f\n", $1 / $2}' "$TMP/pairs" | sort -n >"$TMP/r"
median() { awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}' "$1"; }
awk -v c="$(median "$TMP/c")" -v m="$(median "$TMP/m")" -v r="$(median "$TMP/r")" -v n="$PAIRS" \
    -v l="$LIMIT" -v a="$CLI_ARGS" 'BEGIN {
    printf "kvt4410-cli --port PATH %s get address: median %.2f ms\n", a, c / 1000;
    printf "mbpoll -1, same register:            median %.2f ms\n", m / 1000;
    printf "median of %d pairwise ratios cli/mbpoll = %.3f (limit %s)\n", n, r, l;
    exit (r > l) ? 1 : 0 }'
