#!/usr/bin/env bash
# Configures and builds k5861 into build/ (or the folder in $K5861_BUILD_DIR).
# Extra arguments go to CMake's configure step, e.g. -DK5861_SANITIZE=ON.
# $K5861_TARGETS (space-separated) builds only those targets, e.g. K5861_TARGETS=k5861.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
read -r -a targets <<< "${K5861_TARGETS:-}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Compiler cache, shared by every checkout of the tree: paths are taken relative to the
  # checkout, so a second clone or a CI run compiles only what changed.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"$jobs" ${targets[@]+--target "${targets[@]}"}
