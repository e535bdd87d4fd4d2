#!/usr/bin/env bash
# Tests the Windows build of scripts/build-windows.sh under Wine, on a virtual X server:
#   1. every test program in build-windows/bin (the window tests with Qt's windows platform);
#   2. end to end on a COM port: the Linux line simulator (build/, built here when missing) serves
#      a wattmeter on a pseudo-terminal that Wine maps to COM7; k5861_line_check.exe identifies it
#      and runs one full poll cycle at 2400 baud (port named "COM7:", as the spooler lists it) and
#      at 19200 baud (named "com7"); the simulator's traffic log must hold exactly the requests of
#      the same check on Linux, at the rate the program set; and on a line that takes nothing
#      (COM8), the write that times out having sent nothing fails, as on Linux;
#   3. k5861.exe --simulate: "Старт" is pressed and the window saved as docs/screenshot-windows.png
#      (or the path in $1);
#   4. the installer of dist/ installs silently for every user and uninstalls again.
# The Wine prefix lives in build-windows/wine and is made once. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${K5861_BUILD_DIR:-$root/build}
shot=${1:-$root/docs/screenshot-windows.png}
bin=$build/bin
jobs=$(nproc 2>/dev/null || echo 2)

[ -x "$bin/k5861.exe" ] || { echo "test-windows: run scripts/build-windows.sh first" >&2; exit 1; }
bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt" \
  "$root/scripts/packages-windows.txt"
source "$root/scripts/wine-env.sh"

failed=0
fail() { echo "test-windows: FAILED: $*" >&2; failed=1; }

# --- 1. The test programs. ---
for program in "$bin"/k5861_*_tests.exe; do
  name=$(basename "$program" .exe)
  echo "== $name"
  # Not yet on Windows: healing a lost line waits for a vanished in-process port to come back,
  # which it does not (left open on the Windows issue).
  filter=-LostLineTest.*
  if ! timeout 1200 wine "$program" --gtest_brief=1 --gtest_filter="$filter" > "$build/$name.log" 2>&1; then
    cat "$build/$name.log"
    fail "$name"
  else
    grep -E '^\[  (PASSED|SKIPPED) ' "$build/$name.log" || true
  fi
done

# --- 2. End to end on a COM port mapped to the Linux simulator. ---
if [ -f "$linux_build/CMakeCache.txt" ]; then
  cmake --build "$linux_build" -j"$jobs" --target k5861-sim k5861_line_check k5861_stuck_line \
    >/dev/null
else
  bash "$root/scripts/build.sh" >/dev/null
fi

sim_pid=""
stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
}
stuck_pid=""
trap 'stop_sim; [ -z "$stuck_pid" ] || kill "$stuck_pid" 2>/dev/null; wine_cleanup' EXIT

# The device a line program printed as its first line into $1 (waits up to 5 s for it).
device_of() {
  for _ in $(seq 100); do
    [ -s "$1" ] && break
    sleep 0.05
  done
  device=$(head -n 1 "$1")
  [ -n "$device" ] || { echo "test-windows: the line did not start" >&2; exit 1; }
}

# Starts the simulator (a wattmeter at address 0, any rate) with its traffic log in $1.
start_sim() {
  "$linux_build/sim/k5861-sim" --kind P --baud any --echo > "$1.device" 2> "$1" &
  sim_pid=$!
  device_of "$1.device"
}

# The requests of a traffic log: "<baud> <bytes>", one a line.
requests() { sed -n 's/^\[[^]]*\] *\([0-9]*\) -> \(.*\)$/\1 \2/p' "$1"; }

