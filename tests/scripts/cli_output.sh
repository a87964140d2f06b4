#!/bin/bash
# kvt4410-cli's output checked as a program's: standard output that can't be written, a dump
# onto a file system that refuses its bytes. $1: the build's bin/ folder.
set -u
BIN=${1:?usage: cli_output.sh BIN_DIR}
CLI=$BIN/kvt4410-cli
TMP=$(mktemp -d)
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$TMP"; }
trap cleanup EXIT

start_sim() { # name, options...
    local name=$1; shift
    "$BIN/kvt4410-sim" --link "$TMP/$name" "$@" >"$TMP/$name.out" 2>"$TMP/$name.err" &
    PIDS+=($!)
    for _ in $(seq 500); do [ -L "$TMP/$name" ] && return; sleep 0.01; done
    echo "FAIL: simulated module $name did not start"; cat "$TMP/$name.err"; exit 1
}
start_sim a
start_sim mute --no-reply
export KVT4410_PORTS="1=$TMP/a,2=$TMP/mute"

FAILS=0
fail() { echo "FAIL $1"; [ -f "$TMP/err" ] && cat "$TMP/err"; FAILS=$((FAILS + 1)); }
# name, wanted exit, wanted text on stderr, command... (stdout to /dev/full)
full() {
    local name=$1 want=$2 text=$3; shift 3
    "$CLI" "$@" >/dev/full 2>"$TMP/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then fail "$name: exit $got, want $want"; return; fi
    if ! grep -qF -- "$text" "$TMP/err"; then fail "$name: stderr lacks '$text'"; return; fi
    echo "ok   $name"
}
nospace="kvt4410-cli: cannot write standard output: No space left on device"
full "read into /dev/full" 7 "$nospace" read temp --port 1
full "watch into /dev/full" 7 "$nospace" watch --interval 0 --count 20 --port 1
full "ports into /dev/full" 7 "$nospace" ports
full "help into /dev/full" 7 "$nospace" --help
full "version into /dev/full" 7 "$nospace" --version
full "dump - into /dev/full" 7 "$nospace" dump - --port 1

# A good dump, then one the file system cuts short (a file-size limit of one block, which the
# port's lock file fits in, its signal ignored so that the write fails and the program goes
# on): the good file stays.
"$CLI" dump "$TMP/bench.json" --port 1 2>"$TMP/err" || fail "first dump"
[ "$(wc -c <"$TMP/bench.json")" -gt 1024 ] || fail "a dump fits in the one block: the limit below proves nothing"
cp "$TMP/bench.json" "$TMP/bench.copy"
(trap '' XFSZ; ulimit -f 1; exec "$CLI" dump "$TMP/bench.json" --port 1) 2>&1 | cat >"$TMP/err"
got=${PIPESTATUS[0]}
if [ "$got" -ne 7 ]; then fail "dump beyond the file-size limit: exit $got, want 7"
elif ! grep -qF "kvt4410-cli: cannot write $TMP/bench.json: " "$TMP/err"; then fail "dump beyond the limit: message"
elif ! cmp -s "$TMP/bench.json" "$TMP/bench.copy"; then fail "dump beyond the limit spoilt the older file"
elif [ "$(find "$TMP" -maxdepth 1 -name 'bench.json?*' | wc -l)" -ne 0 ]; then fail "dump left its temporary file"
else echo "ok   failed dump keeps the older file"; fi

# A missing folder is refused before the module is read: the silent module would cost 500 ms.
"$CLI" dump "$TMP/no/such/x.json" --port 2 >/dev/null 2>"$TMP/err"
got=$?
if [ "$got" -ne 7 ]; then fail "dump into a missing folder: exit $got, want 7"
elif ! grep -qF "kvt4410-cli: cannot write $TMP/no/such/x.json: " "$TMP/err"; then fail "dump into a missing folder: message"
else echo "ok   dump into a missing folder"; fi

# dump - : the configuration on stdout, no file named "-".
(cd "$TMP" && "$CLI" dump - --port 1 >"$TMP/stdout.json" 2>"$TMP/err") || fail "dump -"
if [ -e "$TMP/-" ]; then fail "dump - made a file named -"
elif ! cmp -s <(grep -v '"id"' "$TMP/stdout.json") <(grep -v '"id"' "$TMP/bench.json"); then fail "dump - differs from dump FILE"
else echo "ok   dump -"; fi

[ "$FAILS" -eq 0 ] && echo "all passed" || echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
