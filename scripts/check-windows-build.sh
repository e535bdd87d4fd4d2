#!/usr/bin/env bash
# Checks that the core (link and sim) compiles for Windows: cross-builds it with MinGW-w64 into
# build-windows/ (or the folder in $K5861_BUILD_DIR). The windows, tests and benchmarks are
# left out. Installs the cross compiler when it is missing; exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_BUILD_DIR:-$root/build-windows}
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "Installing the MinGW-w64 cross compiler"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends g++-mingw-w64-x86-64-posix >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows-toolchain.cmake" \
  -DK5861_GUI=OFF -DK5861_TESTS=OFF -DK5861_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target k5861_link k5861_sim
