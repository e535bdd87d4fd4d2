#!/usr/bin/env bash
# Takes a picture of the exporter's status page: k5861-cli export on a simulated line of three
# instruments (a wattmeter at 1, a voltmeter at 3, a frequency meter at 7, all at 19200 baud),
# with an address that never answers (12), named in a line file; the page at / taken by Debian's
# chromium, headless, once every instrument has been read. Saves docs/screenshot-status.png, or
# the path in $1.
#   scripts/screenshot-status.sh [OUTPUT.png]
# Needs chromium (not in the build's package lists: the picture is no test).
# Environment: K5861_BUILD_DIR (default build/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/screenshot-status.png}
build=${K5861_BUILD_DIR:-$root/build}
command -v chromium >/dev/null || { echo "screenshot: chromium is not installed" >&2; exit 1; }
K5861_BUILD_DIR=$build K5861_TARGETS="k5861-sim k5861-cli" bash "$root/scripts/build.sh" >/dev/null

work=$(mktemp -d)
sim_pid=""
export_pid=""
cleanup() {
  for pid in "$export_pid" "$sim_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
  return 0
}
trap cleanup EXIT

"$build/sim/k5861-sim" --kind P --address 1 --baud 19200 --kind U --address 3 --baud 19200 \
  --kind F --address 7 --baud 19200 >"$work/sim.out" &
sim_pid=$!
port=""
for _ in $(seq 50); do
  port=$(head -n 1 "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "screenshot: the simulator named no port" >&2; exit 1; }

cat >"$work/plant.toml" <<TOML
[[line]]
name = "hall-1"
port = "$port"
baud = 19200
fast = true
addresses = [{ address = 1, name = "feeder A" }, { address = 3, name = "busbar" },
             { address = 7, name = "generator" }, { address = 12, name = "spare" }]
TOML
LC_ALL=C.UTF-8 "$build/cli/k5861-cli" export --listen 127.0.0.1:0 --config "$work/plant.toml" \
  2>"$work/export.err" &
export_pid=$!
http=""
for _ in $(seq 100); do
  http=$(sed -n 's|.*serving http://127.0.0.1:\([0-9]*\)/metrics.*|\1|p' "$work/export.err")
  [ -n "$http" ] && break
  sleep 0.1
done
[ -n "$http" ] || { echo "screenshot: the exporter named no port" >&2; cat "$work/export.err" >&2; exit 1; }
# Every instrument read once (its cycle count in the metrics), the silent address given up.
for _ in $(seq 300); do
  done_count=$(curl -s "http://127.0.0.1:$http/metrics" | grep -c '^k5861_poll_cycles_total{.*} [1-9]' || true)
  [ "$done_count" -ge 3 ] && grep -q "address 12" "$work/export.err" && break
  sleep 0.1
done

chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/chromium" --hide-scrollbars --window-size=1100,900 \
  --screenshot="$out" "http://127.0.0.1:$http/" >/dev/null 2>&1
[ -s "$out" ] || { echo "screenshot: chromium saved no picture" >&2; exit 1; }
echo "saved $out"
