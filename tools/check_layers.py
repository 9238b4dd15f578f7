#!/usr/bin/env python3
"""Checks the include graph of src/ against the layers the build declares.

Every `#include "folder/file.h"` in src/FOLDER must name FOLDER itself or a folder
whose library FOLDER's CMakeLists.txt lists under USES; SDL and emscripten headers
may appear in src/platform alone, libcurl's in src/client alone (which only src/app
may use); and the folders' graph has no cycle. The build
enforces the same for what it compiles; this also covers the files that only the
browser build compiles.

Usage: check_layers.py SOURCE_DIR   (exit status 1 and one line per fault)
"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "src"
libraries = {}  # library name -> folder
uses = {}       # folder -> folders it may include
for cmake in root.glob("*/CMakeLists.txt"):
    folder = cmake.parent.name
    text = cmake.read_text()
    for call in re.findall(r"moxyl_layer\((.*?)\)", text, re.S):
        words = call.split()
        libraries[words[0]] = folder
        if "USES" in words:
            after = words[words.index("USES") + 1:]
            stop = next((i for i, w in enumerate(after) if w.isupper()), len(after))
            uses.setdefault(folder, set()).update(after[:stop])
# The board's client is for the programs alone: no layer of the game may use it.
for f, libs in uses.items():
    if "moxyl_client" in libs and f != "app":
        print(f"src/{f}/CMakeLists.txt: only src/app may use moxyl_client")
        sys.exit(1)
allowed = {f: {libraries[lib] for lib in libs if lib in libraries} | {f} for f, libs in uses.items()}
# The top: the programs' main() functions put every layer together.
allowed["app"] = {d.name for d in root.iterdir() if d.is_dir()}

faults = []
graph = {}
for source in sorted(root.rglob("*")):
    if source.suffix not in (".h", ".cpp"):
        continue
    folder = source.relative_to(root).parts[0]
    for number, line in enumerate(source.read_text().splitlines(), 1):
        m = re.match(r'\s*#\s*include\s*[<"]([^">]+)[">]', line)
        if not m:
            continue
        header = m.group(1)
        where = f"{source.relative_to(root.parent)}:{number}"
        if re.match(r"(SDL|emscripten)", header) and folder != "platform":
            faults.append(f"{where}: {header} outside src/platform")
        if header.startswith("curl/") and folder != "client":
            faults.append(f"{where}: {header} outside src/client")
        top = header.split("/")[0]
        if "/" in header and (root / top).is_dir():
            graph.setdefault(folder, set()).add(top)
            if top not in allowed.get(folder, {folder}):
                faults.append(f"{where}: src/{folder} may not include {header}")


def cycle_from(node, path):
    for nxt in sorted(graph.get(node, ())):
        if nxt == node:
            continue
        if nxt in path:
            return path[path.index(nxt):] + [nxt]
        found = cycle_from(nxt, path + [nxt])
        if found:
            return found
    return None


for start in sorted(graph):
    found = cycle_from(start, [start])
    if found:
        faults.append("cycle: " + " -> ".join(found))
        break

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
