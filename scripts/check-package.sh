#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), checks it with lintian (no errors allowed),
# installs it with apt, runs every program it puts in /usr/bin with --version and --help,
# checks the desktop entry and the AppStream metadata, and removes it again. Prints how long
# it took. Needs root or sudo for apt; leaves the machine without the package.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
started=$SECONDS
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600)

deb=$(bash "$root/scripts/package.sh" | tail -n 1)
echo "package: $deb ($((SECONDS - started)) s to build)"
version=$(dpkg-deb --field "$deb" Version)

echo "lintian:"
lintian --fail-on error --display-info "$deb"

installed=""
cleanup() {
  [ -z "$installed" ] || "${apt[@]}" purge k5861 >/dev/null || true
}
trap cleanup EXIT
"${apt[@]}" install "$deb" >/dev/null
installed=1

fail() {
  echo "check-package: $*" >&2
  exit 1
}
programs=$(dpkg -L k5861 | grep '^/usr/bin/' || true)
[ -n "$programs" ] || fail "the package puts nothing in /usr/bin"
for program in $programs; do
  name=$(basename "$program")
  out=$("$program" --version) || fail "$name --version failed"
  [ "$out" = "$name $version" ] || fail "$name --version printed '$out', expected '$name $version'"
  "$program" --help >/dev/null || fail "$name --help failed"
  dpkg -L k5861 | grep -qx "/usr/share/man/man1/$name.1.gz" || fail "$name has no man page"
  echo "ok: $out; --help; man page"
done
for unit in $(dpkg -L k5861 | grep '/systemd/system/.*\.service$'); do
  out=$(systemd-analyze verify "$unit" 2>&1) || fail "$unit does not verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify $unit: $out"
  systemctl is-enabled "$(basename "$unit" | sed 's/@/@check/')" 2>/dev/null | grep -qx enabled &&
    fail "$unit is enabled by the package"
  echo "ok: $unit verifies; not enabled"
done
for desktop in $(dpkg -L k5861 | grep '^/usr/share/applications/.*\.desktop$'); do
  desktop-file-validate "$desktop"
  echo "ok: $desktop"
done
for metainfo in $(dpkg -L k5861 | grep '^/usr/share/metainfo/'); do
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "$metainfo does not validate"
  echo "ok: $metainfo"
done

"${apt[@]}" purge k5861 >/dev/null
installed=""
if dpkg-query -W -f='${Status}' k5861 2>/dev/null | grep -q installed; then
  fail "k5861 is still installed after apt-get purge"
fi
for program in $programs; do
  [ ! -e "$program" ] || fail "$program is left after apt-get purge"
done
echo "ok: installed, ran and removed $(basename "$deb") in $((SECONDS - started)) s"
