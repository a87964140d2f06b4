#!/usr/bin/env bash
# Brings i18n/kvt4410_en.ts up to date with the sources' translatable texts (new ones come in
# unfinished; fill in their English in Qt Linguist or the file itself). lupdate is not on the
# PATH on Debian: its path comes from a configured build folder (default build-test).
# Usage: tools/update-translations.sh [BUILD_DIR] [extra lupdate options]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
[ $# -gt 0 ] && shift
if [ ! -s "$build/lupdate-path" ]; then
  echo "no $build/lupdate-path: configure a build first (./test, or cmake -S . -B $build)" >&2
  exit 1
fi
lupdate=$(cat "$build/lupdate-path")
exec "$lupdate" -locations none -source-language zh_CN -target-language en -no-obsolete "$@" src cli -ts i18n/kvt4410_en.ts
