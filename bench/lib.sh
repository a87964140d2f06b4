# Sourced by the bench scripts that time kvt4410-cli against simulated modules, after `set -eu`,
# with the script's arguments: BIN from $1, or a Release build in build-bench/; a scratch folder
# TMP; simulated modules started by start_sim and stopped on exit.
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=${1:-}
if [ -z "$BIN" ]; then
    cmake -S "$HERE" -B "$HERE/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_TESTS=OFF >/dev/null
    cmake --build "$HERE/build-bench" --target kvt4410-cli kvt4410-sim >/dev/null
    BIN=$HERE/build-bench/bin
fi

TMP=$(mktemp -d)
PIDS=()
stop_sims() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null || true; PIDS=(); }
cleanup() { stop_sims; rm -rf "$TMP"; }
trap cleanup EXIT

# A simulated module whose line is the link $TMP/NAME, once it is up. Usage: start_sim NAME [OPTIONS...]
start_sim() {
    local name=$1; shift
    "$BIN/kvt4410-sim" --link "$TMP/$name" "$@" >"$TMP/$name.out" 2>"$TMP/$name.err" &
    PIDS+=($!)
    for _ in $(seq 50); do [ -L "$TMP/$name" ] && return 0; sleep 0.1; done
    echo "simulated module $name did not start"; cat "$TMP/$name.err"; exit 2
}

# The time in microseconds into the variable named: no subshell and no `date` process, so
# what a run is timed by costs it nothing (a forked `date` adds a millisecond or two to each).
stamp() { printf -v "$1" '%s' "${EPOCHREALTIME/[.,]/}"; }
