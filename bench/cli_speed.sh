#!/bin/bash
# The command line at the line's own speed, side by side with a small libmodbus client doing
# the same exchanges (bench/mbclient, built here from libmodbus-dev), against one simulated
# module at 115200 and at 9600 bit/s, no parity:
#   dump, apply       the frames kvt4410-cli sent (from --verbose), replayed by the client
#   get address       one read of 0x001E; also with --guard 0 and against mbpoll -1
#   watch             --interval 0 for WATCH polls (default 200), also with --guard 0; the
#                     client reads the same registers as often
#   detect            finding the module, against the line's floor for its tries (for each rate
#                     tried, the probe and the reply it would get, with their 3.5-character gaps)
# After a warm-up, PAIRS (default 7) alternating pairs; each figure is a median, each ratio the
# median of the pairwise ratios. Prints a table of ms and ratios; exits 0.
#
# Usage: bench/cli_speed.sh [BIN_DIR]   (default: a Release build in build-bench/)
# Installs libmodbus-dev (and mbpoll) with apt-get when missing: needs root then.
set -eu
cd "$(dirname "$0")/.."
for p in libmodbus-dev mbpoll pkg-config; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        [ "$(id -u)" -eq 0 ] || { echo "missing $p: run as root, or apt-get install $p"; exit 2; }
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
    fi
done
source bench/lib.sh
PAIRS=${PAIRS:-7}
WATCH=${WATCH:-200}
MB=$TMP/mbclient
cc -O2 -o "$MB" bench/mbclient/mbclient.c $(pkg-config --cflags --libs libmodbus)

# Wall time of one command in µs; its output in $TMP/last.out, stderr in $TMP/last.err.
time_us() {
    local t0 t1
    stamp t0
    "$@" >"$TMP/last.out" 2>"$TMP/last.err" || { echo "failed: $*"; cat "$TMP/last.err"; exit 2; }
    stamp t1
    echo $((t1 - t0))
}
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# pair NAME "A command" "B command": PAIRS alternating pairs; prints "NAME a_ms b_ms ratio".
pair() {
    local name=$1 a=$2 b=$3 ta tb i
    : >"$TMP/pairs"
    eval "time_us $a" >/dev/null
    eval "time_us $b" >/dev/null
    for i in $(seq "$PAIRS"); do
        if [ $((i % 2)) -eq 1 ]; then ta=$(eval "time_us $a"); tb=$(eval "time_us $b")
        else tb=$(eval "time_us $b"); ta=$(eval "time_us $a"); fi
        echo "$ta $tb" >>"$TMP/pairs"
    done
    printf "%-44s %10.1f %10.1f %7.3f\n" "$name" \
        "$(awk '{print $1 / 1000}' "$TMP/pairs" | median)" "$(awk '{print $2 / 1000}' "$TMP/pairs" | median)" \
        "$(awk '{printf "%.6f\n", $1 / $2}' "$TMP/pairs" | median)"
}

# The request frames (without CRC) a kvt4410-cli run sent, from its --verbose lines.
frames_of() {
    "$@" --verbose 2>&1 >/dev/null | awk '/^Sent: $/ {getline; print}' | awk '{NF -= 2; print}'
}

for BAUD in 115200 9600; do
    start_sim "m$BAUD" --baud "$BAUD"
    L=$TMP/m$BAUD
    CLI="$BIN/kvt4410-cli --port $L --baud $BAUD"
    $CLI dump "$TMP/cfg.json" >/dev/null
    frames_of $CLI dump "$TMP/cfg.json" >"$TMP/dump.frames"
    frames_of $CLI apply "$TMP/cfg.json" >"$TMP/apply.frames"
    $CLI get address --verbose 2>&1 >/dev/null | awk '/^Sent: $/ {getline; NF -= 2; print}' >"$TMP/get.frames"
    $CLI watch --interval 0 --count 1 --verbose 2>&1 >/dev/null | awk '/^Sent: $/ {getline; NF -= 2; print}' \
        >"$TMP/watch.frames"
    for f in dump apply get watch; do
        [ -s "$TMP/$f.frames" ] || { echo "no request frames found in the $f run's --verbose lines"; exit 2; }
    done
    echo "== $BAUD bit/s: $(wc -l <"$TMP/dump.frames") dump exchanges, $(wc -l <"$TMP/apply.frames") apply exchanges"
    printf "%-44s %10s %10s %7s\n" "work" "A ms" "B ms" "A/B"
    pair "dump: cli / libmodbus" "$CLI dump $TMP/out.json" "$MB $L $BAUD $TMP/dump.frames"
    pair "apply: cli / libmodbus" "$CLI apply $TMP/cfg.json" "$MB $L $BAUD $TMP/apply.frames"
    pair "get address: cli / libmodbus" "$CLI get address" "$MB $L $BAUD $TMP/get.frames"
    pair "get address: cli / mbpoll" "$CLI get address" \
        "mbpoll -m rtu -b $BAUD -P none -a 1 -t 4 -0 -1 -q -r 30 -c 1 $L"
    pair "get address: cli --guard 0 / mbpoll" "$CLI --guard 0 get address" \
        "mbpoll -m rtu -b $BAUD -P none -a 1 -t 4 -0 -1 -q -r 30 -c 1 $L"
    pair "watch x$WATCH: cli / libmodbus" "$CLI watch --interval 0 --count $WATCH" \
        "$MB $L $BAUD $TMP/watch.frames $WATCH"
    pair "watch x$WATCH: cli --guard 0 / libmodbus" "$CLI --guard 0 watch --interval 0 --count $WATCH" \
        "$MB $L $BAUD $TMP/watch.frames $WATCH"
    stop_sims
done

# detect: the module at 115200, found after every lower rate of the list was tried.
start_sim d --baud 115200 --strict-line
D=$TMP/d
"$BIN/kvt4410-cli" detect --ports "$D" >"$TMP/det.out" 2>"$TMP/det.err"
# Each try: the probe (8 bytes), the 15-byte reply it would get and two 3.5-character gaps.
sed -n 's/.*Trying: .*baud rate = \([0-9]*\).*/\1/p' "$TMP/det.err" >"$TMP/rates"
[ -s "$TMP/rates" ] || { echo "no rates found in detect's lines"; exit 2; }
floor=$(awk '{ms += 10 * (8 + 15 + 7) * 1000 / $1} END {printf "%.0f", ms}' "$TMP/rates")
: >"$TMP/det"
for i in $(seq "$PAIRS"); do time_us "$BIN/kvt4410-cli" detect --ports "$D" >>"$TMP/det"; done
d=$(awk '{print $1 / 1000}' "$TMP/det" | median)
echo "== detect, module at 115200 ($(wc -l <"$TMP/rates") rates tried)"
printf "%-44s %10.1f %10.1f %7.3f\n" "detect: cli / line floor" "$d" "$floor" "$(awk -v a="$d" -v b="$floor" 'BEGIN {print a / b}')"
