#!/usr/bin/env bash
# The trend window's figures, span "全部", in one run of a Release build (build-bench/perf):
# (a) one sample added and both channels' decimated lines rebuilt, (b) the curves handed to the
# chart and the chart view painted offscreen, each with 10,000 and with 1,000,000 samples
# recorded, and (c) the resident memory the record grew by from empty to 1,000,000 samples.
# Bounds: medians (a) <= 1 ms, (b) <= 20 ms, each ratio 1,000,000 / 10,000 <= 2, (c) <= 40 bytes a
# sample.
# Exit 1 when one misses.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench/perf
cmake -S bench/perf -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kvt-bench >/dev/null
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/kvt4410-trend.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
"$build/bin/kvt-bench" trend >"$work/trend.txt" 2>/dev/null
val() { sed -n "s/^$1 //p" "$work/trend.txt"; }
a1=$(val trend_add_ms_10000); a2=$(val trend_add_ms_1000000)
p1=$(val trend_paint_ms_10000); p2=$(val trend_paint_ms_1000000)
awk -v r0="$(val trend_rss_kb_empty)" -v r1="$(val trend_rss_kb)" -v a1="$a1" -v a2="$a2" -v p1="$p1" -v p2="$p2" -v n1="$(val trend_points_10000)" -v n2="$(val trend_points_1000000)" 'BEGIN {
    fails = 0
    printf "points drawn, both channels: %d at 10,000 samples, %d at 1,000,000\n", n1, n2
    printf "%s (a) add one sample: %.4f ms at 10,000, %.4f ms at 1,000,000 (bound <= 1 ms)\n", (a1 <= 1 && a2 <= 1) ? "PASS" : "FAIL", a1, a2
    fails += !(a1 <= 1 && a2 <= 1)
    printf "%s (a) ratio 1,000,000 / 10,000: %.2f (bound <= 2)\n", (a2 / a1 <= 2) ? "PASS" : "FAIL", a2 / a1
    fails += !(a2 / a1 <= 2)
    printf "%s (b) paint the chart: %.2f ms at 10,000, %.2f ms at 1,000,000 (bound <= 20 ms)\n", (p1 <= 20 && p2 <= 20) ? "PASS" : "FAIL", p1, p2
    fails += !(p1 <= 20 && p2 <= 20)
    printf "%s (b) ratio 1,000,000 / 10,000: %.2f (bound <= 2)\n", (p2 / p1 <= 2) ? "PASS" : "FAIL", p2 / p1
    fails += !(p2 / p1 <= 2)
    b = (r1 - r0) * 1024 / 1000000
    printf "%s (c) memory: %.1f MB empty, %.1f MB at 1,000,000 samples: %.1f bytes a sample (bound <= 40)\n", (b <= 40) ? "PASS" : "FAIL", r0 / 1024, r1 / 1024, b
    fails += !(b <= 40)
    exit fails > 0 }'
