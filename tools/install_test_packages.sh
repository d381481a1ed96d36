#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests lack (as root, else through
# sudo), and the Latin-1 locale the terminal test runs ORBECK in. Does nothing when all is
# there. Where it cannot install, it says in one line what to install and exits 1; the tests
# that need what is missing are then reported as skipped. `make test` and .ci/run call it.
set -uo pipefail

# The build; the tests' peers and tools: a terminal multiplexer and emulator (tmux, pyte,
# ncurses-term), address books and a CardDAV server with its sync client (abook, khard,
# radicale, vdirsyncer, python3-requests, curl), a private print scheduler (cups), the man
# page's renderer (groff-base, man-db), readelf (binutils), strace, and the locale definitions.
packages=(g++ cmake make libncurses-dev libicu-dev libgtest-dev
          tmux python3 python3-pyte ncurses-term
          abook khard radicale vdirsyncer python3-requests curl
          cups cups-client cups-bsd groff-base man-db binutils strace locales)
latin1=en_US.ISO-8859-1

missing_packages() {
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
latin1_missing() { ! locale -a 2>/dev/null | grep -qix 'en_US.iso88591'; }

mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -eq 0 ] && ! latin1_missing; then exit 0; fi

# As root directly; otherwise sudo, asking for a password only where someone can type it.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    as_root=(false)
  elif [ -t 0 ]; then
    as_root=(sudo)
  else
    as_root=(sudo -n)
  fi
fi

if [ ${#missing[@]} -gt 0 ] && command -v apt-get >/dev/null; then
  apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update >/dev/null
  # One package that cannot be had keeps none of the others out.
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" ||
    for p in "${missing[@]}"; do "${apt[@]}" install -y --no-install-recommends "$p"; done
  mapfile -t missing < <(missing_packages)
fi
if latin1_missing && command -v localedef >/dev/null; then
  "${as_root[@]}" localedef -i en_US -f ISO-8859-1 "$latin1"
fi

todo=""
[ ${#missing[@]} -eq 0 ] || todo="the packages ${missing[*]}"
if latin1_missing; then
  todo="${todo:+$todo and }the locale $latin1 (localedef -i en_US -f ISO-8859-1 $latin1)"
fi
[ -z "$todo" ] && exit 0
echo "install_test_packages: could not install $todo; install them to run every test" >&2
exit 1
