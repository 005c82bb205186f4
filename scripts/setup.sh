#!/usr/bin/env bash
# Installs everything the build and the tests need. Safe to run again: it only
# installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

APT_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libayatana-appindicator3-dev libkeybinder-3.0-dev
  libbrotli-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev
  libsodium-dev libcpp-httplib-dev libboost-dev libssl-dev googletest libgtest-dev libgmock-dev wrk
  clang-format minisign xvfb xauth dbus-x11 dbus-user-session xdotool x11-apps imagemagick
  chromium fonts-noto-color-emoji curl ca-certificates desktop-file-utils shared-mime-info libglib2.0-bin python3 util-linux procps
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -o DPkg::Lock::Timeout=300
  $SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi

# Interface dependencies: reinstall only when the lock file changed.
cd "$here"
stamp="node_modules/.tindral-lock-stamp"
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
