#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libsqlite3-dev libsodium-dev libical-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
          libfreetype-dev libbrotli-dev zlib1g-dev fonts-dejavu-extra libpng-dev libjpeg-dev libgif-dev libsdl2-dev
          scdoc man-db groff-base bash-completion desktop-file-utils lintian dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
