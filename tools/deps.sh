#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and ./run need, if any are missing.
# Sourced by ./test, ./run and tools/package.sh; arguments to kvt_install_deps are needed too.
KVT_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
  qt6-charts-dev libqt6opengl6-dev
  libgl-dev
  fonts-wqy-zenhei
  qt6-translations-l10n
  xvfb xauth
  mbpoll
  python3-pymodbus python3-serial-asyncio libmodbus-dev
  clang-14 libclang-rt-14-dev
  dpkg-dev desktop-file-utils file man-db
  python3
)

kvt_install_deps() {
  local missing=()
  local p
  for p in "${KVT_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local cmd="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root (or with sudo):  apt-get update && $cmd" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || return 1
  apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
