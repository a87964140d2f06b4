#!/usr/bin/env bash
# Takes docs/splash.png and docs/main-window.png from the real program under Xvfb, with a
# simulated module on port 1 so that the load finds a port; then docs/laptop-1366x768.png, the
# whole of a 1366x768 screen with the window after a few reads; and docs/main-window-en.png, the
# window in English (--lang en) after the same reads.
# Usage: tools/screenshots.sh [build folder]   (default: build; built here if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/bin/kvt4410" ] || [ ! -x "$build/bin/kvt4410-sim" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_TESTS=OFF
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target kvt4410 kvt4410-sim
fi

work=$(mktemp -d /tmp/kvt4410-shots.XXXXXX)
link="$work/kvt-sim"
"$build/bin/kvt4410-sim" --link "$link" > "$work/sim.out" 2> "$work/sim.log" &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
# A fresh settings store, so the pictures show a first start.
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
KVT4410_PORTS="1=$link" KVT4410_SCREENSHOTS="$work/out" \
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/bin/kvt4410"

# A laptop screen, with traffic in the monitor.
rm -rf "$work/config"
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
KVT4410_PORTS="1=$link" KVT4410_SCREENSHOTS="$work/laptop" KVT4410_SCREENSHOT_TRAFFIC=1 \
  xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" "$build/bin/kvt4410"

# The window in English, with the same traffic, on a screen just large enough for it.
rm -rf "$work/config"
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
KVT4410_PORTS="1=$link" KVT4410_SCREENSHOTS="$work/english" KVT4410_SCREENSHOT_TRAFFIC=1 \
  xvfb-run -a -s "-screen 0 760x880x24 -dpi 96" "$build/bin/kvt4410" --lang en

mkdir -p docs
cp "$work/out/splash.png" docs/splash.png
cp "$work/out/main-window.png" docs/main-window.png
cp "$work/laptop/screen.png" docs/laptop-1366x768.png
cp "$work/english/screen.png" docs/main-window-en.png
echo "Wrote docs/splash.png, docs/main-window.png, docs/laptop-1366x768.png and docs/main-window-en.png"
