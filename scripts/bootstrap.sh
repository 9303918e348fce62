#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, but only the missing ones.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsodium-dev libxxhash-dev
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  xdotool xclip python3 poppler-utils
  scdoc librsvg2-bin
  desktop-file-utils appstream man-db dpkg-dev file
  clang-format clang-14 libclang-rt-14-dev
  ccrypt time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q </dev/null
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
