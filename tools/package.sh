#!/usr/bin/env bash
# Builds the Debian packages kvt4410 (the window) and kvt4410-cli (command line and simulated
# module) as Debian builds them: dpkg-buildpackage with debhelper (debian/), on a copy of the
# sources in the output folder, so the tree stays clean and nothing lands beside it. Then
# lintian, the packaged programs' hardening and the packages' file lists and Depends.
# Usage: tools/package.sh [output folder]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
source tools/deps.sh
kvt_install_deps debhelper devscripts lintian

out=${1:-build-package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(sed -n 's/^project(kvt4410 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "debian/changelog is at $changelog_version, the project at $version: add a changelog entry (dch -v $version)" >&2
  exit 1
fi

# The sources as git sees them (tracked and new files, not what .gitignore leaves out), or
# everything but build folders outside a git checkout.
tree=$out/src/kvt4410-$version
rm -rf "$out/src"
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | xargs -0 cp -a --parents -t "$tree"
else
  tar -c --exclude='./build*' --exclude='./obj-*' . | tar -x -C "$tree"
fi

rm -f "$out"/kvt4410*_"$version"_*.deb "$out"/kvt4410*_"$version"_*.ddeb "$out"/kvt4410_"$version"_*.changes \
  "$out"/kvt4410_"$version"_*.buildinfo
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
echo "== dpkg-buildpackage -us -uc -b in $tree (log: $out/build.log)"
if ! (cd "$tree" && dpkg-buildpackage -us -uc -b -j"$jobs") > "$out/build.log" 2>&1; then
  tail -40 "$out/build.log"
  echo "dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
fi
mv "$out"/src/kvt4410*_"$version"_* "$out"/
debs=("$out"/kvt4410_"$version"_*.deb "$out"/kvt4410-cli_"$version"_*.deb)

status=0
echo
echo "== lintian -I -E --pedantic"
lintian -I -E --pedantic --tag-display-limit 0 "$out"/kvt4410*_"$version"_*.deb | tee "$out/lintian.log" || true
if grep -qE '^[EW]: ' "$out/lintian.log"; then
  echo "lintian: errors or warnings above" >&2
  status=1
fi

echo
echo "== hardening-check on the packaged programs"
unpacked=$out/unpacked
rm -rf "$unpacked"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
# Debian 12's dpkg-buildflags has no control-flow or stack-clash protection to give.
hardening-check --nocfprotection "$unpacked"/usr/bin/* || status=1
# -D_FORTIFY_SOURCE reaches the compiler (a program that calls no protectable function shows
# "unknown" above).
if grep -q -- '-D_FORTIFY_SOURCE=2' "$out/build.log"; then echo "-D_FORTIFY_SOURCE=2 is in the build log"
else echo "-D_FORTIFY_SOURCE=2 is not in the build log" >&2; status=1; fi

echo
echo "== file lists and Depends"
KVT4410_SOURCE_DIR=$src bash tests/scripts/packages.sh --debs "$out" || status=1

echo
for deb in "${debs[@]}"; do
  echo "== $(basename "$deb")"
  dpkg-deb -f "$deb" Package Version Architecture Depends Recommends
done
echo
echo "Packages in $out:"
ls -1 "${debs[@]}"
echo "The command line alone:  apt install ${debs[1]}"
echo "The window:              apt install ${debs[0]}"
exit $status
