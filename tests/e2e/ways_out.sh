#!/usr/bin/env bash
# Every way out of the program lets go of the converter's port: connected to
# the simulated converter in a real X server, the program is ended by the
# menu's Exit (a real mouse click), by SIGTERM and by SIGINT, and by Ctrl+C
# (SIGINT) while an exchange is in flight, once (the exchange finishes, the
# program ends as Exit does) and twice (it ends at once).  After each,
# another program opens the port, and the next start lists it again.
#   ways_out.sh INSTALL_DIR ORN-DEVSIM COM_OPEN OUT_DIR
set -euo pipefail
install_dir=$1 devsim=$2 com_open=$3 out=$4
. "$(dirname "$0")/desk.sh"

start_x

start_device() {   # the simulated converter as COM230, with devsim options
  "$devsim" --com 230 --log "$work/traffic.log" "$@" >/dev/null 2>&1 & sim=$!
  pids+=("$sim")
  until_true "[ -e '$ORN_RUN_DIR/COM230.pid' ]" || fail "the simulator did not start"
}
stop_device() { kill "$sim"; wait "$sim" 2>/dev/null || true; rm -f "$work/traffic.log"; }
start_device
cp -r "$install_dir" "$work/inst"
bin=$work/inst/bin


connect() {   # starts the program and picks the converter with the keyboard
  rm -f "$ORN_LAYOUT_FILE"
  "$bin/orn-config" >>"$out/program.log" 2>&1 & program=$!
  until_true "grep -q 'Scan\$' '$ORN_LAYOUT_FILE' 2>/dev/null" || fail "no scan panel"
  grep -q '^COM230$' "$bin/Com_Num.txt" || fail "the port is not listed: $(cat "$bin/Com_Num.txt")"
  local w; w=$(xdotool search --sync --onlyvisible --name '^ORN Config - Scan$' | head -1)
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  sleep 0.3
  xdotool key End Return
  until_true '[ -n "$(main_handle)" ]' || fail "no main panel"
  sleep 0.5
  [ "$("$com_open" 230)" != 0 ] || fail "the port is not held while connected"
}
ended() {   # the program ended by itself, with exit code 0, and let go of the port
  until_true "! kill -0 $program 2>/dev/null" || fail "the program did not end ($1)"
  wait "$program" || fail "exit code $? ($1)"
  [ "$("$com_open" 230)" = 0 ] || fail "the port stays claimed after $1"
  echo "ok: $1 lets go of the port"
}

connect
xdotool mousemove $(center menu 2) click 1
until_true "grep -q '^item $(main_handle) 4 ' '$ORN_LAYOUT_FILE'" || fail "the Virtual Com menu did not open"
xdotool mousemove $(center item 4) click 1
ended "Exit from the menu"

connect
kill -TERM "$program"
ended "SIGTERM"

connect
kill -INT "$program"
ended "SIGINT"

connect   # the next start lists the port again
kill -TERM "$program"
ended "SIGTERM again"

# A converter that answers its fifth request only after 3 s: the program is
# picked and waits in that exchange (first contact) when Ctrl+C comes.
in_a_slow_exchange() {
  stop_device
  start_device --fault 'delay=3000@5'
  rm -f "$ORN_LAYOUT_FILE"
  "$bin/orn-config" >>"$out/program.log" 2>&1 & program=$!
  until_true "grep -q 'Scan\$' '$ORN_LAYOUT_FILE' 2>/dev/null" || fail "no scan panel"
  local w; w=$(xdotool search --sync --onlyvisible --name '^ORN Config - Scan$' | head -1)
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  sleep 0.3
  xdotool key End Return
  until_true "[ \$(grep -c '^rx' '$work/traffic.log' 2>/dev/null || echo 0) -ge 5 ]" || fail "the fifth request was not sent"
}

in_a_slow_exchange
kill -INT "$program"
ended "Ctrl+C during an exchange"
sent=$(grep -c '^rx' "$work/traffic.log")
[ "$sent" = 5 ] || fail "after Ctrl+C in the fifth exchange the program sent $sent requests, not 5: it stops between two exchanges"

in_a_slow_exchange
kill -INT "$program"
sleep 0.02
kill -INT "$program"
until_true "! kill -0 $program 2>/dev/null" || fail "a second Ctrl+C did not end the program"
set +e; wait "$program"; code=$?; set -e
[ "$code" = 130 ] || fail "a second Ctrl+C ended the program with $code, not at once by SIGINT (130)"
[ "$("$com_open" 230)" = 0 ] || fail "the port stays claimed after a second Ctrl+C"
echo "ok: a second Ctrl+C ends the program at once and lets go of the port"
echo "6 passed, 0 failed"
