#!/bin/sh
# Installs the Debian 12 packages the build, the tests and ./run need, only
# when one is missing. Sourced by ./run and ./test.
set -eu

TAVIO_PACKAGES="g++ cmake ninja-build ccache lld pkg-config python3 \
qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qcoro-qt6-dev nlohmann-json3-dev libicu-dev \
qtkeychain-qt6-dev libsecret-1-0 qt6-webengine-dev qt6-svg-dev qt6-multimedia-dev libssl-dev qt6-image-formats-plugins \
qt6-translations-l10n libqrencode-dev libgtest-dev libgmock-dev libbenchmark-dev libgl-dev \
fonts-inter fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk xvfb xauth dbus at-spi2-core clang libclang-rt-14-dev \
libxcb-damage0-dev libxcb-xtest0-dev"

# The Windows layer (platform/win32) is cross-built for 64-bit Windows and
# tested under Wine: only the x86-64 half of mingw-w64, and GoogleTest's
# sources to build it for the target.
TAVIO_WIN32_PACKAGES="g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 \
wine wine64 googletest xvfb"

tavio_missing_packages() {
  missing=""
  for p in $TAVIO_PACKAGES ${TAVIO_WITH_WIN32:+$TAVIO_WIN32_PACKAGES}; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  echo "$missing"
}

tavio_install_deps() {
  missing=$(tavio_missing_packages)
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
  fi
}
