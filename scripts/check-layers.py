#!/usr/bin/env python3
"""The layer check: no unit of the suite includes a floor above its own.

Usage: scripts/check-layers.py [TOP]   (TOP: the top of the tree; default: this checkout)

Reads every #include "..." of the units (.h, .cpp) in the subsystem folders and prints
one line per include that breaks the house's layer rules (README.md, "Layers"):

  ui/                      includes nothing of ours but ui/
  common/                  ui/, common/
  device/                  ui/, common/, device/
  main/backup/ engine      ui/, common/, device/ and the engine units of main/backup/
  main/backup/ pages       everything below, main/backup/, main/shell/
  main/shell/              everything below, main/backup/, main/shell/; its page-list base
                           (Clcustommainpagelist) includes nothing else of main/shell/
  format/                  ui/, common/, device/, format/, and of main/shell/ only the
                           page-list base
  installer/, restart/     ui/, common/ and the folder itself

A unit of main/backup/ is a page unit when its name begins with Clpage, Clcustompage,
Clsetupsubpage, Clcustomsetupsubpage (pages), Frm (forms) or Tcl (controls); every
other unit there is an engine unit. No unit includes anything of tests/. Includes that
name no folder of ours (system headers) are not looked at. Exit status 0 when the rules
hold, 1 when one is broken (one line each), 2 when the tree cannot be read.
"""

import os
import re
import sys

SUBSYSTEMS = ["ui", "common", "device", "main/backup", "main/shell", "format", "installer", "restart"]
OURS = SUBSYSTEMS + ["tests", "resources"]
PAGE_BASE = "main/shell/Clcustommainpagelist"
PAGE_PREFIXES = ("Clpage", "Clcustompage", "Clsetupsubpage", "Clcustomsetupsubpage", "Frm", "Tcl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    """The subsystem folder of a path from the top ("main/backup/X.h" -> "main/backup")."""
    for folder in sorted(OURS, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return folder
    return None


def is_backup_page(path):
    return folder_of(path) == "main/backup" and os.path.basename(path).startswith(PAGE_PREFIXES)


def unit_of(path):
    return os.path.splitext(path)[0]


def kind(path):
    """The floor a unit stands on, as a name used in the rules and the messages."""
    folder = folder_of(path)
    if folder == "main/backup":
        return "main/backup page" if is_backup_page(path) else "main/backup engine"
    if folder == "main/shell" and unit_of(path) == PAGE_BASE:
        return "main/shell page-list base"
    return folder


def allowed(source, target):
    """None when source may include target, else the reason."""
    k, t = kind(source), folder_of(target)
    if t == "tests":
        return "no unit of the programs includes tests/"
    if t == "resources":
        return None
    rules = {
        "ui": {"ui"},
        "common": {"ui", "common"},
        "device": {"ui", "common", "device"},
        "main/backup engine": {"ui", "common", "device", "main/backup"},
        "main/backup page": {"ui", "common", "device", "main/backup", "main/shell"},
        "main/shell": {"ui", "common", "device", "main/backup", "main/shell"},
        "main/shell page-list base": {"ui", "common", "device", "main/backup", "main/shell"},
        "format": {"ui", "common", "device", "format", "main/shell"},
        "installer": {"ui", "common", "installer"},
        "restart": {"ui", "common", "restart"},
    }
    if t not in rules[k]:
        may = ", ".join(f + "/" for f in sorted(rules[k]))
        return "%s may include only %s" % (k, may)
    if k == "main/backup engine" and is_backup_page(target):
        return "the backup engine includes no page (units named Clpage*, Clcustompage*, Clsetupsubpage*, " \
               "Clcustomsetupsubpage*, Frm*, Tcl*)"
    if k == "format" and t == "main/shell" and unit_of(target) != PAGE_BASE:
        return "format/ includes of main/shell/ only the page-list base (%s.h)" % PAGE_BASE
    if k == "main/shell page-list base" and t == "main/shell" and unit_of(target) != PAGE_BASE:
        return "the page-list base includes nothing else of main/shell/ (format/ uses it too)"
    return None


def units(top):
    """Paths from the top of every .h and .cpp below the subsystem folders, sorted."""
    found = []
    for folder in SUBSYSTEMS:
        for root, dirs, files in os.walk(os.path.join(top, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    found.append(os.path.relpath(os.path.join(root, name), top).replace(os.sep, "/"))
    return found


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if not os.path.isdir(os.path.join(top, "ui")):
        print("layers: %s is not the top of the tree (no ui/ folder)" % top)
        return 2
    broken = 0
    checked = 0
    for source in units(top):
        checked += 1
        with open(os.path.join(top, source), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m or folder_of(m.group(1)) is None:
                    continue
                reason = allowed(source, m.group(1))
                if reason:
                    print('layers: %s:%d includes "%s": %s' % (source, number, m.group(1), reason))
                    broken += 1
    if broken:
        print("layers: %d upward include(s) in %d units" % (broken, checked))
        return 1
    print("layers: %d units, no upward include" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
