#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only when one is missing
# (poppler-utils: the printing tests render the PDF they print).
set -euo pipefail
packages=(g++ make cmake pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev libsqlite3-dev libsodium-dev libssl-dev libbenchmark-dev fonts-dejavu-core poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
