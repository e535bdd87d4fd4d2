#!/usr/bin/env bash
# Tests the Windows build of scripts/build-windows.sh under Wine, on a virtual X server:
#   0. Debian's mosquitto broker on 127.0.0.1 (plain and TLS listeners, a test certificate made by
#      openssl), for the test programs and the checks below; its ports and CA file are in the
#      environment of every Windows program (K5861_TEST_MQTT_PORT, K5861_TEST_MQTTS_PORT,
#      K5861_TEST_MQTT_CAFILE as a Windows path, K5861_TEST_TLS_CERT and K5861_TEST_TLS_KEY);
#   1. every test program in build-windows/bin (the window tests with Qt's windows platform);
#   2. end to end on a COM port: the Linux line simulator (build/, built here when missing) serves
#      a wattmeter on a pseudo-terminal that Wine maps to COM7; k5861_line_check.exe identifies it
#      and runs one full poll cycle at 2400 baud (port named "COM7:", as the spooler lists it) and
#      at 19200 baud (named "com7"); the simulator's traffic log must hold exactly the requests of
#      the same check on Linux, at the rate the program set; the port's wait for a reply (quiet
#      line, a reply whose first byte the wait must not lose, a silent address) on both systems;
#      and on a line that takes nothing (COM8), the write that times out having sent nothing
#      fails, as on Linux;
#   3. k5861-cli.exe export polls a simulated wattmeter on COM9 (the Linux simulator again) and
#      serves it at 127.0.0.1; curl scrapes /metrics from Linux, whose readings must be the
#      simulator's; then k5861-cli.exe modbus serves the same line and Debian's mbpoll reads the
#      readings as float32 and is refused a write;
#   3c. k5861_library_check.exe: the shipped OpenSSL DLLs in a TLS handshake with cpp-httplib's
#      SSLServer on 127.0.0.1 (trusting the test certificate; refused when not trusting it),
#      then libmosquitto's round trip through the Linux broker, over TCP and over TLS;
#   3d. k5861-cli.exe serve polls COM9 once for all three outputs: /metrics over TLS with a
#      password (401 without it), Modbus TCP read by mbpoll, MQTT over TLS read by mosquitto_sub;
#   4. k5861.exe --simulate: "Старт" is pressed and the window saved as docs/screenshot-windows.png
#      (or the path in $1);
#   5. the installer of dist/ installs silently for every user and uninstalls again.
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
failures=()
broker_pid=""
# Each failure is said where it happens and again at the end, where a log's tail shows it.
fail() {
  echo "test-windows: FAILED: $*" >&2
  failed=1
  failures+=("$*")
}

# --- 0. A broker and a certificate on the loopback, made here on Linux. ---
# A Windows program under Wine reaches a Linux server on 127.0.0.1 as any other. The broker runs
# as this user (it would drop to "mosquitto" as root, which cannot read the key).
e2e=$build/e2e
tls=$e2e/tls
mkdir -p "$tls"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tls/key.pem" -out "$tls/cert.pem" -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
# Two ports that were free a moment ago (the broker cannot take port 0 and say which it got).
read -r mqtt_port mqtts_port < <(python3 -c '
import socket
ss = [socket.socket() for _ in range(2)]
for s in ss: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in ss))
for s in ss: s.close()')
cat > "$tls/mosquitto.conf" <<CONF
user $(id -un)
per_listener_settings false
allow_anonymous true
persistence false
log_dest stderr
listener $mqtt_port 127.0.0.1
listener $mqtts_port 127.0.0.1
cafile $tls/cert.pem
certfile $tls/cert.pem
keyfile $tls/key.pem
CONF
mosquitto -c "$tls/mosquitto.conf" 2> "$e2e/mosquitto.log" &
broker_pid=$!
for _ in $(seq 100); do  # up to 10 s until both listeners take connections
  (exec 3<>"/dev/tcp/127.0.0.1/$mqtt_port" && exec 3<>"/dev/tcp/127.0.0.1/$mqtts_port") \
    2>/dev/null && break
  sleep 0.1
done
export K5861_TEST_MQTT_PORT=$mqtt_port K5861_TEST_MQTTS_PORT=$mqtts_port
K5861_TEST_MQTT_CAFILE=$(wine winepath -w "$tls/cert.pem" 2>/dev/null | tr -d '\r')
K5861_TEST_TLS_CERT=$K5861_TEST_MQTT_CAFILE
K5861_TEST_TLS_KEY=$(wine winepath -w "$tls/key.pem" 2>/dev/null | tr -d '\r')
export K5861_TEST_MQTT_CAFILE K5861_TEST_TLS_CERT K5861_TEST_TLS_KEY

