#!/bin/bash
# Many modules at once, each on a simulated module of its own (kvt4410-sim processes):
#  1. `detect --ports 1-8` over 8 modules at 8 different rates (--strict-line), side by side,
#     against `detect --ports 8` on the slowest of them to find (115200 bit/s: every lower rate
#     is tried first) scanned alone. Bound: at most 1.3 x.
#  2. `apply FILE --port 1-8` to 8 modules at 9600 bit/s at once, against `apply FILE --port 1`
#     to one alone. Bound: at most 1.5 x.
# Each figure is the median of RUNS runs (default 5) of each side, alternating.
#
# Usage: bench/many_ports.sh [BIN_DIR]   (default: a Release build in build-bench/)
# Exits 1 when a ratio is above its bound.
set -eu
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-5}
CLI=$BIN/kvt4410-cli

# Wall time of one command in µs; the command must exit 0.
timed() {
    local t0 t1
    stamp t0
    "$@" >"$TMP/run.out" 2>"$TMP/run.err" || { echo "failed: $*"; cat "$TMP/run.out" "$TMP/run.err"; exit 2; }
    stamp t1
    echo $((t1 - t0))
}
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Alternating runs of two commands (the first few words name them); prints "median_a median_b".
compare() { # runs, then the two commands separated by --
    local a=() b=() seen=0 w
    for w in "$@"; do
        if [ "$w" = "--" ]; then seen=1; continue; fi
        if [ $seen -eq 0 ]; then a+=("$w"); else b+=("$w"); fi
    done
    : >"$TMP/a"; : >"$TMP/b"
    for i in $(seq "$RUNS"); do
        if [ $((i % 2)) -eq 1 ]; then timed "${a[@]}" >>"$TMP/a"; timed "${b[@]}" >>"$TMP/b";
        else timed "${b[@]}" >>"$TMP/b"; timed "${a[@]}" >>"$TMP/a"; fi
    done
    echo "$(median <"$TMP/a") $(median <"$TMP/b")"
}

FAIL=0
report() { # label, together µs, alone µs, bound, command
    awk -v l="$1" -v t="$2" -v a="$3" -v b="$4" -v c="$5" 'BEGIN {
        r = t / a;
        printf "%s: side by side %.0f ms, alone %.0f ms, ratio %.2f (limit %s)\n  %s\n", l, t / 1000, a / 1000, r, b, c;
        exit (r > b) ? 1 : 0 }' || FAIL=1
}

# 1. detect: 8 modules at 8 rates.
RATES=(1200 2400 4800 9600 19200 38400 57600 115200)
PORTS=
for i in "${!RATES[@]}"; do
    n=$((i + 1))
    start_sim "m$n" --strict-line --baud "${RATES[$i]}"
    PORTS="${PORTS:+$PORTS,}$n=$TMP/m$n"
done
export KVT4410_PORTS=$PORTS
"$CLI" detect --ports 1-8 >"$TMP/found" 2>/dev/null || { echo "detect found nothing"; exit 2; }
[ "$(wc -l <"$TMP/found")" -eq 8 ] || { echo "detect found not all 8:"; cat "$TMP/found"; exit 2; }
for i in "${!RATES[@]}"; do
    grep -q "^port $((i + 1)) (.*) baud ${RATES[$i]}\$" "$TMP/found" || { echo "port $((i + 1)) not at ${RATES[$i]}:"; cat "$TMP/found"; exit 2; }
done
read -r together alone < <(compare "$CLI" detect --ports 1-8 -- "$CLI" detect --ports 8)
report "detect, 8 modules at 8 rates" "$together" "$alone" 1.3 "$CLI detect --ports 1-8  against  $CLI detect --ports 8"
stop_sims

# 2. apply: 8 modules at 9600 bit/s.
PORTS=
for n in $(seq 8); do
    start_sim "a$n"
    PORTS="${PORTS:+$PORTS,}$n=$TMP/a$n"
done
export KVT4410_PORTS=$PORTS
"$CLI" set interval 30 --port 1 && "$CLI" set input-type 4~20mA --ch 1 --port 1
"$CLI" dump "$TMP/conf.json" --port 1
read -r together alone < <(compare "$CLI" apply "$TMP/conf.json" --port 1-8 -- "$CLI" apply "$TMP/conf.json" --port 1)
report "apply, 8 modules at once" "$together" "$alone" 1.5 "$CLI apply FILE --port 1-8  against  $CLI apply FILE --port 1"
exit $FAIL
