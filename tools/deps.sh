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
  qt6-tools-dev qt6-l10n-tools
  xvfb xauth
  mbpoll
  python3-pymodbus python3-serial-asyncio libmodbus-dev
  clang-14 libclang-rt-14-dev
  dpkg-dev desktop-file-utils file man-db
  python3
  locales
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

# The locales the tests run the command line under (arguments in a legacy encoding); generated
# when missing and root, otherwise those tests skip.
kvt_generate_locales() {
  if locale -a 2>/dev/null | grep -qix 'zh_CN.gb18030'; then
    return 0
  fi
  [ "$(id -u)" -eq 0 ] || { echo "zh_CN.GB18030 is not generated (needs root): its tests skip" >&2; return 0; }
  localedef -i zh_CN -f GB18030 zh_CN.GB18030 || echo "zh_CN.GB18030 could not be generated: its tests skip" >&2
  return 0
}
