#!/usr/bin/env bash
# Builds the libraries of the Windows build that Debian ships for the build machine only, from
# Debian's own source packages, for MinGW-w64, into a prefix in the Windows build folder:
#   OpenSSL      TLS for the web server and the MQTT client: libcrypto-3-x64.dll and
#                libssl-3-x64.dll (Apache-2.0), the libraries only (no programs, tests or docs);
#   libmosquitto the MQTT client (the client library only, with TLS and its loop thread over
#                MinGW's pthreads), a DLL (EPL-2.0 or EDL-1.0: shipped as a library of its own);
#   yaml-cpp     the web configuration's reader, a static library (MIT);
#   libxcrypt    crypt_rn() for the bcrypt hashes of that configuration, a DLL of the bcrypt
#                method only (LGPL-2.1+: shipped as a library of its own that can be replaced);
#   cpp-httplib  the HTTP server of `k5861-cli export` (its header split from its implementation,
#                which becomes a static library, as Debian builds it), with its OpenSSL support
#                as Debian builds it (CPPHTTPLIB_OPENSSL_SUPPORT, in its pkg-config Cflags), MIT;
#   libmodbus    the Modbus TCP server of `k5861-cli modbus`, a DLL (LGPL-2.1: shipped as a
#                library of its own that can be replaced), with its own build system.
# Each comes with pkg-config's file under the name Debian gives it (openssl, libssl, libcrypto,
# libmosquitto, yaml-cpp, libcrypt and libxcrypt, cpp-httplib, libmodbus), so the same
# pkg_check_modules finds the Linux library and, in the cross build (whose pkg-config sees this
# prefix only, scripts/windows-toolchain.cmake), this one.
# The version of each is the one Debian would install on this machine (the candidate of
# libssl-dev, libmosquitto-dev, libyaml-cpp-dev, libcrypt-dev, libcpp-httplib-dev and
# libmodbus-dev; for a binary rebuilt without a change of source, "+bN", the source it names), so
# both systems build against the same code, Debian's patches included. apt-get verifies each
# download against the signed Sources index, and dpkg-source checks every file against the
# checksums of its .dsc before unpacking. When the archive lists a source it does not serve (a
# mirror behind its index), the newest older version it serves is built instead, said on stderr
# and kept in the prefix's file "built-from".
#
# Usage: windows-libraries.sh BUILD_DIR   (prints the prefix on stdout; progress on stderr)
# The result is reused while its stamp names the same versions: a second build costs nothing,
# and neither the archive nor apt is asked again. A copy is kept per versions in the user's cache
# (${XDG_CACHE_HOME:-~/.cache}/k5861/windows-libraries, or $K5861_CACHE_DIR/windows-libraries)
# beside ccache's, so a fresh checkout or build folder on the same machine copies it.
set -euo pipefail
build=${1:?usage: windows-libraries.sh BUILD_DIR}
build=$(mkdir -p "$build" && cd "$build" && pwd)  # the steps below change folders
deps=$build/deps
prefix=$deps/prefix
triplet=x86_64-w64-mingw32
# Bumped whenever the steps below change what they produce.
recipe=5

