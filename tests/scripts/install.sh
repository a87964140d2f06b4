#!/bin/bash
# `cmake --install` of this build into a temporary prefix: the programs, the desktop entry, the
# icons and the manual pages are where a desktop and man look for them, the installed programs
# run, and each manual page names every command, option and setting that the program's --help
# lists. The split into the Debian packages is tests/scripts/packages.sh. $1: the build's bin/ folder; the build folder is its parent.
set -u
BIN=${1:?usage: install.sh BIN_DIR}
BUILD=$(cd "$BIN/.." && pwd)
SRC=${KVT4410_SOURCE_DIR:?KVT4410_SOURCE_DIR is not set}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
PREFIX=$TMP/prefix

FAILS=0
fail() { echo "FAIL $*"; FAILS=$((FAILS + 1)); }
ok() { echo "ok   $*"; }

if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$TMP/install.log" 2>&1; then
    cat "$TMP/install.log"; echo "FAIL cmake --install"; exit 1
fi
ok "cmake --install"

VERSION=$(sed -n 's/^project(kvt4410 VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
[ -n "$VERSION" ] || { echo "FAIL no version in $SRC/CMakeLists.txt"; exit 1; }

# Programs, and their --version from the installed copies. No platform plugin by that name:
# the window must answer before it would need one.
for p in kvt4410 kvt4410-cli kvt4410-sim; do
    exe=$PREFIX/bin/$p
    if [ ! -f "$exe" ] || [ ! -x "$exe" ]; then fail "bin/$p missing or not executable"; continue; fi
    got=$(QT_QPA_PLATFORM=kvt-no-such-platform "$exe" --version 2>"$TMP/err")
    rc=$?
    if [ $rc -eq 0 ] && [ "$got" = "$p $VERSION" ]; then ok "$p --version: $got"
    else fail "$p --version: exit $rc, '$got', want '$p $VERSION'"; cat "$TMP/err"; fi
done

# Desktop entry.
DESKTOP=$PREFIX/share/applications/kvt4410.desktop
if [ ! -f "$DESKTOP" ]; then
    fail "share/applications/kvt4410.desktop missing"
else
    # Clean: no error, warning or hint.
    if desktop-file-validate "$DESKTOP" >"$TMP/validate" 2>&1 && [ ! -s "$TMP/validate" ]; then
        ok "desktop-file-validate"
    else
        fail "desktop-file-validate:"; cat "$TMP/validate"
    fi
    entry() { sed -n "s/^$1=//p" "$DESKTOP"; }
    [ "$(entry Name)" = "KVT-4410 调试软件" ] && ok "desktop Name" || fail "desktop Name: '$(entry Name)'"
    [ -n "$(entry GenericName)" ] && ok "desktop GenericName" || fail "desktop GenericName missing"
    [ -n "$(entry Comment)" ] && ok "desktop Comment" || fail "desktop Comment missing"
    [ -n "$(entry 'Comment\[zh_CN\]')" ] && ok "desktop Comment[zh_CN]" || fail "desktop Comment[zh_CN] missing"
    # One main category, so a menu lists the entry once; Electronics beside it.
    main_cats=$(entry Categories | tr ';' '\n' | grep -xE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' | tr '\n' ' ')
    if [ "$main_cats" = "Development " ] && [[ ";$(entry Categories)" == *";Electronics;"* ]]; then ok "desktop Categories"
    else fail "desktop Categories: '$(entry Categories)' (main: $main_cats)"; fi
    keywords=";$(entry Keywords)"
    if [[ $keywords == *";Modbus;"* && $keywords == *";RS485;"* && $keywords == *";温度变送器;"* ]]; then ok "desktop Keywords"
    else fail "desktop Keywords: '$(entry Keywords)'"; fi
    exec_prog=$(entry Exec | cut -d' ' -f1)
    [ -x "$PREFIX/bin/$exec_prog" ] && ok "desktop Exec $exec_prog is installed" || fail "desktop Exec '$exec_prog' not installed"
    ICON=$(entry Icon)
fi

# Icons under the name the entry gives.
ICON=${ICON:-kvt4410}
HICOLOR=$PREFIX/share/icons/hicolor
if grep -q '<svg' "$HICOLOR/scalable/apps/$ICON.svg" 2>/dev/null; then ok "icon scalable/apps/$ICON.svg"
else fail "icon scalable/apps/$ICON.svg missing or not SVG"; fi
for size in 16 22 24 32 48 64 128 256; do
    png=$HICOLOR/${size}x${size}/apps/$ICON.png
    if file "$png" 2>/dev/null | grep -q "PNG image data, $size x $size,"; then ok "icon ${size}x${size}"
    else fail "icon ${size}x${size}: $(file "$png" 2>&1)"; fi
done

# Manual pages: present, well formed, and with an entry for everything --help lists.
entries() { # page, section: the tags of the section's .TP entries, dashes and fonts as they read
    gzip -dc "$1" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' \
        | awk -v sec="$2" '/^\.SH/ { on = ($2 == sec) } tag && on { print } { tag = /^\.TP/ }'
}
helps_words() { # options in help texts on stdin: -x and --name, not the -bit of 32-bit
    grep -oE '(^|[][ ,(`|])--?[a-z][a-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u
}
block_words() { # the first word of each entry of the block under the heading $1
    awk -v h="$1" '$0 == h { on = 1; next } on && /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }' | sort -u
}
check_page() { # page, section, words file, what: each word is an entry of the section
    local page=$1 section=$2 words=$3 what=$4 missing=()
    local w
    entries "$page" "$section" >"$TMP/entries"
    while read -r w; do
        [ -z "$w" ] && continue
        grep -qE -- "(^|[^a-z0-9-])$w([^a-z0-9-]|\$)" "$TMP/entries" || missing+=("$w")
    done <"$words"
    local n
    n=$(grep -c . "$words")
    if [ ${#missing[@]} -eq 0 ] && [ "$n" -gt 0 ]; then ok "$(basename "$page") $section has all $n $what"
    else fail "$(basename "$page") $section lacks $what: ${missing[*]:-(none found in --help)}"; fi
}
MAN=$PREFIX/share/man/man1
for p in kvt4410 kvt4410-cli kvt4410-sim; do
    page=$MAN/$p.1.gz
    if [ ! -f "$page" ]; then fail "man1/$p.1.gz missing"; continue; fi
    if ! gzip -t "$page"; then fail "man1/$p.1.gz is not gzip"; continue; fi
    if LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$TMP/man.out" 2>"$TMP/man.err" \
        && [ ! -s "$TMP/man.err" ] && grep -q "^NAME" "$TMP/man.out"; then
        ok "man -l $p.1.gz"
    else
        fail "man -l $p.1.gz:"; cat "$TMP/man.err"
    fi
done

CLI=$PREFIX/bin/kvt4410-cli
SIM=$PREFIX/bin/kvt4410-sim
if [ -f "$MAN/kvt4410-cli.1.gz" ]; then
    "$CLI" --help >"$TMP/help" 2>&1 || fail "kvt4410-cli --help exits $?"
    block_words "Commands:" <"$TMP/help" >"$TMP/commands"
    check_page "$MAN/kvt4410-cli.1.gz" COMMANDS "$TMP/commands" "commands of --help"
    cp "$TMP/help" "$TMP/allhelp"
    while read -r c; do
        "$CLI" "$c" --help >"$TMP/chelp" 2>&1 || fail "kvt4410-cli $c --help exits $?"
        cat "$TMP/chelp" >>"$TMP/allhelp"
        block_words "Settings:" <"$TMP/chelp" >>"$TMP/settings"
    done <"$TMP/commands"
    helps_words <"$TMP/allhelp" >"$TMP/options"
    check_page "$MAN/kvt4410-cli.1.gz" OPTIONS "$TMP/options" "options of --help and COMMAND --help"
    sort -u -o "$TMP/settings" "$TMP/settings"
    check_page "$MAN/kvt4410-cli.1.gz" SETTINGS "$TMP/settings" "settings of get/set --help"
fi
if [ -f "$MAN/kvt4410-sim.1.gz" ]; then
    "$SIM" --help >"$TMP/help" 2>&1 || fail "kvt4410-sim --help exits $?"
    helps_words <"$TMP/help" >"$TMP/options"
    check_page "$MAN/kvt4410-sim.1.gz" OPTIONS "$TMP/options" "options of --help"
fi

if [ -f "$MAN/kvt4410.1.gz" ]; then
    printf '%s\n' --help --version >"$TMP/options"
    check_page "$MAN/kvt4410.1.gz" OPTIONS "$TMP/options" "of the window's own options"
    for sec in ENVIRONMENT FILES; do
        entries "$MAN/kvt4410.1.gz" $sec | grep -q . && ok "kvt4410.1 has $sec" || fail "kvt4410.1 has no $sec entries"
    done
    entries "$MAN/kvt4410.1.gz" ENVIRONMENT | grep -qE '(^| )KVT4410_PORTS$' && ok "kvt4410.1 ENVIRONMENT has KVT4410_PORTS" \
        || fail "kvt4410.1 ENVIRONMENT lacks KVT4410_PORTS"
    # Every option the window's --help lists, once it answers without a display.
    if (QT_QPA_PLATFORM=kvt-no-such-platform "$PREFIX/bin/kvt4410" --help >"$TMP/help" 2>&1) 2>/dev/null; then
        helps_words <"$TMP/help" >"$TMP/options"
        check_page "$MAN/kvt4410.1.gz" OPTIONS "$TMP/options" "options of kvt4410 --help"
    else
        echo "skip kvt4410 --help: it does not answer without a display"
    fi
fi

[ "$FAILS" -eq 0 ] && echo "all passed" || echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