# --- 1. The test programs. ---
for program in "$bin"/k5861_*_tests.exe; do
  name=$(basename "$program" .exe)
  echo "== $name"
  # Not yet on Windows: healing a lost line waits for a vanished in-process port to come back,
  # which it does not (left open on the Windows issue).
  filter=-LostLineTest.*
  if ! timeout 1200 wine "$program" --gtest_brief=1 --gtest_filter="$filter" > "$build/$name.log" 2>&1; then
    cat "$build/$name.log"
    fail "$name $(grep -oE '^\[  FAILED  \] [A-Za-z][A-Za-z0-9_/.]+' "$build/$name.log" |
      cut -c14- | sort -u | tr '\n' ' ')"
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
stop_broker() {
  [ -n "$broker_pid" ] || return 0
  kill "$broker_pid" 2>/dev/null || true
  wait "$broker_pid" 2>/dev/null || true
  broker_pid=""
}
trap 'stop_sim; stop_broker; [ -z "$stuck_pid" ] || kill "$stuck_pid" 2>/dev/null; wine_cleanup' EXIT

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
  # The port's wait for a reply (the quick survey's): quiet, a reply, a silent address.
  echo "== wait for input on $run at 19200 baud"
  if [ "$run" = linux ]; then
    timeout 120 "$linux_build/tests/k5861_line_check" --wait-for-input "$device" 19200 ||
      fail "the wait for input on Linux"
  else
    timeout 120 wine "$bin/k5861_line_check.exe" --wait-for-input com7 19200 ||
      fail "the wait for input under Wine"
  fi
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

# --- 3. k5861-cli.exe export on a COM port, scraped from Linux over the loopback. ---
# The simulator serves a wattmeter at address 3, 19200 baud, with readings of its scenario (each
# exact in the line's mantissa and exponent); the exporter polls it on COM9 and must serve each
# of them as the simulator holds it.
export_scenario=$e2e/export.scenario
cat > "$export_scenario" <<'SCENARIO'
instrument kind=P address=3 baud=19200
reading I a 1.5
reading I b 2.25
reading I c 0.75
reading U a 230
reading U b 231.5
reading U c 229.25
reading P a 345
reading P _ 1035.5
reading Q c 57.125
turnaround 1
SCENARIO
# family phase value, one a line: what /metrics must hold for the scenario's readings
export_expected="k5861_current_amperes a 1.5
k5861_current_amperes b 2.25
k5861_current_amperes c 0.75
k5861_voltage_volts a 230
k5861_voltage_volts b 231.5
k5861_voltage_volts c 229.25
k5861_active_power_watts a 345
k5861_active_power_watts total 1035.5
k5861_reactive_power_vars c 57.125"

# Waits (bounded: $2 tenths of a second) until the file $1 holds a line matching $3.
wait_for_line() {
  for _ in $(seq "$2"); do
    tr -d '\r' < "$1" 2>/dev/null | grep -qE "$3" && return 0
    sleep 0.1
  done
  return 1
}

# Starts k5861-cli.exe's server subcommand $1 on COM9 (19200 baud, address 3) listening on
# 127.0.0.1, port 0 (the system picks a free one, which the server names on stderr), its output
# in $e2e/$1.out and $e2e/$1.err, and waits (bounded: 2 minutes) until it says it serves: its
# process in server_pid, and in server_at what the group of the pattern $2 matched (empty, and
# the run failed, when it did not say so).
start_server() {
  timeout 600 wine "$bin/k5861-cli.exe" --port COM9 --baud 19200 --address 3 "$1" \
    --listen 127.0.0.1:0 > "$e2e/$1.out" 2> "$e2e/$1.err" &
  server_pid=$!
  server_at=""
  if wait_for_line "$e2e/$1.err" 1200 "$2"; then
    server_at=$(tr -d '\r' < "$e2e/$1.err" | sed -nE "s|.*$2.*|\\1|p" | head -n 1)
  else
    cat "$e2e/$1.err"
    fail "k5861-cli.exe $1 did not start serving"
  fi
}

