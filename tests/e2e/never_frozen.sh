#!/usr/bin/env bash
# The window answers the desktop at all times: in a real X server under a
# window manager, a desktop's ping (_NET_WM_PING, every 10 ms, the next once
# the last was answered) is answered within 50 ms
#  - during Read all of a converter that answers every request 50 ms late,
#  - during Write all of it, stopped with Escape (its log shows how many
#    writes went out; the cause line says the same number),
#  - during polling of a converter on a line paced at 9600 baud (the data
#    buffer's 1,005 bytes take 1.05 s on the wire).
# A screenshot after each step lands in OUT_DIR.  With --figures it prints
# the worst answer times as a table and does not judge them.
#   never_frozen.sh STAGE_DIR ORN-DEVSIM WM_PING OUT_DIR [--figures]
set -euo pipefail
stage=$1 devsim=$2 wm_ping=$3 out=$4 figures=${5:-}
. "$(dirname "$0")/desk.sh"
start_desk

# Two converters: COM230 answers each request after first contact (92 of
# them) 50 ms late; COM231 answers byte by byte at 9600 baud.
"$devsim" --com 230 --log "$work/slow.log" --fault delay=50@93+ >/dev/null 2>&1 & pids+=($!)
"$devsim" --com 231 --fault paced=9600 >/dev/null 2>&1 & pids+=($!)
until_true "[ -e '$ORN_RUN_DIR/COM230.pid' ] && [ -e '$ORN_RUN_DIR/COM231.pid' ]" || fail "the simulators did not start"
copy_stage "$stage" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & pids+=($!)

writes() { grep -c '^rx [0-9.]* 01 06' "$work/slow.log" || true; }
# ping NAME SECONDS: pings the main window meanwhile, in the background.
ping_start() { "$wm_ping" "$main" "$2" 10 50 >"$work/ping-$1.txt" 2>&1 & pinger=$!; }
ping_end() {   # ping_end NAME WHAT
  wait "$pinger" || true
  local line worst
  line=$(cat "$work/ping-$1.txt")
  worst=$(awk '{ print $6 }' <<<"$line")
  figures_table+=("$(printf '%-58s %8s ms %10s' "worst answer to the desktop's ping, $2" "$worst" "<= 50 ms")")
  [ -n "$figures" ] && return 0
  awk '$4 == $2 && $2 > 0 && $6 <= 50 { ok = 1 } END { exit !ok }' <<<"$line" || fail "$2: $line"
  pass "$2: $line"
}
figures_table=()

pick "$work/inst" COM230
main=$(window_of 'ORN Config')

# Read all: 91 requests, each answered 50 ms late (about 6.5 s).
ping_start read-all 6
xdotool key ctrl+r
until_true '[ "$(status)" = "Reading" ]' || fail "Read all did not start"
sleep 1
shot 1-reading
ping_end read-all "Read all (replies 50 ms late)"
until_true '[ "$(status)" = "Read OK" ]' || fail "Read all ended with '$(status)'"

# Write all, stopped with Escape after some writes.
before=$(writes)
ping_start write-all 2
xdotool key ctrl+w
until_true '[ $(( $(writes) - before )) -ge 20 ]' || fail "Write all did not start"
shot 2-writing
ping_end write-all "Write all (replies 50 ms late)"
xdotool key Escape
until_true '[ "$(status)" = "Write Error" ]' || fail "Escape did not stop Write all: '$(status)'"
sleep 0.5
sent=$(( $(writes) - before ))
detail=$(text_of 39)
shot 3-stopped
[[ $detail == "Stopped after $sent of 89 writes: mode, Tx1 Baud rate, Tx1 RTU, Tx1 rows 1-"* ]] ||
  fail "the cause line does not say what the converter got ($sent writes): $detail"
sleep 1
[ $(( $(writes) - before )) = "$sent" ] || fail "writes went on after the stop"
pass "Escape stopped Write all after $sent of 89 writes, and the cause line says so"

# Polling a converter on a line paced at 9600 baud (first contact takes a
# few seconds there).
click_at menu 2
until_true "[ -n \"\$(center item 3)\" ]" || fail "the Virtual Com menu did not open"
click_at item 3
pick "$work/inst" COM231
main=$(window_of 'ORN Config')
xdotool key ctrl+b
until_true '[ "$(status)" = "Read buffer OK" ]' || fail "polling did not start: '$(status)'"
ping_start polling 6
sleep 3
shot 4-polling
ping_end polling "polling at 9600 baud (1.05 s a read)"
[[ $(text_of 42) == "Last read "* ]] || fail "the polling line says '$(text_of 42)'"
pass "polling shows itself beside its toggle: $(text_of 42)"

if [ -n "$figures" ]; then
  printf '%-58s %11s %10s\n' "measure" "value" "goal"
  printf '%s\n' "${figures_table[@]}"
else
  echo "$passed passed, 0 failed"
fi
