#!/bin/bash
# The Debian packages' file lists and dependency fields, offline.
#   packages.sh BIN_DIR      this build's `cmake --install` split as debian/*.install split it,
#                            Depends as debian/control and dpkg-shlibdeps make them (the suite)
#   packages.sh --debs DIR   the same checks on the .deb files that tools/package.sh built
# The window's package holds the window, its desktop entry, icons and manual page and depends
# on Qt's translations; the command line's holds kvt4410-cli and kvt4410-sim and their manual
# pages, and nothing of it may pull in Qt's GUI, Widgets or OpenGL.
set -u
SRC=${KVT4410_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
DEB=$SRC/debian
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

FAILS=0
fail() { echo "FAIL $*"; FAILS=$((FAILS + 1)); }
ok() { echo "ok   $*"; }

PACKAGES=(kvt4410 kvt4410-cli)
ICONS="usr/share/icons/hicolor/scalable/apps/kvt4410.svg"
for size in 16 22 24 32 48 64 128 256; do ICONS+=" usr/share/icons/hicolor/${size}x${size}/apps/kvt4410.png"; done
declare -A WANT=(
    [kvt4410]="usr/bin/kvt4410 usr/share/applications/kvt4410.desktop $ICONS usr/share/man/man1/kvt4410.1.gz"
    [kvt4410-cli]="usr/bin/kvt4410-cli usr/bin/kvt4410-sim usr/share/man/man1/kvt4410-cli.1.gz usr/share/man/man1/kvt4410-sim.1.gz"
)
NO_DESKTOP='^(libqt6gui|libqt6widgets|libqt6opengl|libqt6charts|libgl[^i]|libegl|libopengl|libx11|libxcb)'

# One field of one binary package's stanza in debian/control, continuation lines joined.
control_field() { # package, field
    awk -v pkg="$1" -v f="$2" '
        /^Package:/ { on = ($2 == pkg) }
        on && /^[^ \t]/ { take = (index($0, f ":") == 1); if (take) { sub("^" f ":[ \t]*", ""); printf "%s", $0 } ; next }
        on && take && /^[ \t]/ { gsub(/^[ \t]+/, " "); printf "%s", $0 }
    ' "$DEB/control"
}
names() { # relation field on stdin: the package names, one a line
    tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/\[.*\]//; s/^[ \t]+//; s/[ \t]+$//' | grep -v '^$'
}

VERSION=$(sed -n 's/^project(kvt4410 VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
CHANGELOG_VERSION=$(sed -n '1s/^kvt4410 (\([^)]*\)).*/\1/p' "$DEB/changelog")
if [ -n "$VERSION" ] && [ "$CHANGELOG_VERSION" = "$VERSION" ]; then ok "debian/changelog version $VERSION is the project's"
else fail "debian/changelog version '$CHANGELOG_VERSION', project '$VERSION'"; fi

listed=$(sed -n 's/^Package:[ \t]*//p' "$DEB/control" | sort | tr '\n' ' ')
[ "$listed" = "kvt4410 kvt4410-cli " ] && ok "debian/control: packages $listed" || fail "debian/control packages: $listed"

# Each package's files (relative paths, documentation folder aside) into $TMP/PKG.files and its
# Depends into $TMP/PKG.depends.
if [ "${1:-}" = "--debs" ]; then
    DIR=${2:?usage: packages.sh --debs DIR}
    for p in "${PACKAGES[@]}"; do
        debs=("$DIR"/"${p}"_*.deb)
        if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "$DIR: want one ${p}_*.deb, found ${#debs[@]}"; continue; fi
        deb=${debs[0]}
        dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$TMP/$p.all"
        grep -v "^usr/share/doc/" "$TMP/$p.all" >"$TMP/$p.files"
        dpkg-deb -f "$deb" Depends >"$TMP/$p.depends"
        for f in Recommends Suggests Pre-Depends Enhances; do dpkg-deb -f "$deb" "$f"; done >"$TMP/$p.relations"
        for doc in copyright changelog.gz; do
            grep -qx "usr/share/doc/$p/$doc" "$TMP/$p.all" && ok "$p: usr/share/doc/$p/$doc" || fail "$p: no usr/share/doc/$p/$doc"
        done
        got=$(dpkg-deb -f "$deb" Version)
        [ "$got" = "$VERSION" ] && ok "$p: Version $got" || fail "$p: Version '$got', want '$VERSION'"
    done
else
    BIN=${1:?usage: packages.sh BIN_DIR | --debs DIR}
    BUILD=$(cd "$BIN/.." && pwd)
    STAGE=$TMP/stage
    if ! DESTDIR=$STAGE cmake --install "$BUILD" --prefix /usr >"$TMP/install.log" 2>&1; then
        cat "$TMP/install.log"; echo "FAIL cmake --install"; exit 1
    fi
    (cd "$STAGE" && find . ! -type d | sed 's|^\./||' | sort) >"$TMP/staged"
    # What dh_install takes: each line of debian/PKG.install a file or a folder, relative to the
    # staged root; debian/not-installed names what no package takes.
    claim() { # list file: the staged files its patterns name
        grep -vE '^[ \t]*(#|$)' "$1" | while read -r pattern _; do
            (cd "$STAGE" && for m in $pattern; do
                if [ -d "$m" ]; then find "$m" ! -type d; elif [ -e "$m" ] || [ -L "$m" ]; then echo "$m"
                else echo "MISSING:$m"; fi
            done)
        done | sort
    }
    : >"$TMP/claimed"
    for p in "${PACKAGES[@]}"; do
        claim "$DEB/$p.install" >"$TMP/$p.claim"
        if grep -q '^MISSING:' "$TMP/$p.claim"; then
            fail "debian/$p.install names what the build does not install: $(sed -n 's/^MISSING://p' "$TMP/$p.claim" | tr '\n' ' ')"
        fi
        grep -v '^MISSING:' "$TMP/$p.claim" >"$TMP/$p.files"
        cat "$TMP/$p.files" >>"$TMP/claimed"
    done
    [ -f "$DEB/not-installed" ] && claim "$DEB/not-installed" | grep -v '^MISSING:' >>"$TMP/claimed"
    # dh_missing (compat 13) fails on a file no package takes; two packages must not take one.
    unclaimed=$(sort -u "$TMP/claimed" | comm -13 - "$TMP/staged" | tr '\n' ' ')
    [ -z "$unclaimed" ] && ok "every installed file is in a package or in debian/not-installed" \
        || fail "installed but in no package: $unclaimed"
    twice=$(sort "$TMP/claimed" | uniq -d | tr '\n' ' ')
    [ -z "$twice" ] && ok "no file in two packages" || fail "in two packages: $twice"

    # Depends: the control field with ${shlibs:Depends} as dpkg-shlibdeps finds it for the
    # package's programs (${misc:Depends} is empty for these packages).
    mkdir -p "$TMP/src/debian"
    cp "$DEB/control" "$TMP/src/debian/control"
    # dpkg-shlibdeps takes seconds on a sanitizer build's programs: both packages side by side.
    for p in "${PACKAGES[@]}"; do
        root=$TMP/src/debian/$p
        mkdir -p "$root"
        (cd "$STAGE" && cp --parents -a $(cat "$TMP/$p.files") "$root"/) 2>/dev/null
        elves=()
        while read -r f; do
            file -b "$root/$f" | grep -q '^ELF' && elves+=("debian/$p/$f")
        done <"$TMP/$p.files"
        if [ ${#elves[@]} -gt 0 ]; then
            (cd "$TMP/src" && dpkg-shlibdeps -O -T/dev/null "${elves[@]}" >"$TMP/$p.shlibs" 2>"$TMP/$p.shlibs.err"
             echo $? >"$TMP/$p.shlibs.rc") &
        else
            echo 0 >"$TMP/$p.shlibs.rc"
        fi
    done
    wait
    for p in "${PACKAGES[@]}"; do
        shlibs=""
        if [ "$(cat "$TMP/$p.shlibs.rc")" = 0 ]; then
            shlibs=$(sed -n 's/^shlibs:Depends=//p' "$TMP/$p.shlibs" 2>/dev/null)
        else
            fail "$p: dpkg-shlibdeps: $(cat "$TMP/$p.shlibs.err")"
        fi
        control_field "$p" Depends | sed -e "s/\${shlibs:Depends}/$shlibs/" -e 's/\${misc:Depends}//' \
            -e 's/,[ ]*,/,/g; s/^[ ]*,[ ]*//; s/[ ]*,[ ]*$//' >"$TMP/$p.depends"
        for f in Recommends Suggests Pre-Depends Enhances; do control_field "$p" "$f"; echo; done >"$TMP/$p.relations"
    done
fi

for p in "${PACKAGES[@]}"; do
    [ -f "$TMP/$p.files" ] || continue
    tr ' ' '\n' <<<"${WANT[$p]}" | grep -v '^$' | sort >"$TMP/$p.want"
    if cmp -s "$TMP/$p.want" "$TMP/$p.files"; then ok "$p: files $(tr '\n' ' ' <"$TMP/$p.files")"
    else
        fail "$p: file list differs (- wanted, + in the package):"
        diff "$TMP/$p.want" "$TMP/$p.files" | grep '^[<>]' | sed 's/^</  -/; s/^>/  +/'
    fi
    names <"$TMP/$p.depends" | sort -u >"$TMP/$p.depnames"
    echo "     $p Depends: $(cat "$TMP/$p.depends")"
done

has() { grep -qx "$2" "$TMP/$1.depnames"; }
if [ -f "$TMP/kvt4410-cli.depnames" ]; then
    bad=$(grep -E "$NO_DESKTOP" "$TMP/kvt4410-cli.depnames" | tr '\n' ' ')
    [ -z "$bad" ] && ok "kvt4410-cli depends on nothing of the desktop stack" || fail "kvt4410-cli depends on $bad"
    has kvt4410-cli libqt6core6 && has kvt4410-cli libqt6serialport6 && has kvt4410-cli libqt6network6 \
        && ok "kvt4410-cli depends on libqt6core6, libqt6serialport6 and libqt6network6" \
        || fail "kvt4410-cli lacks libqt6core6, libqt6serialport6 or libqt6network6 in Depends"
    relbad=$(names <"$TMP/kvt4410-cli.relations" | grep -E "$NO_DESKTOP|^kvt4410$|^qt6-translations" | tr '\n' ' ')
    [ -z "$relbad" ] && ok "kvt4410-cli recommends and suggests nothing of the window" || fail "kvt4410-cli relations name $relbad"
fi
if [ -f "$TMP/kvt4410.depnames" ]; then
    has kvt4410 qt6-translations-l10n && ok "kvt4410 depends on qt6-translations-l10n" || fail "kvt4410 does not depend on qt6-translations-l10n"
    has kvt4410 libqt6widgets6 && ok "kvt4410 depends on libqt6widgets6" || fail "kvt4410 lacks libqt6widgets6 in Depends"
    # The window takes no file from the command line's package: no relation between them.
    if ! has kvt4410 kvt4410-cli && ! names <"$TMP/kvt4410.relations" | grep -qx kvt4410-cli; then ok "kvt4410 names no kvt4410-cli"
    else fail "kvt4410 has a relation to kvt4410-cli"; fi
fi

[ "$FAILS" -eq 0 ] && echo "all passed" || echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
