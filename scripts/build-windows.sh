#!/usr/bin/env bash
# Cross-builds k5861 for 64-bit Windows with Debian's MinGW-w64 against the Qt of
# ../shared/toolchains/qt6-mingw (or the folder in $K5861_QT_MINGW), Release, into build-windows/
# (or $K5861_WINDOWS_BUILD_DIR): the programs, the tests that need no pseudo-terminal and the
# benchmarks, all in build-windows/bin/ beside the DLLs they need; OpenSSL, libmosquitto, yaml-cpp,
# libxcrypt, cpp-httplib and libmodbus come from Debian's source packages
# (scripts/windows-libraries.sh, kept in build-windows/deps). Then packs
#   dist/k5861-windows-<version>.zip   the program folder, runs as it is
#   dist/k5861-setup-<version>.exe     the installer (per-machine, Start-menu entry, uninstaller)
# Installs the Debian packages it needs. scripts/test-windows.sh runs the tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_WINDOWS_BUILD_DIR:-$root/build-windows}
qt=${K5861_QT_MINGW:-$root/../shared/toolchains/qt6-mingw}
jobs=$(nproc 2>/dev/null || echo 2)
triplet=x86_64-w64-mingw32

if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  echo "build-windows: no Qt for MinGW in $qt" >&2
  echo "  (build one with ../shared/toolchains/build-qt-mingw.sh, or set K5861_QT_MINGW)" >&2
  exit 1
fi
qt=$(cd "$qt" && pwd)
bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt" \
  "$root/scripts/packages-windows.txt"

version=$(sed -n 's/^project(k5861 VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "build-windows: no version in CMakeLists.txt" >&2; exit 1; }

# The libraries from Debian's source packages (TLS, MQTT, the web configuration and its hashes,
# the HTTP server, Modbus), built once and kept in $build/deps.
libraries=$(bash "$root/scripts/windows-libraries.sh" "$build")

launcher=()
if command -v ccache >/dev/null 2>&1; then
  # The compiler cache, as in scripts/build.sh: paths relative to the checkout, so another
  # clone or a CI run compiles only what changed.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DK5861_QT_MINGW="$qt" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DK5861_WINDOWS_LIBRARIES="$libraries" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# The DLLs every program of ours needs, beside the programs: Qt, its windows platform plugin
# and style, the MinGW runtime (libstdc++ and libgcc of the posix thread model) and the DLLs built
# from Debian's sources (libcrypto-3-x64, libssl-3-x64, libmosquitto, libcrypt-2, libmodbus-5).
bin=$build/bin
gccdir=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")
runtime=("$gccdir/libstdc++-6.dll" "$gccdir/libgcc_s_seh-1.dll"
         "/usr/$triplet/lib/libwinpthread-1.dll")
mkdir -p "$bin/platforms" "$bin/styles"
cp -u "$qt"/bin/Qt6Core.dll "$qt"/bin/Qt6Gui.dll "$qt"/bin/Qt6Widgets.dll "${runtime[@]}" \
  "$libraries"/bin/*.dll "$bin/"
cp -u "$qt/plugins/platforms/qwindows.dll" "$bin/platforms/"
cp -u "$qt/plugins/styles/qwindowsvistastyle.dll" "$bin/styles/"

# The package: the programs (not the tests or benchmarks) with what they need.
stage=$build/stage/k5861-$version
rm -rf "$build/stage"
mkdir -p "$stage/platforms" "$stage/styles"
for program in "$bin"/k5861.exe "$bin"/k5861-*.exe; do
  [ -e "$program" ] && cp "$program" "$stage/"
done
cp "$bin"/*.dll "$stage/"
# Debian's MinGW runtime DLLs carry their debugging information: a quarter of the size.
$triplet-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll
cp "$bin/platforms/qwindows.dll" "$stage/platforms/"
cp "$bin/styles/qwindowsvistastyle.dll" "$stage/styles/"
# The terms of the libraries built from Debian's sources, as Debian states them.
mkdir -p "$stage/licenses"
cp "$libraries"/share/licenses/*.txt "$stage/licenses/"
sed "s/@VERSION@/$version/" "$root/packaging/windows/README.txt" | sed 's/$/\r/' > "$stage/README.txt"
# The scheduled tasks that run the plant service (or the exporter alone) at start-up; schtasks
# reads their XML as UTF-16.
for task in k5861-serve-task k5861-export-task; do
  sed 's/$/\r/' "$root/packaging/windows/$task.xml" | iconv -f UTF-8 -t UTF-16 > "$stage/$task.xml"
done

mkdir -p "$root/dist"
zip_file=$root/dist/k5861-windows-$version.zip
setup_file=$root/dist/k5861-setup-$version.exe
rm -f "$zip_file" "$setup_file"
(cd "$build/stage" && zip -qr -X "$zip_file" "k5861-$version")
makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DOUTFILE="$setup_file" \
  "$root/packaging/windows/k5861.nsi"
echo "built $zip_file"
echo "built $setup_file"
