#!/usr/bin/env bash
# Renders data/icons/kvt4410.svg into the hicolor PNG sizes kept in data/icons/hicolor.
# Run after changing the SVG and commit the PNGs: the build uses them as they are.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
svg=data/icons/kvt4410.svg
for size in 16 22 24 32 48 64 128 256; do
  out=data/icons/hicolor/${size}x${size}/apps/kvt4410.png
  mkdir -p "$(dirname "$out")"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$out"
  echo "$out"
done
