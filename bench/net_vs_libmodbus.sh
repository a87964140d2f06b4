#!/bin/bash
# Time per request of `kvt4410-cli watch --interval 0 --count COUNT` over modbus+tcp:// and over
# rtu+tcp:// against the simulated module's listeners on loopback, side by side with a libmodbus
# Modbus TCP loop (modbus_new_tcp, bench/mbtcp_loop.c) reading the same two registers from the
# same listener. Rounds alternate the three; each figure is the median of its rounds, and the
# ratio the median of each round's pair modbus+tcp / libmodbus. Process start-up and the
# connection are inside every figure. Over rtu+tcp the quiet time after each poll (--guard, 20 ms)
# is part of the request, as on a serial line.
#
# Usage: bench/net_vs_libmodbus.sh [BIN_DIR]   (default: a Release build in build-bench/)
# Prints the figures and "ratio modbus+tcp/libmodbus = R"; exits 1 when R > 1.3.
set -eu
source "$(dirname "$0")/lib.sh"
pkg-config --exists libmodbus || { echo "libmodbus not installed (Debian package libmodbus-dev)"; exit 2; }
ROUNDS=${ROUNDS:-7}
COUNT=${COUNT:-2000}
RTU_COUNT=${RTU_COUNT:-200} # over rtu+tcp each request also waits its quiet time

cc -O2 -o "$TMP/mbtcp_loop" "$HERE/bench/mbtcp_loop.c" $(pkg-config --cflags --libs libmodbus)

"$BIN/kvt4410-sim" --listen 127.0.0.1:0 --listen-mbap 127.0.0.1:0 >"$TMP/net.out" 2>"$TMP/net.err" &
PIDS+=($!)
for _ in $(seq 50); do [ "$(wc -l <"$TMP/net.out")" -ge 3 ] && break; sleep 0.1; done
RTU=$(sed -n 2p "$TMP/net.out"); MBTCP=$(sed -n 3p "$TMP/net.out")
[ -n "$MBTCP" ] || { echo "simulated module did not listen"; cat "$TMP/net.err"; exit 2; }
PORT=${MBTCP##*:}

# Runs the command, checks its count of readings, prints microseconds per request.
per_request() { # count command...
    local n=$1 t0 t1 got; shift
    stamp t0; "$@" >"$TMP/run.out"; stamp t1
    got=$(tail -n +2 "$TMP/run.out" | wc -l)
    [ "$1" = "$TMP/mbtcp_loop" ] && got=$(cat "$TMP/run.out")
    [ "$got" -eq "$n" ] || { echo "$* gave $got readings, not $n"; exit 2; }
    echo $(((t1 - t0) / n))
}

: >"$TMP/rounds"
for round in $(seq "$ROUNDS"); do
    m=$(per_request "$COUNT" "$BIN/kvt4410-cli" watch --port "$MBTCP" --interval 0 --count "$COUNT")
    l=$(per_request "$COUNT" "$TMP/mbtcp_loop" 127.0.0.1 "$PORT" "$COUNT")
    r=$(per_request "$RTU_COUNT" "$BIN/kvt4410-cli" watch --port "$RTU" --interval 0 --count "$RTU_COUNT")
    echo "round $round: modbus+tcp $m us, libmodbus $l us, rtu+tcp $r us per request"
    echo "$m $l $r" >>"$TMP/rounds"
done

awk -v rounds="$ROUNDS" '
function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ m[NR] = $1; l[NR] = $2; r[NR] = $3; q[NR] = $1 / $2 }
END {
    printf "kvt4410-cli watch over modbus+tcp://: %.3f ms per request (median of %d rounds)\n", median(m, NR) / 1000, NR;
    printf "libmodbus modbus_read_registers loop: %.3f ms per request\n", median(l, NR) / 1000;
    printf "kvt4410-cli watch over rtu+tcp://: %.3f ms per request (its quiet time included)\n", median(r, NR) / 1000;
    ratio = median(q, NR);
    printf "ratio modbus+tcp/libmodbus = %.3f (median of the pairs; limit 1.3)\n", ratio;
    exit (ratio > 1.3) ? 1 : 0 }' "$TMP/rounds"
