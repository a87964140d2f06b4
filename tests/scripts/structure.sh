#!/bin/bash
# The code's include graph: each layer includes only the layers below it, nothing in the window
# reaches into its shell, and no header includes itself round a circle; and no production file or
# function grows too long. The checker is tried first on small trees built to break it.
set -u
SRC=${KVT4410_SOURCE_DIR:?}
CHECK="python3 $SRC/tools/structure.py"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail=0

tree() { # name, then path=text pairs
    local root=$TMP/$1; shift
    mkdir -p "$root/src/protocol" "$root/src/serial" "$root/src/window" "$root/cli" "$root/sim"
    local kv
    for kv in "$@"; do
        mkdir -p "$(dirname "$root/${kv%%=*}")"
        printf '%b' "${kv#*=}" >"$root/${kv%%=*}"
    done
    echo "$root"
}

expect() { # verdict (pass|fail), pattern, checker options...
    local want=$1 pattern=$2; shift 2
    local out rc
    out=$($CHECK "$@" 2>&1); rc=$?
    if [ "$want" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: expected a pass: $*"; echo "$out"; fail=1; fi
    if [ "$want" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: expected a fault: $*"; echo "$out"; fail=1; fi
    if [ -n "$pattern" ] && ! grep -q -- "$pattern" <<<"$out"; then
        echo "FAIL: '$pattern' not in the checker's output for $*"; echo "$out"; fail=1
    fi
}

ok=$(tree ok 'src/protocol/a.h=int a();\n' 'src/serial/b.h=#include "protocol/a.h"\n' \
    'cli/c.cpp=#include "serial/b.h"\n#include "local.h"\n' 'cli/local.h=\n')
expect pass "no cycle" --root "$ok" --includes-only

up=$(tree up 'src/protocol/a.h=#include "serial/b.h"\n' 'src/serial/b.h=\n')
expect fail "src/protocol/a.h: includes src/serial/b.h" --root "$up" --includes-only

side=$(tree side 'cli/c.cpp=#include "window/w.h"\n' 'src/window/w.h=\n')
expect fail "cli/c.cpp: includes src/window/w.h" --root "$side" --includes-only

shell=$(tree shell 'src/window/detect/d.cpp=#include "window/shell/s.h"\n' 'src/window/shell/s.h=\n' \
    'src/window/shell/t.cpp=#include "window/shell/s.h"\n#include "window/detect/d.h"\n' 'src/window/detect/d.h=\n')
expect fail "src/window/detect/d.cpp: includes src/window/shell/s.h (only src/window/shell may)" --root "$shell" --includes-only

circle=$(tree circle 'src/serial/a.h=#include "serial/b.h"\n' 'src/serial/b.h=#include "serial/c.h"\n' \
    'src/serial/c.h=#include "serial/a.h"\n')
expect fail "include cycle: src/serial/" --root "$circle" --includes-only

# Lengths: a constructor's braced member initialiser is not its body, a long body is one.
body=$(printf '    x();\\n%.0s' $(seq 12))
long=$(tree long "src/protocol/f.cpp=A::A(int v) : m_v{v}, m_w(1)\n{\n$body}\nint g() { return 1; }\n")
expect fail "src/protocol/f.cpp:1: A::A is 15 lines (at most 10)" --root "$long" --max-function 10
expect pass "functions <= 20 lines" --root "$long" --max-function 20
expect fail "src/protocol/f.cpp: 16 lines (at most 15)" --root "$long" --max-file 15 --max-function 20

# The project itself: includes, and no production file over 600 lines or function over 80.
expect pass "files <= 600 lines, functions <= 80 lines" --root "$SRC"

[ $fail -eq 0 ] && echo "structure: ok"
exit $fail
