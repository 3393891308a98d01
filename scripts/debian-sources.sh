#!/usr/bin/env bash
# Prints, as deb822 stanzas, the Debian archive entries of this machine's own apt
# configuration, with the given type:
#   scripts/debian-sources.sh TYPE [CODENAME [SOURCES_LIST PARTS_FOLDER]]
# TYPE is "deb" or "deb-src". The entries are the "deb" entries of the main sources list
# (one-line format) and of the parts folder (*.list in one-line format, *.sources in
# deb822 format) whose suite is the release's own (CODENAME, or CODENAME-updates,
# -security, -backports and the like); their addresses, components and options
# (Signed-By, Trusted, ...) are kept as they are, so that a machine that reaches only its
# own mirror or proxy gets the same. The codename defaults to the running system's, the
# files to apt's configured ones. Exits 1, saying so, when there is no such entry.
set -euo pipefail
type=${1:?usage: debian-sources.sh deb|deb-src [CODENAME [SOURCES_LIST PARTS_FOLDER]]}
codename=${2:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}
if [ $# -ge 4 ]; then
  list=$3 parts=$4
else
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
fi
python3 - "$type" "$list" "$parts" "$codename" <<'PY'
import glob, os, re, sys

kind, main_list, parts, codename = sys.argv[1:]

# One-line options with a deb822 name of their own; the others keep their name,
# capitalised ("signed-by" is "Signed-By").
OPTION_FIELDS = {"arch": "Architectures", "lang": "Languages", "target": "Targets"}


def one_line(path):
    """The entries of a one-line format file, as lists of (field, value lines)."""
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.split("#", 1)[0].strip()
        m = re.match(r"(deb|deb-src)\s+(?:\[([^\]]*)\]\s*)?(\S+)\s+(\S+)\s*(.*)$", line)
        if not m:
            continue
        types, options, uri, suite, components = m.groups()
        fields = [("Types", [types]), ("URIs", [uri]), ("Suites", [suite])]
        if components:
            fields.append(("Components", [components]))
        for option in (options or "").split():
            name, _, value = option.partition("=")
            if name.endswith(("+", "-")):  # arch+=..., arch-=...: changes a default only
                continue
            field = OPTION_FIELDS.get(name, "-".join(w.capitalize() for w in name.split("-")))
            fields.append((field, [value.replace(",", " ")]))
        yield fields


def deb822(path):
    """The stanzas of a deb822 file, as lists of (field, value lines); continuation
    lines (an embedded key, say) are kept as written."""
    stanza = []
    for raw in open(path, encoding="utf-8", errors="replace").read().splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if stanza:
                yield stanza
            stanza = []
        elif raw[0] in " \t" and stanza:
            stanza[-1][1].append(raw)
        elif ":" in raw:
            name, value = raw.split(":", 1)
            stanza.append((name.strip(), [value.strip()]))


def value(fields, name):
    for field, lines in fields:
        if field.lower() == name.lower():
            return " ".join(l.strip() for l in lines).split()
    return []


def own_suite(suite):
    return suite == codename or suite.startswith(codename + "-")


files = [(main_list, one_line)] if os.path.isfile(main_list) else []
for path in sorted(glob.glob(os.path.join(parts, "*"))):
    if path.endswith(".list"):
        files.append((path, one_line))
    elif path.endswith(".sources"):
        files.append((path, deb822))

out, seen = [], set()
for path, parse in files:
    for fields in parse(path):
        if "deb" not in value(fields, "Types") or value(fields, "Enabled") == ["no"]:
            continue
        suites = [s for s in value(fields, "Suites") if own_suite(s)]
        key = (tuple(value(fields, "URIs")), tuple(suites))
        if not codename or not suites or key in seen:
            continue
        seen.add(key)
        lines = [f"Types: {kind}"]
        for name, values in fields:
            if name.lower() in ("types", "enabled"):
                continue
            if name.lower() == "suites":
                lines.append(f"{name}: {' '.join(suites)}")
                continue
            lines.append(f"{name}: {values[0]}")
            lines.extend(values[1:])
        out.append("\n".join(lines))
if not out:
    sys.exit(f"debian-sources: no Debian archive entry for the release '{codename}' in "
             f"{main_list} or {parts}")
print("\n\n".join(out))
PY
