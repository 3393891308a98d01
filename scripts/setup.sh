#!/usr/bin/env bash
# Prepares this machine to build and test the suite: Debian packages (MinGW for i686,
# Wine 32-bit with its own fonts and fonts for the Japanese, Korean, Chinese and Thai
# texts, Xvfb,
# CMake, GoogleTest sources and the outside checkers the tests use),
# libjpeg cross-built for MinGW from Debian's own source package, and a Wine prefix
# of the project's own. Safe to run again: every step is skipped when already done.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cache="$top/.deps"
mkdir -p "$cache"

packages=(
  g++-mingw-w64-i686-posix mingw-w64-i686-dev cmake make
  wine wine32 xvfb xauth imagemagick
  fonts-wine fonts-ipafont-gothic fonts-nanum fonts-wqy-microhei fonts-thai-tlwg
  googletest
  dosfstools mtools liblnk-utils python3 locales fdisk
  dpkg-dev ca-certificates
)

# as_root COMMAND...: runs the command as root, through sudo when not root. With neither,
# set-up cannot go on: it says what it needed root for.
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: $why needs root, and sudo is not installed: run scripts/setup.sh as root" \
      "(or install sudo), then run this command again" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  arch_p=$p; [ "$p" = wine32 ] && arch_p=wine32:i386
  dpkg-query -W -f='${Status}' "$arch_p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  why="installing the missing packages (${missing[*]})"
  as_root true
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then as_root dpkg --add-architecture i386; fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Locales that the language tests run Wine under.
want_locales="de_CH.UTF-8 pt_BR.UTF-8 zh_HK.UTF-8 zh_TW.UTF-8 zh_CN.UTF-8 it_IT.UTF-8 ru_RU.UTF-8 ja_JP.UTF-8 tr_TR.UTF-8 fr_FR.UTF-8 es_ES.UTF-8 pl_PL.UTF-8 ko_KR.UTF-8 th_TH.UTF-8 en_US.UTF-8"
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf8/utf-8/')
need_gen=0
why="generating the locales $want_locales"
for l in $want_locales; do
  lc=$(echo "$l" | tr 'A-Z' 'a-z')
  echo "$have" | grep -qx "$lc" && continue
  need_gen=1
  grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
done
if [ $need_gen = 1 ]; then as_root locale-gen >/dev/null; fi

# libjpeg for MinGW, from Debian's libjpeg-turbo source package. The source is fetched
# through a private sources list and state folder so that the system's apt
# configuration stays as it is. The list holds the machine's own Debian archive
# entries (its mirror or proxy, its keys) turned into source entries.
jpeg="$cache/libjpeg"
if [ ! -f "$jpeg/lib/libjpeg.a" ]; then
  echo "setup: building libjpeg for MinGW"
  work="$cache/libjpeg-src"
  rm -rf "$work"; mkdir -p "$work/lists/partial" "$work/archives/partial"
  "$top/scripts/debian-sources.sh" deb-src > "$work/debian.sources"
  aptopts=(-o Dir::Etc::SourceList="$work/debian.sources" -o Dir::Etc::SourceParts=/dev/null
           -o Dir::State::Lists="$work/lists" -o Dir::Cache::Archives="$work/archives"
           -o APT::Sandbox::User=root)
  apt-get "${aptopts[@]}" update -qq
  (cd "$work" && apt-get "${aptopts[@]}" source --download-only -qq libjpeg-turbo >/dev/null)
  (cd "$work" && dpkg-source -x --no-check libjpeg-turbo_*.dsc src >/dev/null)
  cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_PREFIX="$jpeg" >/dev/null
  cmake --build "$work/build" -j"$(nproc)" --target install >/dev/null
  rm -rf "$work"
fi

# The project's own 32-bit Wine prefix.
export WINEPREFIX="$top/.wine" WINEARCH=win32 WINEDEBUG=-all
source "$top/scripts/wine-env.sh"
wine_utf8_locale quiet
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: creating the Wine prefix"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# No window manager runs under Xvfb: Wine is told to manage and decorate its windows
# itself, so that captions are drawn and windows are shown and hidden without waiting
# for a window manager that never answers. The wineserver writes the value to user.reg
# when it ends, which is waited for (so no Wine process stays behind either).
if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  wineserver -w
fi
echo "setup: ready"
