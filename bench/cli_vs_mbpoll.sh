#!/bin/bash
# Time per request of `kvt4410-cli watch` against mbpoll, both polling the two live temperature
# registers (0x0028, count 2: the same request 01 03 00 28 00 02) of one simulated module on one
# pseudo-terminal at 115200 bit/s, in alternating rounds of one run.
#
# mbpoll pauses its poll delay (-l, at least 10 ms) after every request, so its own time per
# request is taken at -l 10 and -l 20 and extrapolated to no delay: t0 = 2 * t(10) - t(20).
# The tool runs back to back (--interval 0). Process start-up is inside both figures.
#
# Usage: bench/cli_vs_mbpoll.sh [BIN_DIR]   (default: a Release build in build-bench/)
# Prints the figures and "ratio cli/mbpoll = R"; exits 1 when R > 1.25.
set -eu
source "$(dirname "$0")/lib.sh"
command -v mbpoll >/dev/null || { echo "mbpoll not installed (Debian package mbpoll)"; exit 2; }
ROUNDS=${ROUNDS:-3}
COUNT=${COUNT:-400}     # requests of the tool per round
SECONDS_MB=${SECONDS_MB:-4}

start_sim line --baud 115200
LINK=$TMP/line

# mbpoll at poll delay $1 for SECONDS_MB seconds: prints "requests microseconds".
mbpoll_run() {
    local t0 t1 n
    stamp t0
    timeout -s INT "$SECONDS_MB" mbpoll -m rtu -b 115200 -P none -a 1 -0 -t 4 -r 40 -c 2 -l "$1" -o 1 "$LINK" >"$TMP/mb.out" 2>&1 || true
    stamp t1
    n=$(grep -c '^\[41\]' "$TMP/mb.out" || true)
    echo "$n $((t1 - t0))"
}

cli_n=0; cli_us=0; m10_n=0; m10_us=0; m20_n=0; m20_us=0
for round in $(seq "$ROUNDS"); do
    stamp t0
    "$BIN/kvt4410-cli" watch --port "$LINK" --baud 115200 --interval 0 --count "$COUNT" >"$TMP/cli.csv"
    stamp t1
    lines=$(($(wc -l <"$TMP/cli.csv") - 1))
    [ "$lines" -eq "$COUNT" ] || { echo "watch printed $lines readings, not $COUNT"; exit 2; }
    cli_n=$((cli_n + COUNT)); cli_us=$((cli_us + t1 - t0))
    read -r n us < <(mbpoll_run 10); m10_n=$((m10_n + n)); m10_us=$((m10_us + us))
    read -r n us < <(mbpoll_run 20); m20_n=$((m20_n + n)); m20_us=$((m20_us + us))
    echo "round $round: cli $COUNT requests, mbpoll -l 10 $m10_n so far, -l 20 $m20_n so far"
done
[ "$m10_n" -gt 0 ] && [ "$m20_n" -gt 0 ] || { echo "mbpoll got no readings"; cat "$TMP/mb.out"; exit 2; }

awk -v cn="$cli_n" -v cu="$cli_us" -v an="$m10_n" -v au="$m10_us" -v bn="$m20_n" -v bu="$m20_us" 'BEGIN {
    cli = cu / cn / 1000; a = au / an / 1000; b = bu / bn / 1000; mb = 2 * a - b;
    printf "kvt4410-cli watch --interval 0: %.3f ms per request (%d requests)\n", cli, cn;
    printf "mbpoll -l 10: %.3f ms per request (%d), -l 20: %.3f ms (%d)\n", a, an, b, bn;
    printf "mbpoll without its poll delay: %.3f ms per request\n", mb;
    r = cli / mb;
    printf "ratio cli/mbpoll = %.3f (limit 1.25)\n", r;
    exit (r > 1.25) ? 1 : 0 }'
