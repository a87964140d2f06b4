#!/bin/bash
# kvt4410-cli as a program against kvt4410-sim programs: exit codes, stderr lines, and a clone
# of one module's configuration onto another. $1: the build's bin/ folder.
set -u
BIN=${1:?usage: cli_sim.sh BIN_DIR}
CLI=$BIN/kvt4410-cli
TMP=$(mktemp -d)
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$TMP"; }
trap cleanup EXIT

start_sim() { # name, options...
    local name=$1; shift
    "$BIN/kvt4410-sim" --link "$TMP/$name" "$@" >"$TMP/$name.out" 2>"$TMP/$name.err" &
    PIDS+=($!)
}
wait_sims() { # names: each module's link appears once it is up; they start side by side
    local name
    for name in "$@"; do
        for _ in $(seq 500); do [ -L "$TMP/$name" ] && continue 2; sleep 0.01; done
        echo "FAIL: simulated module $name did not start"; cat "$TMP/$name.err"; exit 1
    done
}
start_sim a
start_sim b --address 9 --baud 19200
start_sim mute --no-reply
start_sim crc --corrupt-crc
start_sim slow --reply-delay 300
start_sim junk --noise-burst 200
wait_sims a b mute crc slow junk
export KVT4410_PORTS="1=$TMP/a,2=$TMP/b,3=$TMP/mute,4=$TMP/crc,5=$TMP/slow,6=$TMP/junk"

G=
FAILS=0
check() { # name, wanted exit, wanted text on stderr (or ""), command...
    local name=$1 want=$2 text=$3; shift 3
    "$CLI" "$@" >"$TMP/out$G" 2>"$TMP/err$G"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL $name: exit $got, want $want"; cat "$TMP/err$G"; FAILS=$((FAILS + 1)); return
    fi
    if [ -n "$text" ] && ! grep -qF -- "$text" "$TMP/err$G"; then
        echo "FAIL $name: stderr lacks '$text'"; cat "$TMP/err$G"; FAILS=$((FAILS + 1)); return
    fi
    if [ "$want" -ne 0 ] && [ "$(wc -l <"$TMP/err$G")" -ne 1 ]; then
        echo "FAIL $name: not one line on stderr"; cat "$TMP/err$G"; FAILS=$((FAILS + 1)); return
    fi
    echo "ok   $name"
}

# The faulty modules wait out their time-outs beside the checks of a and b: their own files.
(
    G=.faults
    FAILS=0
    check "no reply" 2 "no reply within 200 ms" get address --port 3 --timeout 200
    check "bad crc" 4 "CRC" get address --port 4
    check "no such port" 5 "no such port" get address --port 8
    check "slow reply waited for" 0 "" get address --port 5 --timeout 1000
    check "slow reply not yet there" 2 "no reply within 100 ms" get address --port 5 --timeout 100
    check "noise burst" 4 "CRC" get address --port 6
    echo "$FAILS" >"$TMP/faults.count"
) >"$TMP/faults.log" &
FAULTS_PID=$!

check "help" 0 "" --help
check "usage" 1 "unknown command" fly --port 1
check "read" 0 "" read temp --port 1
check "exception" 3 "illegal data address" raw 01 03 00 20 00 01 --port 1
check "refused value" 6 "Invalid or out-of-range value!" set upper 4000 --ch 1 --port 1

"$CLI" set input-type 4~20mA --ch 1 --port 1 && "$CLI" set interval 30 --port 1 && "$CLI" set out-lower -20 --out 3 --port 1 \
    || { echo "FAIL: configuring module a"; FAILS=$((FAILS + 1)); }
check "dump a" 0 "" dump "$TMP/a.json" --port 1
check "apply onto b" 0 "" apply "$TMP/a.json" --port 2 --address 9 --baud 19200
head -c 200 "$TMP/a.json" >"$TMP/cut.json"
check "apply a truncated file" 1 "cut.json: not valid JSON at line" apply "$TMP/cut.json" --port 2 --address 9 --baud 19200
check "dump b" 0 "" dump "$TMP/b.json" --port 2 --address 9 --baud 19200
# Alike but for the hardware ID and the line settings, which apply left alone.
strip() { grep -v '"id"' "$1" | sed '/"comm"/,/}/d'; }
if diff <(strip "$TMP/a.json") <(strip "$TMP/b.json") >"$TMP/diff"; then echo "ok   clone"
else echo "FAIL clone:"; cat "$TMP/diff"; FAILS=$((FAILS + 1)); fi
[ "$("$CLI" get input-type --ch 1 --port 2 --address 9 --baud 19200)" = "4~20mA" ] && echo "ok   clone read back" \
    || { echo "FAIL clone read back"; FAILS=$((FAILS + 1)); }

wait "$FAULTS_PID"
cat "$TMP/faults.log"
FAILS=$((FAILS + $(cat "$TMP/faults.count" 2>/dev/null || echo 1)))
[ "$FAILS" -eq 0 ] && echo "all passed" || echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
