#!/usr/bin/env bash
# Builds the libraries of the Windows build that Debian ships for the build machine only, from
# Debian's own source packages, for MinGW-w64, into a prefix in the Windows build folder:
#   cpp-httplib  the HTTP server of `k5861-cli export` (its header split from its implementation,
#                which becomes a static library, as Debian builds it), MIT;
#   libmodbus    the Modbus TCP server of `k5861-cli modbus`, a DLL (LGPL-2.1: shipped as a
#                library of its own that can be replaced), with its own build system.
# Each comes with pkg-config's file under the name Debian gives it (cpp-httplib, libmodbus), so
# the same pkg_check_modules finds the Linux library and, in the cross build (whose pkg-config
# sees this prefix only, scripts/windows-toolchain.cmake), this one.
# The version of each is the one Debian would install on this machine (the candidate of
# libcpp-httplib-dev and libmodbus-dev), so both systems build against the same code, Debian's
# patches included. apt-get verifies each download against the signed Sources index, and
# dpkg-source checks every file against the checksums of its .dsc before unpacking.
#
# Usage: windows-libraries.sh BUILD_DIR   (prints the prefix on stdout; progress on stderr)
# The result is reused while its stamp names the same versions: a second build costs nothing,
# and neither the archive nor apt is asked again. A copy is kept per versions in the user's cache
# (${XDG_CACHE_HOME:-~/.cache}/k5861/windows-libraries, or $K5861_CACHE_DIR/windows-libraries)
# beside ccache's, so a fresh checkout or build folder on the same machine copies it.
set -euo pipefail
build=${1:?usage: windows-libraries.sh BUILD_DIR}
deps=$build/deps
prefix=$deps/prefix
triplet=x86_64-w64-mingw32
# Bumped whenever the steps below change what they produce.
recipe=3

say() { echo "windows-libraries: $*" >&2; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# binary package whose version is taken -> source package that is built
declare -A source_of=([libcpp-httplib-dev]=cpp-httplib [libmodbus-dev]=libmodbus)
order=(libcpp-httplib-dev libmodbus-dev)

candidate() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p' | head -n 1; }

wanted=()
for binary in "${order[@]}"; do
  version=$(candidate "$binary")
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    say "apt knows no $binary: run apt-get update"
    exit 1
  fi
  wanted+=("${source_of[$binary]}=$version")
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
      grep -qx "Version: ${pin#*=}" || return 1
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
for pin in "${wanted[@]}"; do
  name=${pin%%=*}
  version=${pin#*=}
  dsc=$deps/download/${name}_${version#*:}.dsc
  for attempt in 1 2; do
    if [ ! -f "$dsc" ]; then
      say "downloading the source of $name $version"
      (cd "$deps/download" && apt-get source -qq --download-only "$pin" >>"$log" 2>&1)
    fi
    dpkg-source --no-copy -x "$dsc" "$deps/src/$name" >>"$log" 2>&1 && break
    # A download cut short, or a file that does not match its .dsc: fetched again once.
    [ "$attempt" -eq 1 ] || { say "the source of $name does not unpack"; false; }
    rm -rf "$deps/src/$name" "$deps/download/${name}_"*
  done
done

# --- Build for MinGW-w64, through ccache where it is installed. ---
cc=$triplet-gcc-posix
cxx=$triplet-g++-posix
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$deps CCACHE_NOHASHDIR=true
  cc="ccache $cc"
  cxx="ccache $cxx"
fi
rm -rf "$prefix" "$deps/work"
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin" "$prefix/share/licenses" "$deps/work"
jobs=$(nproc 2>/dev/null || echo 2)

say "building cpp-httplib"
split=$deps/work/httplib
python3 "$deps/src/cpp-httplib/split.py" -e cc -o "$split" >>"$log" 2>&1
# Debian builds it with CPPHTTPLIB_USE_POLL, which this version has for POSIX only; Windows'
# select() takes any socket (no descriptor-number limit), so the default serves as well there.
$cxx -std=c++17 -O2 -DNDEBUG -c "$split/httplib.cc" -o "$split/httplib.o" -I"$split" \
  >>"$log" 2>&1
$triplet-ar rcs "$prefix/lib/libcpp-httplib.a" "$split/httplib.o"
cp "$split/httplib.h" "$prefix/include/"
# pkg-config's file as Debian's (the same name and library), with Windows' sockets; its prefix
# is where the file lies, so a copy of the prefix elsewhere stays right.
mkdir -p "$prefix/lib/pkgconfig"
httplib_version=${wanted[0]#*=}
httplib_version=${httplib_version#*:}
cat > "$prefix/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library (MinGW-w64, static)
Version: ${httplib_version%%[+-]*}
Libs: -L\${libdir} -lcpp-httplib -lws2_32
Cflags: -I\${includedir}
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
sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' -e 's|^exec_prefix=.*|exec_prefix=${prefix}|' \
  -e 's|^libdir=.*|libdir=${prefix}/lib|' -e 's|^includedir=.*|includedir=${prefix}/include|' \
  "$prefix/lib/pkgconfig/libmodbus.pc"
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
