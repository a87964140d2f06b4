#!/usr/bin/env python3
# Checks the code's shape: includes point down the layers and never in a circle,
# and no file or function grows past what one reader can hold.
#   tools/structure.py [--root DIR] [--includes-only] [--max-file N] [--max-function N] [--report]
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A layer may include itself and what is listed for it, nothing else.
LAYERS = {
    "src/services": [],
    "src/protocol": ["src/services"],
    "src/serial": ["src/services", "src/protocol"],
    "src/window": ["src/services", "src/protocol", "src/serial"],
    "cli": ["src/services", "src/protocol", "src/serial"],
    "sim": ["src/services", "src/protocol", "src/serial"],
}

# The window's shell builds the window from the other window folders; none of them reaches back into it.
TOPS = ["src/window/shell"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def sources():
    for top in ("src", "cli", "sim"):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(dirpath, name), ROOT)


def layer_of(path):
    for layer in sorted(LAYERS, key=len, reverse=True):
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def resolve(including, name, known):
    # Includes are written from src/ ("protocol/codec.h") or beside the file ("commands.h").
    for candidate in (os.path.join("src", name), os.path.join(os.path.dirname(including), name), name):
        candidate = os.path.normpath(candidate)
        if candidate in known:
            return candidate
    return None


def strip_code(text):
    # Comments, strings and character literals out, line breaks kept for line counts.
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            # Preprocessor lines carry no braces that matter.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] == "\\":
                    j = k + 1
                    continue
                j = k
                break
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


SCOPE = re.compile(r"\b(namespace|class|struct|union|enum)\b[^()]*$|\bextern\s*\"\"\s*$")


MEMBER_INIT = re.compile(r"\)\s*(const\s*)?(noexcept\s*)?:[^:].*\b\w+\s*$|\)\s*:[^:].*,\s*\w+\s*$")


def functions(text):
    """(name, first line, line count) of every function body outside another function."""
    code = strip_code(text)
    found = []
    stack = []  # "scope", "function" or "other"
    head_start = 0
    for i, c in enumerate(code):
        if c in ";":
            if not stack or stack[-1] == "scope":
                head_start = i + 1
        elif c == "{":
            inside_function = any(kind not in ("scope", "init") for kind in stack)
            if inside_function:
                stack.append("other")
                continue
            head = code[head_start:i]
            flat = " ".join(head.split())
            if SCOPE.search(flat) or not flat:
                stack.append("scope")
            elif MEMBER_INIT.search(flat):
                # A member's braced initialiser in a constructor's list, not the body.
                stack.append("init")
                continue
            elif ")" in flat and not flat.rstrip().endswith("="):
                name = re.findall(r"([~\w:]+)\s*\(", flat)
                start_line = code.count("\n", 0, head_start + len(head) - len(head.lstrip()))
                stack.append(("function", name[0] if name else flat[:40], start_line + 1, i))
            else:
                stack.append("other")
            head_start = i + 1
        elif c == "}":
            if not stack:
                continue
            kind = stack.pop()
            if isinstance(kind, tuple):
                _, name, first, _ = kind
                last = code.count("\n", 0, i) + 1
                found.append((name, first, last - first + 1))
            if kind != "init" and (not stack or stack[-1] == "scope"):
                head_start = i + 1
    return found


def main():
    global ROOT
    ap = argparse.ArgumentParser()
    ap.add_argument("--max-file", type=int, default=600)
    ap.add_argument("--max-function", type=int, default=80)
    ap.add_argument("--report", action="store_true", help="list the longest functions and files")
    ap.add_argument("--root", default=ROOT, help="the checkout to look at")
    ap.add_argument("--includes-only", action="store_true", help="check the include graph alone")
    args = ap.parse_args()
    ROOT = os.path.abspath(args.root)

    files = list(sources())
    known = set(files)
    faults = []
    graph = {}
    for path in files:
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            text = f.read()
        layer = layer_of(path)
        graph[path] = []
        for name in INCLUDE.findall(text):
            target = resolve(path, name, known)
            if target is None:
                continue
            graph[path].append(target)
            to = layer_of(target)
            if to != layer and to not in LAYERS.get(layer, []):
                faults.append(f"{path}: includes {target} ({to} is not below {layer})")
            for top in TOPS:
                if target.startswith(top + "/") and not path.startswith(top + "/"):
                    faults.append(f"{path}: includes {target} (only {top} may)")
        if args.includes_only:
            continue
        lines = text.count("\n")
        if lines > args.max_file:
            faults.append(f"{path}: {lines} lines (at most {args.max_file})")
        for name, first, count in functions(text):
            if count > args.max_function:
                faults.append(f"{path}:{first}: {name} is {count} lines (at most {args.max_function})")
        if args.report:
            for name, first, count in sorted(functions(text), key=lambda f: -f[2])[:3]:
                print(f"{count:5d} {path}:{first} {name}")

    # Include cycles, by depth-first search over the file graph.
    state = {}
    def visit(node, trail):
        state[node] = "open"
        for nxt in graph[node]:
            if state.get(nxt) == "open":
                cycle = trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
                faults.append("include cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"
    for node in files:
        if node not in state:
            visit(node, [node])

    for fault in faults:
        print(fault)
    if faults:
        return 1
    if args.includes_only:
        print(f"structure: {len(files)} files, includes point down, no cycle")
    else:
        print(f"structure: {len(files)} files, includes point down, no cycle, "
              f"files <= {args.max_file} lines, functions <= {args.max_function} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
