#!/usr/bin/env bash
# A converter on another machine, as a person reaches it: Debian's ser2net
# serves the simulated converter's pty over RFC 2217 on loopback (the
# converter is no port of this machine), and in a real X server under a
# window manager, with real keys and clicks (xdotool):
#  - "Add network port..." in the scan panel, host, TCP port and kind typed
#    into its form: first contact reads the converter through the server;
#  - Write all writes through it, FF bytes and all (a time-out of 65535);
#  - the server killed: the converter is unplugged; the server back: it is
#    found again by itself;
#  - the scan panel in Traditional Chinese lists the network port.
# A screenshot after each step lands in OUT_DIR.
#   network_at_the_desk.sh STAGE_DIR ORN-DEVSIM OUT_DIR
set -euo pipefail
stage=$1 devsim=$2 out=$3
. "$(dirname "$0")/desk.sh"
command -v ser2net >/dev/null || { echo "skipped: no ser2net"; exit 0; }
start_desk

"$devsim" --no-com --link "$work/converter" --state "$work/conv.txt" --log "$work/conv.log" >/dev/null 2>&1 &
pids+=($!)
until_true "[ -e '$work/converter' ]" || fail "the converter did not start"
pty=$(readlink "$work/converter")
tcp=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'connection: &converter\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
  "$tcp" "$pty" >"$work/ser2net.yaml"
listening() { [ -n "$(ss -ltnH "sport = :$tcp" 2>/dev/null)" ] || grep -qi ":$(printf '%04X' "$tcp") 00000000:0000 0A" /proc/net/tcp; }
start_server() {
  ser2net -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >/dev/null 2>&1 & server=$!
  pids+=("$server")
  until_true listening || fail "ser2net does not listen"
}
start_server
address="rfc2217://127.0.0.1:$tcp"

copy_stage "$stage" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & pids+=($!)
until_true '[ -n "$(scan_handle)" ]' || fail "no scan panel"
sleep 0.5
TX1_TIMEOUT=28 DETAIL=39

# ---- 1. Add network port...: typed in, connected ----
click_in "$(scan_handle)" control 16
form=$(timeout 10 bash -c "$(declare -f window_of); window_of 'Add network port'") || fail "no form"
xdotool windowactivate --sync "$form" 2>/dev/null || true
sleep 0.3
shot 1-add-network-port
xdotool type "127.0.0.1"
xdotool key Tab
xdotool type "$tcp"
xdotool key Tab Down
sleep 0.3
shot 2-form-filled
xdotool key Return
until_true '[ -n "$(main_handle)" ] && [ "$(status)" = "Read OK" ]' || fail "not read through the server: '$(status)' $(text_in "$(scan_handle)" 9)"
activate_main
shot 3-read-through-server
grep -q "^port/network=$address" "$XDG_CONFIG_HOME/orn-config/orn-config.conf" ||
  grep -q "network=\"*$address" "$XDG_CONFIG_HOME/orn-config/orn-config.conf" ||
  fail "the network port is not remembered: $(cat "$XDG_CONFIG_HOME/orn-config/orn-config.conf")"
pass "Add network port... typed in the form: the converter read through the serial server, the port remembered"

# ---- 2. Write all through it ----
xy=$(center control $TX1_TIMEOUT)
xdotool mousemove $xy click 1
xdotool key ctrl+a type 65535
xdotool key Tab
until_true '[ "$(text_of 38)" = "1 change not written" ]' || fail "the edit is not counted: '$(text_of 38)'"
xdotool key ctrl+w
until_true '[ "$(status)" = "Write OK" ]' || fail "Write all through the server: '$(status)' $(text_of $DETAIL)"
until_true "grep -q '^tx1_timeout = 65535$' '$work/conv.txt'" || fail "the converter holds $(grep '^tx1_timeout' "$work/conv.txt")"
shot 4-written-through-server
pass "Write all through the server: the converter holds 65535"

# ---- 3. the server dies, and comes back ----
kill -9 "$server"; wait "$server" 2>/dev/null || true
xdotool key ctrl+r
until_true '[ "$(status)" = "check USB Virtual COM" ]' || fail "a dead server is no unplugged converter: '$(status)'"
cause=$(text_of $DETAIL)
[[ $cause == *"$address"* ]] || fail "the cause does not name the server: '$cause'"
shot 5-server-gone
start_server
until_true '[ "$(status)" = "Connected again" ]' || fail "the converter is not found again: '$(status)' $(text_of $DETAIL)"
shot 6-connected-again
xdotool key ctrl+r
until_true '[ "$(status)" = "Read OK" ]' || fail "Read all after the server came back: '$(status)'"
pass "the server killed is an unplugged converter; started again, it is found by itself"

# ---- 4. the scan panel in Traditional Chinese ----
xdotool mousemove $(center menu 15) click 1
until_true "[ -n \"\$(center item 17)\" ]" || fail "the Language menu did not open"
xdotool mousemove $(center item 17) click 1
sleep 0.5
click_at menu 2
until_true "[ -n \"\$(center item 3)\" ]" || fail "the Virtual Com menu did not open"
click_at item 3
until_true '[ -n "$(scan_handle)" ] && [ -z "$(main_handle)" ]' || fail "no scan panel"
sleep 0.8
shot 7-scan-traditional-chinese
click_in "$(scan_handle)" control 16
form=$(timeout 10 bash -c "$(declare -f window_of); window_of '新增網路埠'") || fail "no form in Chinese"
sleep 0.4
shot 8-form-traditional-chinese
xdotool key Escape
pass "the scan panel and the form in Traditional Chinese"
echo "$passed passed, 0 failed"
