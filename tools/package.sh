#!/usr/bin/env bash
# Builds the Debian package: a Release build without sanitizers in its own folder, cpack -G DEB,
# then the package's contents and control fields. The package lands in the build folder.
# Usage: tools/package.sh [build folder]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
kvt_install_deps

build=${1:-build-package}
# Sanitizers and fuzzing instrumentation off even if an old cache had them on: the package's
# Depends would name their runtimes.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_TESTS=OFF \
  -DKVT_SANITIZE=OFF -DKVT_FUZZ_INSTRUMENT=OFF
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
rm -f "$build"/kvt4410_*.deb
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/kvt4410_*.deb)
echo
echo "== $deb: contents (dpkg-deb -c)"
dpkg-deb -c "$deb"
echo
echo "== $deb: control (dpkg-deb -I)"
dpkg-deb -I "$deb"

depends=$(dpkg-deb -f "$deb" Depends)
if grep -qE 'lib(a|ub|t|l)san' <<<"$depends"; then
  echo "Depends names a sanitizer runtime: $depends" >&2
  exit 1
fi
echo
echo "Install it with:  apt install ./$deb"