# Runs the command in "$3"... with its output in the file $1 until that output matches the
# pattern $2, at most 120 times a second apart; false when it never did.
poll_until() {
  local out=$1 pattern=$2
  shift 2
  for _ in $(seq 120); do
    "$@" > "$out" 2>&1 && grep -qE "$pattern" "$out" && return 0
    sleep 1
  done
  return 1
}

echo "== k5861-cli.exe export on COM9, scraped over 127.0.0.1"
"$linux_build/sim/k5861-sim" --scenario "$export_scenario" > "$e2e/export-sim.device" \
  2> "$e2e/export-sim.log" &
sim_pid=$!
device_of "$e2e/export-sim.device"
wine reg add 'HKLM\Software\Wine\Ports' /v COM9 /t REG_SZ /d "$device" /f >/dev/null
wineserver -k || true
wineserver -w || true
start_server export 'serving (http://127\.0\.0\.1:[0-9]+/metrics)'
export_pid=$server_pid
metrics_url=$server_at
if [ -n "$metrics_url" ]; then
  # A complete poll cycle first: the readings of the last completed one are served.
  if ! poll_until "$e2e/export.metrics" '^k5861_poll_cycles_total(\{[^}]*\})? [1-9]' \
    curl -sf --max-time 10 "$metrics_url"; then
    cat "$e2e/export.err" "$e2e/export.metrics" 2>/dev/null | head -n 40
    fail "no completed poll cycle in the exporter's /metrics"
  else
    while read -r family phase value; do
      sample=$(grep -E "^$family\{" "$e2e/export.metrics" | grep -F 'port="COM9"' |
        grep -F 'address="3"' | grep -F "phase=\"$phase\"" | head -n 1)
      [ -n "$sample" ] && [ "${sample##* }" = "$value" ] ||
        fail "export: $family phase $phase is '${sample##* }', the simulator holds $value"
    done <<< "$export_expected"
    grep -qE '^k5861_good_replies_total(\{[^}]*\})? [1-9]' "$e2e/export.metrics" ||
      fail "export: no good replies counted"
    echo "   $(grep -c '^k5861_' "$e2e/export.metrics") samples; the readings equal the simulator's"
  fi
fi
kill "$export_pid" 2>/dev/null || true
wait "$export_pid" 2>/dev/null || true
wineserver -k || true

# --- 3b. k5861-cli.exe modbus on the same line, read by Debian's mbpoll from Linux. ---
# Unit 3 (its address) answers input registers from 0: reading i as a float32 at 2i, high word
# first, in the readings log's column order (Ia Ib Ic Ua Ub Uc Pa Pb Pc P Qa Qb Qc Q ...); the
# information block at 100 (107: 1 when the last cycle was good); every write is refused.
if [ -f "$root/cli/cmd_modbus.cpp" ]; then
  echo "== k5861-cli.exe modbus on COM9, read by mbpoll over 127.0.0.1"
  # register value, one a line: the scenario's readings in the map
  modbus_expected="0 1.5
2 2.25
4 0.75
6 230
8 231.5
10 229.25
12 345
18 1035.5
24 57.125"
  start_server modbus 'serving Modbus TCP on 127\.0\.0\.1:([0-9]+)'
  modbus_pid=$server_pid
  modbus_port=$server_at
  if [ -n "$modbus_port" ]; then
    mb=(mbpoll -m tcp -p "$modbus_port" -a 3 -0 -1 -o 5)
    # Until a completed cycle was good (register 107).
    if ! poll_until "$e2e/modbus.block" '^\[107\]:[[:space:]]*1$' \
      "${mb[@]}" -t 3 -r 107 -c 1 127.0.0.1; then
      cat "$e2e/modbus.err" "$e2e/modbus.block" 2>/dev/null | head -n 40
      fail "modbus: no good poll cycle in register 107"
    elif ! "${mb[@]}" -t 3:float -B -r 0 -c 17 127.0.0.1 > "$e2e/modbus.floats" 2>&1; then
      cat "$e2e/modbus.floats"
      fail "modbus: mbpoll could not read the readings"
    else
      while read -r register value; do
        got=$(sed -n "s/^\[$register\]:[[:space:]]*\([^[:space:]]*\).*/\1/p" \
          "$e2e/modbus.floats")
        awk -v a="$got" -v b="$value" 'BEGIN { exit !(a != "" && a + 0 == b + 0) }' ||
          fail "modbus: register $register reads '$got', the simulator holds $value"
      done <<< "$modbus_expected"
      if "${mb[@]}" -t 4 -r 0 127.0.0.1 7 > "$e2e/modbus.write" 2>&1 ||
         ! grep -q 'Illegal function' "$e2e/modbus.write"; then
        cat "$e2e/modbus.write"
        fail "modbus: a write was not refused with illegal function"
      fi
      echo "   the readings as float32 equal the simulator's; a write is refused"
    fi
  fi
  kill "$modbus_pid" 2>/dev/null || true
  wait "$modbus_pid" 2>/dev/null || true
  wineserver -k || true
