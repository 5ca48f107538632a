#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when it is
# missing. Run as root. Usage: install_deps.sh [bench]
set -euo pipefail

packages=(cmake make ninja-build g++ googletest
          mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
          wine64 xvfb xauth fonts-ipafont-gothic imagemagick locales python3 python3-pytest openssl libssl-dev
          dosfstools fusefat nginx tinyproxy curl)
if [ "${1:-}" = bench ]; then
  packages+=(hyperfine time bc zsync casync)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests run the program under a Japanese and a 12-hour English locale.
for locale in ja_JP.UTF-8 en_US.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qi "^${locale%.UTF-8}.utf8$"; then
    sed -i "s/^# *\(${locale} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${locale} UTF-8" /etc/locale.gen || echo "${locale} UTF-8" >> /etc/locale.gen
    locale-gen >/dev/null
  fi
done
