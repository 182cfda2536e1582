#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrel needs to build, test and run. Quiet and quick when
# everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qcoro-qt6-dev libplist-dev libopenjp2-7-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format xvfb xauth fonts-dejavu-core
  # The fuzz entry points: clang with libFuzzer and the sanitizer runtimes, and the symbolizer
  # that puts names on a crash's stack.
  clang libclang-rt-14-dev llvm-14
  # Other .icns readers and writers the interop tests check against.
  python3 python3-pil icnsutils
  # Another RTF reader the codec tests check our output against.
  unrtf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