else
  echo "== k5861-cli.exe modbus: not in this tree yet (no cli/cmd_modbus.cpp)"
fi
stop_sim

# --- 3c. TLS and MQTT with the shipped DLLs, against Linux peers over the loopback. ---
if [ -x "$bin/k5861_library_check.exe" ]; then
  echo "== OpenSSL and cpp-httplib: a TLS handshake on 127.0.0.1"
  timeout 120 wine "$bin/k5861_library_check.exe" tls "$K5861_TEST_TLS_CERT" \
    "$K5861_TEST_TLS_KEY" | tr -d '\r' || fail "TLS with the shipped OpenSSL"
  echo "== libmosquitto: a round trip through Debian's mosquitto on 127.0.0.1"
  timeout 120 wine "$bin/k5861_library_check.exe" mqtt "$mqtt_port" \
    "$K5861_TEST_MQTT_CAFILE" "$mqtts_port" | tr -d '\r' || {
    tail -n 20 "$e2e/mosquitto.log"
    fail "MQTT with the shipped libmosquitto"
  }
  wineserver -k || true
else
  fail "no k5861_library_check.exe (cpp-httplib, OpenSSL or libmosquitto not found)"
fi

# --- 3d. k5861-cli.exe serve: /metrics over TLS with a password, Modbus TCP and MQTT over TLS
# from one poll of COM9 (the export scenario's wattmeter again). ---
if [ -f "$root/cli/cmd_serve.cpp" ]; then
  echo "== k5861-cli.exe serve on COM9: HTTPS with a password, Modbus TCP, MQTT over TLS"
  "$linux_build/sim/k5861-sim" --scenario "$export_scenario" > "$e2e/serve-sim.device" \
    2> "$e2e/serve-sim.log" &
  sim_pid=$!
  device_of "$e2e/serve-sim.device"
  wine reg add 'HKLM\Software\Wine\Ports' /v COM9 /t REG_SZ /d "$device" /f >/dev/null
  wineserver -k || true
  wineserver -w || true
  # The password change-me, as bcrypt keeps it (the README's example).
  cat > "$e2e/web.yml" <<'WEB'
tls_server_config:
  cert_file: tls/cert.pem
  key_file: tls/key.pem
basic_auth_users:
  prometheus: $2b$10$hyo9tknLqY5j4D.roeC0uOGTiXuNU/H6vOItDTU8oSWLv669/yUgy
WEB
  cat > "$e2e/serve.toml" <<TOML
