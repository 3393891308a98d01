#!/usr/bin/env bash
# The Debian archive entries that debian-sources.sh ($1) finds in a machine's apt
# configuration: a main list and a parts folder in both formats, with a third-party
# entry, another release, a disabled stanza, a disabled file, comments, options and an
# embedded key. apt itself reads the output back (apt-get indextargets, no network):
# every index it configures must be one of the release's own deb entries of the input,
# as apt reads the input, with the type asked for.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "debian-sources-test: $*" >&2; exit 1; }
mkdir -p "$work/parts" "$work/lists/partial" "$work/none"

cat > "$work/sources.list" <<'LIST'
# the machine's own mirror
deb http://mirror.example/debian bookworm main contrib
deb [arch=amd64,i386 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm-updates main
deb-src http://src.example/debian bookworm main
deb http://other.example/apt cloud-sdk-bookworm main
#deb http://commented.example/debian bookworm main
deb http://old.example/debian bullseye main
LIST
cat > "$work/parts/security.list" <<'LIST'
deb http://security.example/debian-security bookworm-security main  # the security archive
deb http://mirror.example/debian bookworm main contrib
LIST
cat > "$work/parts/proxy.sources" <<'SOURCES'
Types: deb deb-src
URIs: http://proxy.example:3142/debian http://mirror2.example/debian
Suites: bookworm nodistro
Components: main
# a comment inside a stanza
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NlrNfDzgJv
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
Enabled: no
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
SOURCES
echo 'deb http://ignored.example/debian bookworm main' > "$work/parts/old.list.disabled"

# targets LIST PARTS: "type address suite component" of every index apt configures.
targets() {
  apt-get -o Dir::Etc::SourceList="$1" -o Dir::Etc::SourceParts="$2" -o Dir::State::Lists="$work/lists" \
    indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null | sort -u
}
wanted=$(targets "$work/sources.list" "$work/parts" | awk '$1 == "deb" && $3 ~ /^bookworm(-|$)/')
expected='http://mirror.example/debian/ bookworm contrib
http://mirror.example/debian/ bookworm main
http://mirror.example/debian/ bookworm-updates main
http://mirror2.example/debian/ bookworm main
http://proxy.example:3142/debian/ bookworm main
http://security.example/debian-security/ bookworm-security main'
[ "$(cut -d' ' -f2- <<<"$wanted")" = "$expected" ] || fail "apt reads the input otherwise: $wanted"

for type in deb-src deb; do
  "$script" "$type" bookworm "$work/sources.list" "$work/parts" > "$work/out.sources" || fail "$type: no output"
  got=$(targets "$work/out.sources" "$work/none")
  [ "$got" = "$(sed "s/^deb /$type /" <<<"$wanted")" ] || fail "$type: apt reads the output as: $got"
done
# Options and an embedded key are kept as written.
python3 - "$work/out.sources" <<'PY' || fail "options lost: $(cat "$work/out.sources")"
import sys
stanzas = open(sys.argv[1]).read().split("\n\n")
updates = next(s for s in stanzas if "Suites: bookworm-updates" in s)
assert "Architectures: amd64 i386" in updates and \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" in updates, updates
proxy = next(s for s in stanzas if "proxy.example" in s)
assert "Suites: bookworm\n" in proxy and " .\n mQINBGPL0BUBEADmW5NlrNfDzgJv\n" in proxy, proxy
PY

# A configuration without the release's archive: an error that says so, no output.
if out=$("$script" deb-src trixie "$work/sources.list" "$work/none" 2>"$work/err"); then
  fail "trixie: succeeded with $out"
fi
[ -z "$out" ] && grep -q "no Debian archive entry for the release 'trixie'" "$work/err" ||
  fail "trixie: $out / $(cat "$work/err")"
echo "debian-sources-test: passed"
