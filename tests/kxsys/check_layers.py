"""kxsys's folders in layers, strictly downward: a file includes files of its own folder and of
the folders below it, never of one above. Prints each include that runs back up; exits 1 if any.

  check_layers.py TOOLS_KXSYS_DIR
"""

import os
import re
import sys

# From the top down, as docs/architecture.md lists them; a root file is a layer of its own.
LAYERS = ["main.cpp", "cli", "commands", "lab", "filter", "report", "host", "KxsysError", "com",
          "options", "text"]
# Folders that depend on nothing of kxsys stand side by side at the bottom.
GROUND = {"options", "text"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    first = path.split("/")[0]
    if first.startswith("KxsysError"):
        return "KxsysError"
    return first if first in LAYERS else None


def back_up(root):
    faults = []
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            own = layer_of(path)
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    found = INCLUDE.match(line)
                    if not found or not os.path.exists(os.path.join(root, found.group(1))):
                        continue
                    target = layer_of(found.group(1))
                    if own is None or target is None or target == own:
                        continue
                    if own in GROUND and target in GROUND:
                        faults.append((path, number, found.group(1)))
                    elif LAYERS.index(target) < LAYERS.index(own):
                        faults.append((path, number, found.group(1)))
    return faults


def main():
    root = sys.argv[1]
    if not os.path.isdir(os.path.join(root, "commands")):
        print("check_layers.py: %s is not tools/kxsys" % root)
        return 2
    faults = back_up(root)
    for path, number, included in faults:
        print("%s:%d includes %s, a layer above it" % (path, number, included))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
