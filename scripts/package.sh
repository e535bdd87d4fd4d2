#!/usr/bin/env bash
# Builds the Debian package dist/k5861_<version>_amd64.deb: a Release build in build-package/
# (or the folder in $K5861_BUILD_DIR) without tests or benchmarks, with Debian's hardening
# flags, man pages made from --help, and dependencies computed from the binaries.
# Installs what is missing first. Prints the package's path last.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_BUILD_DIR:-$root/build-package}
bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt" \
  "$root/scripts/packages-package.txt"

# Files and folders in the package get the usual modes whatever the caller's umask.
umask 022
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
K5861_BUILD_DIR=$build bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release \
  -DK5861_TESTS=OFF -DK5861_BENCH=OFF -DK5861_PACKAGE=ON \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"

rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
debs=("$build"/cpack/k5861_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package: cpack made no package" >&2; exit 1; }
mkdir -p "$root/dist"
rm -f "$root"/dist/k5861_*.deb
mv "${debs[0]}" "$root/dist/"
echo "$root/dist/$(basename "${debs[0]}")"
