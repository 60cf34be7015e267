#!/usr/bin/env bash
# The one list of what the program needs on Debian 12, installed when missing.
# Run as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-translations-l10n  # the toolkit's own dialogs in the program's language
  zlib1g-dev libdeflate-dev libmagick++-6.q16-dev imagemagick
  libgtest-dev googletest libbenchmark-dev
  fonts-dejavu-core fonts-nanum
  poppler-utils python3 locales
  libxlsxwriter-dev
  libsane-dev  # the yarn scanner; its tests drive SANE's "test" backend
  libcurl4-openssl-dev
  openssl python3-aiosmtpd  # tests only: the loopback HTTPS and SMTP servers
  xclip xvfb  # tests only: the clipboard copy read back by another program
  openbox  # tests only: the tool windows placed under a window manager
  python3-openpyxl  # tests only: the exported workbook read back by another reader
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