say() { echo "windows-libraries: $*" >&2; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# binary package whose version is taken -> source package that is built
declare -A source_of=([libssl-dev]=openssl [libmosquitto-dev]=mosquitto
  [libyaml-cpp-dev]=yaml-cpp [libcrypt-dev]=libxcrypt [libcpp-httplib-dev]=cpp-httplib
  [libmodbus-dev]=libmodbus)
# OpenSSL first: libmosquitto and cpp-httplib are built against it.
order=(libssl-dev libmosquitto-dev libyaml-cpp-dev libcrypt-dev libcpp-httplib-dev libmodbus-dev)

candidate() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p' | head -n 1; }
# The version of the source a binary version was built from: the same, or the one its
# "Source: name (version)" names (a rebuild, "+b1", without a change of source).
source_version() {
  local named
  named=$(apt-cache show "$1=$2" 2>/dev/null | sed -n 's/^Source: [^ ]* (\(.*\))$/\1/p' | head -n 1)
  echo "${named:-$2}"
}

wanted=()
for binary in "${order[@]}"; do
  version=$(candidate "$binary")
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    say "apt knows no $binary: run apt-get update"
    exit 1
  fi
  wanted+=("${source_of[$binary]}=$(source_version "$binary" "$version")")
done
stamp_text="recipe $recipe ${wanted[*]}"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp_text" ]; then
  say "reusing ${wanted[*]} in $prefix"
  echo "$prefix"
  exit 0
fi
cache=${K5861_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/k5861}/windows-libraries
cached=$cache/$(echo "$stamp_text" | tr ' =:+~' '_____')
if [ -f "$cached/stamp" ] && [ "$(cat "$cached/stamp")" = "$stamp_text" ]; then
  say "copying ${wanted[*]} from $cached"
  rm -rf "$prefix"
  mkdir -p "$deps"
  cp -a "$cached" "$prefix"
  echo "$prefix"
  exit 0
fi

# --- Sources: Debian's deb-src entries beside the machine's deb entries. ---
have_sources() {
  local pin
  for pin in "${wanted[@]}"; do
    apt-cache showsrc --only-source "${pin%%=*}" 2>/dev/null |
      grep -x "Version: ${pin#*=}" >/dev/null || return 1  # read whole: no SIGPIPE for pipefail
  done
}
if ! have_sources; then
  list=/etc/apt/sources.list.d/k5861-deb-src.sources
  if [ ! -f "$list" ]; then
    say "adding Debian's source entries in $list"
    # The same archives, suites and keys as the binary entries, as source entries.
    entries=""
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$list" ] || continue
      grep -q '^URIs:.*debian' "$f" || continue
      entries+=$(sed 's/^Types:.*/Types: deb-src/' "$f")$'\n\n'
    done
    if [ -z "$entries" ] && [ -f /etc/apt/sources.list ]; then
      while read -r type rest; do
        [ "$type" = deb ] || continue
        entries+=$(echo "$rest" | awk '{
          opts=""; i=1
          if ($1 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
          printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i+1)
          for (j = i + 2; j <= NF; j++) printf " %s", $j
          printf "\n"
        }')$'\n\n'
      done < /etc/apt/sources.list
    fi
    [ -n "$entries" ] || { say "no Debian archive in apt's sources"; exit 1; }
    printf '%s' "$entries" | $sudo tee "$list" >/dev/null
  fi
  say "reading the source index ($list)"
  # Only the source entries are fetched; other engineers' apt runs hold the lock for a while.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    if $sudo apt-get update -qq -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
        -o APT::Get::List-Cleanup=0 >&2; then
      break
    fi
    [ "$attempt" -lt 10 ] || { say "apt-get update failed"; exit 1; }
    sleep 15
  done
  have_sources || { say "the archive has no source of ${wanted[*]}"; exit 1; }
fi

# --- Download (kept in the build folder) and unpack, checked against the .dsc. ---
# What the tools say goes to a log, shown when a step fails.
mkdir -p "$deps/download"
log=$deps/build.log
: > "$log"
trap 'say "failed; the end of $log:"; tail -n 40 "$log" >&2' ERR
rm -rf "$deps/src"
mkdir -p "$deps/src"
# Downloads the source $1 at version $2 into download/ (unless there) and unpacks it into src/$1.
fetch_source() {
  local name=$1 version=$2 dsc=$deps/download/${1}_${2#*:}.dsc attempt
  for attempt in 1 2; do
    if [ ! -f "$dsc" ]; then
      say "downloading the source of $name $version"
      (cd "$deps/download" && apt-get source -qq --download-only "$name=$version" >>"$log" 2>&1) ||
        return 1
    fi
    dpkg-source --no-copy -x "$dsc" "$deps/src/$name" >>"$log" 2>&1 && return 0
    # A download cut short, or a file that does not match its .dsc: fetched again once.
    rm -rf "$deps/src/$name" "$deps/download/${name}_${version#*:}"*
  done
  return 1
}
declare -A built_version
: > "$deps/built-from"
for pin in "${wanted[@]}"; do
  name=${pin%%=*}
  version=${pin#*=}
  if ! fetch_source "$name" "$version"; then
    # The index names a version whose files the archive does not serve (seen with a security
    # update whose .dsc a mirror lacks): the newest older version it serves.
    fallback=""
    for older in $(apt-cache showsrc --only-source "$name" | sed -n 's/^Version: //p' | sort -u); do
      dpkg --compare-versions "$older" lt "$version" || continue
      [ -z "$fallback" ] || dpkg --compare-versions "$older" gt "$fallback" || continue
      fallback=$older
    done
    if [ -z "$fallback" ] || ! fetch_source "$name" "$fallback"; then
      say "the source of $name $version does not download or unpack"
      false
    fi
    say "WARNING: the archive does not serve $name $version; built from $fallback"
    echo "$name=$fallback (apt's candidate $version is not served by the archive)" \
      >> "$deps/built-from"
    version=$fallback
  fi
  built_version[$name]=$version
done

# --- Build for MinGW-w64, through ccache where it is installed. ---
cc=$triplet-gcc-posix
cxx=$triplet-g++-posix
launcher=""
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$deps CCACHE_NOHASHDIR=true
  cc="ccache $cc"
  cxx="ccache $cxx"
  launcher=ccache
fi
rm -rf "$prefix" "$deps/work"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/bin" "$prefix/share/licenses" \
  "$deps/work"
mv "$deps/built-from" "$prefix/built-from"
jobs=$(nproc 2>/dev/null || echo 2)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A .pc file as installed names this build's prefix: made relative to where the file lies, so a
# copy of the prefix elsewhere stays right.
relocate_pc() {
  sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' -e 's|^exec_prefix=.*|exec_prefix=${prefix}|' \
    -e 's|^libdir=.*|libdir=${prefix}/lib|' -e 's|^includedir=.*|includedir=${prefix}/include|' \
    "$@"
}

say "building OpenSSL"
# The libraries only (build_libs, install_dev): no programs, engines, modules, tests or manuals.
# Where the DLLs look for their configuration, engines and modules is compiled in; the build's
# own paths would name a folder that any user may create on Windows (\work\... on the current
# drive), so they are OpenSSL's Windows defaults under Program Files, writable by administrators
# only. They are given to make, not to Configure (which takes no Windows path on Linux), and do
# not depend on this build's folder, so ccache serves another checkout's build.
ssl_dirs=(OPENSSLDIR="C:/Program Files/Common Files/SSL"
  ENGINESDIR="C:/Program Files/OpenSSL/lib/engines-3"
  MODULESDIR="C:/Program Files/OpenSSL/lib/ossl-modules")
mkdir -p "$deps/work/openssl"
(cd "$deps/work/openssl" &&
  perl ../../src/openssl/Configure mingw64 shared no-tests --prefix="$prefix" --libdir=lib \
    CC="$cc" AR=$triplet-ar RANLIB=$triplet-ranlib RC=$triplet-windres >>"$log" 2>&1 &&
  make -s -j"$jobs" build_libs "${ssl_dirs[@]}" >>"$log" 2>&1 &&
  make -s install_dev "${ssl_dirs[@]}" >>"$log" 2>&1)
# The import libraries only, so that nothing links OpenSSL in statically by mistake.
rm -f "$prefix/lib/libcrypto.a" "$prefix/lib/libssl.a"
relocate_pc "$prefix"/lib/pkgconfig/{openssl,libssl,libcrypto}.pc
cp "$deps/src/openssl/debian/copyright" "$prefix/share/licenses/openssl.txt"

# The CMake-built libraries, cross-compiled with the project's own toolchain file, whose
# pkg-config and find_* see this prefix and the MinGW sysroot only.
cmake_for_windows() {
  local name=$1
  shift
  cmake -S "$deps/src/$name" -B "$deps/work/$name" \
    -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows-toolchain.cmake" \
    -DK5861_WINDOWS_LIBRARIES="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    "$@" >>"$log" 2>&1
  cmake --build "$deps/work/$name" -j"$jobs" >>"$log" 2>&1
  cmake --install "$deps/work/$name" >>"$log" 2>&1
}

say "building libmosquitto"
mosquitto=$deps/src/mosquitto
# Its CMake file names, for Windows, the pthreads of an MSVC build at C:\pthreads; MinGW has its
# own (winpthreads, beside the compiler), which the loop thread uses.
sed -i 's|C:\\\\pthreads\\\\Pre-built\.2\\\\lib\\\\x[0-9]*\\\\pthreadVC2\.lib|pthread|;
        s|C:\\\\pthreads\\\\Pre-built\.2\\\\include||' "$mosquitto/CMakeLists.txt"
if grep -q 'pthreadVC2' "$mosquitto/CMakeLists.txt"; then
  say "libmosquitto's CMakeLists.txt still names MSVC's pthreads"
  false
fi
# The client library only (no broker, clients, apps, plugins, C++ wrapper or manuals); TLS
# against the OpenSSL above; its own copy of uthash (deps/), which Debian takes from uthash-dev.
cmake_for_windows mosquitto -DWITH_BROKER=OFF -DWITH_CLIENTS=OFF -DWITH_APPS=OFF \
  -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF -DWITH_LIB_CPP=OFF -DWITH_CJSON=OFF -DWITH_TLS=ON \
  -DWITH_THREADING=ON -DWITH_BUNDLED_DEPS=ON -DWITH_STATIC_LIBRARIES=OFF \
  -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=OFF
# Its install names no place for the DLL's import library: taken from the build.
cp "$deps/work/mosquitto/lib/libmosquitto.dll.a" "$prefix/lib/"
rm -f "$prefix/lib/pkgconfig/libmosquittopp.pc"  # installed whatever WITH_LIB_CPP says
relocate_pc "$prefix/lib/pkgconfig/libmosquitto.pc"
cp "$mosquitto/debian/copyright" "$prefix/share/licenses/mosquitto.txt"
cp "$mosquitto/epl-v20" "$prefix/share/licenses/mosquitto-epl-v20.txt"
cp "$mosquitto/edl-v10" "$prefix/share/licenses/mosquitto-edl-v10.txt"

say "building yaml-cpp"
# A static library (MIT), without its tests, tools and their googletest.
cmake_for_windows yaml-cpp -DYAML_BUILD_SHARED_LIBS=OFF -DYAML_CPP_BUILD_TESTS=OFF \
  -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=ON
relocate_pc "$prefix/lib/pkgconfig/yaml-cpp.pc"
rm -rf "$prefix/lib/cmake"  # CMake's package files, with this build's paths; pkg-config is used
cp "$deps/src/yaml-cpp/debian/copyright" "$prefix/share/licenses/yaml-cpp.txt"

say "building libxcrypt"
xcrypt=$deps/src/libxcrypt
# Debian regenerates its build system too. A DLL of the bcrypt methods only (what the web
# configuration's hashes use: $2b$, and $2a$ and $2y$, which users' tools still write), the new API only (crypt_r, crypt_rn, no obsolete entry points),
# as Debian's libcrypt2; symbol versions are ELF's and not Windows'; libtool makes a Windows DLL
# only when told that nothing is left undefined.
[ -x "$xcrypt/configure" ] || (cd "$xcrypt" && autoreconf -fi >>"$log" 2>&1)
mkdir -p "$deps/work/libxcrypt"
(cd "$deps/work/libxcrypt" &&
  "$xcrypt/configure" -q --host=$triplet --prefix="$prefix" --enable-shared --disable-static \
    --disable-werror --disable-xcrypt-compat-files --enable-obsolete-api=no \
    --enable-hashes=bcrypt,bcrypt_a,bcrypt_y --disable-symvers --disable-valgrind CC="$cc" >>"$log" 2>&1 &&
  make -s -j"$jobs" libcrypt.la LDFLAGS=-no-undefined >>"$log" 2>&1 &&
  make -s install-libLTLIBRARIES install-nodist_includeHEADERS install-pkgconfigDATA \
    >>"$log" 2>&1)
rm -f "$prefix"/lib/*.la
relocate_pc "$prefix/lib/pkgconfig/libxcrypt.pc"
# Debian's second name for it.
cp "$prefix/lib/pkgconfig/libxcrypt.pc" "$prefix/lib/pkgconfig/libcrypt.pc"
# Its Debian copyright file is made at package build time: upstream's summary and the LGPL.
cat "$xcrypt/LICENSING" "$xcrypt/COPYING.LIB" > "$prefix/share/licenses/libxcrypt.txt"

say "building cpp-httplib"
split=$deps/work/httplib
python3 "$deps/src/cpp-httplib/split.py" -e cc -o "$split" >>"$log" 2>&1
# Debian builds it with CPPHTTPLIB_USE_POLL, which this version has for POSIX only; Windows'
# select() takes any socket (no descriptor-number limit), so the default serves as well there.
# With OpenSSL (HTTPS, client certificates), as Debian builds it; its zlib and brotli support
# (compressed bodies) is left out, as nothing here compresses. What it is compiled with is in
# the .pc file's Cflags, so the code that includes the header sees the same classes.
httplib_flags="-DCPPHTTPLIB_OPENSSL_SUPPORT"
$cxx -std=c++17 -O2 -DNDEBUG $httplib_flags -c "$split/httplib.cc" -o "$split/httplib.o" \
  -I"$split" -I"$prefix/include" >>"$log" 2>&1
$triplet-ar rcs "$prefix/lib/libcpp-httplib.a" "$split/httplib.o"
cp "$split/httplib.h" "$prefix/include/"
# pkg-config's file as Debian's (the same name, library and Cflags), with Windows' sockets and
# certificate store; OpenSSL public, as the library is static; its prefix is where the file
# lies, so a copy of the prefix elsewhere stays right.
httplib_version=${built_version[cpp-httplib]#*:}
cat > "$prefix/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library (MinGW-w64, static)
Version: ${httplib_version%%[+-]*}
Requires: openssl >= 1.1.1
Libs: -L\${libdir} -lcpp-httplib -lws2_32 -lcrypt32
Cflags: -I\${includedir} $httplib_flags
PC
cp "$deps/src/cpp-httplib/debian/copyright" "$prefix/share/licenses/cpp-httplib.txt"

say "building libmodbus"
modbus=$deps/src/libmodbus
# Debian regenerates its build system too (dh --with autoreconf): the sources carry no configure.
[ -x "$modbus/configure" ] || (cd "$modbus" && autoreconf -fi >>"$log" 2>&1)
mkdir -p "$deps/work/libmodbus"
(cd "$deps/work/libmodbus" &&
  "$modbus/configure" -q --host=$triplet --prefix="$prefix" --enable-shared --disable-static \
    --disable-tests --without-documentation CC="$cc" >>"$log" 2>&1 &&
  make -s -j"$jobs" -C src install >>"$log" 2>&1 &&
  make -s install-pkgconfigDATA >>"$log" 2>&1)
rm -f "$prefix"/lib/*.la  # libtool's notes, which name this build's own paths
relocate_pc "$prefix/lib/pkgconfig/libmodbus.pc"
cp "$modbus/debian/copyright" "$prefix/share/licenses/libmodbus.txt"

echo "$stamp_text" > "$prefix/stamp"
say "built ${wanted[*]} in $prefix"
# The copy in the cache is written whole under another name, then renamed: a build that stops
# half-way leaves no half copy that a later one would take.
if mkdir -p "$cache" 2>/dev/null; then
  rm -rf "$cached.new" && cp -a "$prefix" "$cached.new" && rm -rf "$cached" &&
    mv "$cached.new" "$cached" || say "could not keep a copy in $cache"
fi
echo "$prefix"
