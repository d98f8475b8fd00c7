#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang lld pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qcoro-qt6-dev qt6-svg-dev
  zlib1g-dev libsqlite3-dev libssl-dev openssl ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev python3-vdf
  fonts-noto-core fonts-noto-mono fonts-noto-extra
  xvfb xauth libxcb1-dev twm openbox
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