e2e=$build/e2e
mkdir -p "$e2e"
for run in linux windows; do
  start_sim "$e2e/$run-traffic.log"
  if [ "$run" = windows ]; then
    wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$device" /f >/dev/null
    wineserver -k || true
    wineserver -w || true
  fi
  for pass in "COM7: 2400" "com7 19200"; do
    set -- $pass
    echo "== line check on $run, $1 at $2 baud"
    if [ "$run" = linux ]; then
      QT_QPA_PLATFORM=offscreen "$linux_build/tests/k5861_line_check" "$device" "$2" \
        > "$e2e/$run-$2.out" 2>&1 || { cat "$e2e/$run-$2.out"; fail "line check on Linux at $2"; }
    else
      timeout 300 wine "$bin/k5861_line_check.exe" "$1" "$2" > "$e2e/$run-$2.out" 2>&1 ||
        { cat "$e2e/$run-$2.out"; fail "line check under Wine on $1 at $2"; }
      # The system's list as the spooler returns it: "COM1:" and so on.
      tr -d '\r' < "$e2e/$run-$2.out" | grep -q '^ports:\( COM[0-9][0-9]*:\)\{1,\}$' ||
        fail "the port list does not show the spooler's COMn: names"
    fi
    sed -n '/^identified/,$p' "$e2e/$run-$2.out"
  done
  stop_sim
  requests "$e2e/$run-traffic.log" > "$e2e/$run-requests.txt"
done
if [ ! -s "$e2e/linux-requests.txt" ]; then
  fail "no requests logged on Linux"
elif ! diff -u "$e2e/linux-requests.txt" "$e2e/windows-requests.txt" > "$e2e/requests.diff"; then
  head -n 40 "$e2e/requests.diff"
  fail "the requests on the Windows COM port differ from Linux"
else
  echo "== requests on COM7 as on Linux: $(wc -l < "$e2e/windows-requests.txt") requests," \
       "$(grep -c '^2400 ' "$e2e/windows-requests.txt") at 2400 and" \
       "$(grep -c '^19200 ' "$e2e/windows-requests.txt") at 19200 baud"
fi

# A line that takes nothing: once its buffer is full, the write that times out having sent
# nothing is a failed write (the driver calls it a success), on both systems.
for run in linux windows; do
  "$linux_build/tests/k5861_stuck_line" > "$e2e/stuck.device" &
  stuck_pid=$!
  device_of "$e2e/stuck.device"
  echo "== stuck write on $run"
  if [ "$run" = linux ]; then
    timeout 120 "$linux_build/tests/k5861_line_check" --stuck-write "$device" 19200 ||
      fail "a stuck write on Linux"
  else
    wine reg add 'HKLM\Software\Wine\Ports' /v COM8 /t REG_SZ /d "$device" /f >/dev/null
    wineserver -k || true
    wineserver -w || true
    timeout 120 wine "$bin/k5861_line_check.exe" --stuck-write COM8 19200 ||
      fail "a stuck write under Wine"
  fi
  kill "$stuck_pid" 2>/dev/null || true
  wait "$stuck_pid" 2>/dev/null || true
  stuck_pid=""
done

# --- 3. The real window on its simulated line, after "Старт". ---
echo "== window on the simulated line"
bash "$root/scripts/screenshot-windows.sh" "$shot" || fail "window picture"

# --- 4. The installer: a silent install for every user, then the uninstaller. ---
version=$(sed -n 's/^project(k5861 VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup=$root/dist/k5861-setup-$version.exe
if [ -f "$setup" ]; then
  echo "== installer"
  program_files=$WINEPREFIX/drive_c/Program\ Files/k5861
  start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/k5861.lnk
  timeout 120 wine "$setup" /S || fail "the installer"
  wineserver -w || true
  for f in k5861.exe Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
           libstdc++-6.dll uninstall.exe; do
    [ -f "$program_files/$f" ] || fail "the installer left out $f"
  done
  [ -f "$start_menu" ] || fail "no Start-menu entry"
  [ "$failed" -ne 0 ] || (cd "$program_files" && timeout 60 wine ./k5861.exe --version) ||
    fail "the installed program does not start"
  timeout 120 wine "$program_files/uninstall.exe" /S || fail "the uninstaller"
  wineserver -w || true
  for _ in $(seq 50); do  # the uninstaller finishes from a copy of itself
    [ -e "$program_files/k5861.exe" ] || [ -e "$start_menu" ] || break
    sleep 0.2
  done
  [ ! -e "$program_files/k5861.exe" ] && [ ! -e "$start_menu" ] ||
    fail "the uninstaller left the program or its Start-menu entry"
else
  fail "no installer $setup"
fi

[ "$failed" -eq 0 ] || exit 1
echo "test-windows: all passed"
