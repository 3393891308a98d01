#!/usr/bin/env bash
# Tries the README's two commands the way a newcomer would, on a fresh machine (not one of
# the tests; run it whenever set-up changes):
#   scripts/fresh-check.sh [--keep] [FOLDER]
# Bootstraps a minimal Debian 12 root with debootstrap into FOLDER/root (by default
# build-fresh/ of the checkout, which git ignores), clones the checkout's committed state
# into it, and runs scripts/run.sh and then scripts/test.sh there in a chroot, as root
# with no LANG or other locale set. Prints what passed, how long each step took, the
# tests' tally and the processes left running in the root after each command (there
# must be none). Exits 0 only when both commands passed and left nothing behind. The
# root is removed after a run that passed, unless --keep is given; a failed one is kept
# for a look until the next run.
#
# Needs root (debootstrap, chroot, mounts); installs debootstrap when it is missing. The
# root comes from this machine's own Debian archive entries (scripts/debian-sources.sh)
# and takes over its apt settings and keys, so that a machine that reaches only its own
# mirror or proxy works the same. Its /tmp is the machine's: Xvfb's display locks and
# sockets must be seen by the machine's other Xvfb servers, or two would take one
# display number.
set -euo pipefail
{  # read whole before it runs: the checkout may change while it does
top=$(cd "$(dirname "$0")/.." && pwd)
keep=0
if [ "${1:-}" = --keep ]; then keep=1; shift; fi
base=$(realpath -m "${1:-$top/build-fresh}")
root="$base/root"
codename=bookworm  # Debian 12
say() { echo "fresh-check: $*"; }
die() { echo "fresh-check: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || die "needs root (debootstrap, chroot and mounts): run it as root or through sudo"
case "$base" in /|/usr|/usr/*|/etc|/etc/*|/proc*|/sys*|/dev*) die "not a folder for a root: $base" ;; esac

# mounts_under DIR: the mount points at or below DIR, deepest first.
mounts_under() {
  awk -v d="$1" '{ gsub(/\\040/, " ", $2) } $2 == d || index($2, d "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}
# processes_in_root: "pid command" of every process whose root folder is the fresh root.
processes_in_root() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] || continue
    echo "${p#/proc/} $(tr '\0' ' ' < "$p/cmdline" 2>/dev/null)"
  done
}
# Ends what this script started in the root (by process id) and takes its mounts down.
tidy_up() {
  local pid _ m
  while read -r pid _; do kill -KILL "$pid" 2>/dev/null || true; done < <(processes_in_root)
  for m in $(mounts_under "$root"); do umount "$m" 2>/dev/null || umount -l "$m"; done
}
trap tidy_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A fresh root each time; a folder with anything still mounted in it is never removed.
tidy_up
[ -z "$(mounts_under "$root")" ] || die "$root still has mounts: $(mounts_under "$root" | tr '\n' ' ')"
rm -rf --one-file-system "$root"
mkdir -p "$base"
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
  say "note: the checkout has uncommitted changes; the clone takes the last commit only"

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi

# The machine's Debian archive: the first address of its entry for the release, the key
# that entry names, and the proxy of apt's settings (debootstrap's wget reads it from the
# environment).
entries=$("$top/scripts/debian-sources.sh" deb "$codename")
mirror=$(awk -v s="$codename" '/^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) { print uri; exit } }' <<<"$entries")
[ -n "$mirror" ] || die "no entry for $codename itself among the machine's Debian archive entries"
keyring=$(awk -v u="$mirror" '/^URIs:/ { here = ($2 == u) } here && /^Signed-By: *\// { print $2; exit }' <<<"$entries")
keyring=${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}
eval "$(apt-config shell http_proxy Acquire::http::Proxy https_proxy Acquire::https::Proxy)"
[ -z "${http_proxy:-}" ] || export http_proxy
[ -z "${https_proxy:-}" ] || export https_proxy

start=$SECONDS
say "bootstrapping a minimal Debian 12 root from $mirror into $root"
if ! debootstrap --variant=minbase --include=git --keyring="$keyring" "$codename" "$root" "$mirror" \
    > "$base/debootstrap.log" 2>&1; then
  tail -n 20 "$base/debootstrap.log" >&2
  die "debootstrap failed (log: $base/debootstrap.log)"
fi
# The machine's apt: its Debian entries, settings and keys. Package scripts start no
# services in the root.
rm -f "$root/etc/apt/sources.list"
printf '%s\n' "$entries" > "$root/etc/apt/sources.list.d/debian.sources"
for d in apt.conf.d trusted.gpg.d keyrings; do
  [ -d "/etc/apt/$d" ] && cp -a "/etc/apt/$d/." "$root/etc/apt/$d/"
done
[ -f /etc/apt/trusted.gpg ] && cp -a /etc/apt/trusted.gpg "$root/etc/apt/"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
boot_seconds=$((SECONDS - start))
say "root ready in ${boot_seconds} s"

git clone -q "$top" "$root/root/kelvora"
say "cloned $(git -C "$root/root/kelvora" log -1 --format='%h %s')"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
mount --bind /tmp "$root/tmp"

# in_root COMMAND: runs the command in the clone, in the root, as a newcomer's shell
# would with no locale set at all.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/kelvora && $1"
}

failed=0
# step COMMAND: runs a README command, prints its result, its time and what it left.
step() {
  local command=$1 log="$base/$(basename "$1" .sh).log" begin rc=0 left
  begin=$SECONDS
  in_root "$command" > "$log" 2>&1 || rc=$?
  left=$(processes_in_root)
  if [ $rc = 0 ]; then
    say "$command: passed in $((SECONDS - begin)) s"
  else
    say "$command: FAILED (exit $rc) after $((SECONDS - begin)) s; the end of $log:"
    tail -n 30 "$log" | sed 's/^/    /'
    failed=1
  fi
  grep -E '^[0-9]+% tests passed|^run: ' "$log" | sed 's/^/    /' || true
  if [ -n "$left" ]; then
    say "  processes left in the root after $command:"
    sed 's/^/    /' <<<"$left"
    failed=1
  else
    say "  processes left in the root after $command: none"
  fi
}
step scripts/run.sh
step scripts/test.sh

say "total $((SECONDS - start)) s (root ${boot_seconds} s)"
if [ $failed = 0 ]; then
  say "both commands passed on a fresh Debian 12 root, nothing left running"
  if [ $keep = 0 ]; then
    tidy_up
    [ -z "$(mounts_under "$root")" ] && rm -rf --one-file-system "$root"
  fi
  exit 0
fi
say "kept for a look: $root (logs in $base)"
exit 1
}