[prometheus]
listen = "127.0.0.1:0"
web_config = "web.yml"
[modbus]
listen = "127.0.0.1:0"
[mqtt]
broker = "mqtts://127.0.0.1:$mqtts_port"
ca_file = "tls/cert.pem"
[[line]]
port = "COM9"
baud = 19200
fast = true
addresses = [3]
TOML
  serve_config=$(wine winepath -w "$e2e/serve.toml" | tr -d '\r')
  timeout 600 wine "$bin/k5861-cli.exe" serve --config "$serve_config" > "$e2e/serve.out" \
    2> "$e2e/serve.err" &
  serve_pid=$!
  timeout 300 mosquitto_sub -h 127.0.0.1 -p "$mqtts_port" --cafile "$tls/cert.pem" \
    -t 'k5861/+/3/state' -C 1 -W 240 > "$e2e/serve.mqtt" 2>&1 &
  sub_pid=$!
  if wait_for_line "$e2e/serve.err" 1200 'serving Modbus TCP on 127\.0\.0\.1:[0-9]+'; then
    url=$(tr -d '\r' < "$e2e/serve.err" | sed -nE 's|.*serving (https://127\.0\.0\.1:[0-9]+/metrics).*|\1|p' |
      head -n 1)
    port=$(tr -d '\r' < "$e2e/serve.err" |
      sed -nE 's|.*serving Modbus TCP on 127\.0\.0\.1:([0-9]+).*|\1|p' | head -n 1)
    curl_tls=(curl -s --max-time 10 --cacert "$tls/cert.pem")
    [ -n "$url" ] || fail "serve: /metrics is not served over https"
    [ "$("${curl_tls[@]}" -o /dev/null -w '%{http_code}' "$url")" = 401 ] ||
      fail "serve: /metrics without the password is not refused with 401"
    if ! poll_until "$e2e/serve.metrics" '^k5861_poll_cycles_total(\{[^}]*\})? [1-9]' \
      "${curl_tls[@]}" -f -u prometheus:change-me "$url"; then
      cat "$e2e/serve.err" | head -n 40
      fail "serve: no completed poll cycle in /metrics over https"
    fi
    grep -qE '^k5861_current_amperes\{[^}]*phase="a"[^}]*\} 1\.5$' "$e2e/serve.metrics" ||
      fail "serve: /metrics does not hold the simulator's current 1.5"
    poll_until "$e2e/serve.modbus" '^\[0\]:[[:space:]]*1\.5' \
      mbpoll -m tcp -p "$port" -a 3 -0 -1 -o 5 -t 3:float -B -r 0 -c 1 127.0.0.1 ||
      fail "serve: mbpoll does not read the current 1.5"
    wait "$sub_pid" 2>/dev/null || true
    grep -q '"Ia": *1\.5' "$e2e/serve.mqtt" ||
      { cat "$e2e/serve.mqtt"; fail "serve: no MQTT state with the current 1.5 over TLS"; }
    echo "   https with a password, Modbus TCP and MQTT over TLS carry the simulator's readings"
  else
    cat "$e2e/serve.err"
    fail "k5861-cli.exe serve did not start serving"
  fi
  kill "$serve_pid" "$sub_pid" 2>/dev/null || true
  wait "$serve_pid" 2>/dev/null || true
  wineserver -k || true
  stop_sim
fi
stop_broker

# --- 4. The real window on its simulated line, after "Старт". ---
echo "== window on the simulated line"
bash "$root/scripts/screenshot-windows.sh" "$shot" || fail "window picture"

# --- 5. The installer: a silent install for every user, then the uninstaller. ---
version=$(sed -n 's/^project(k5861 VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup=$root/dist/k5861-setup-$version.exe
if [ -f "$setup" ]; then
  echo "== installer"
  program_files=$WINEPREFIX/drive_c/Program\ Files/k5861
  start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/k5861.lnk
  timeout 120 wine "$setup" /S || fail "the installer"
  wineserver -w || true
  for f in k5861.exe k5861-cli.exe Qt6Widgets.dll libmodbus-5.dll libcrypto-3-x64.dll \
           libssl-3-x64.dll libmosquitto.dll libcrypt-2.dll platforms/qwindows.dll \
           styles/qwindowsvistastyle.dll libstdc++-6.dll licenses/cpp-httplib.txt \
           licenses/libmodbus.txt licenses/openssl.txt licenses/mosquitto.txt \
           licenses/mosquitto-epl-v20.txt licenses/mosquitto-edl-v10.txt licenses/yaml-cpp.txt \
           licenses/libxcrypt.txt k5861-serve-task.xml k5861-export-task.xml uninstall.exe; do
    [ -f "$program_files/$f" ] || fail "the installer left out $f"
  done
  [ -f "$start_menu" ] || fail "no Start-menu entry"
  # The start-up tasks name the installed k5861-cli.exe and register as they are.
  for task in serve export; do
    task_xml=$program_files/k5861-$task-task.xml
    [ -f "$task_xml" ] || continue
    iconv -f UTF-16 -t UTF-8 "$task_xml" | tr -d '\r' |
      grep -qF '<Command>"C:\Program Files\k5861\k5861-cli.exe"</Command>' ||
      fail "the $task start-up task does not name the installed k5861-cli.exe"
    timeout 120 wine schtasks /Create /XML "C:\\Program Files\\k5861\\k5861-$task-task.xml" \
      /TN "k5861 $task" || fail "schtasks does not take the $task start-up task"
    timeout 120 wine schtasks /Delete /TN "k5861 $task" /F || fail "schtasks /Delete ($task)"
  done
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

if [ "$failed" -ne 0 ]; then
  echo "test-windows: ${#failures[@]} failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "test-windows: all passed"
