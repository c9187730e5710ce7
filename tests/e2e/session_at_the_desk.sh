#!/usr/bin/env bash
# The device session's rules as a person meets them, in a real X server
# under a window manager, with real keys and clicks (xdotool) and two
# simulated converters whose logs and state files tell what they got:
#  - a failed Write all stays on screen while polling goes on;
#  - "Write them" at Read all's question writes, then reads;
#  - converter A (both ports masters), then converter B with Tx1 slave:
#    switching Tx1 to master shows B's own Tx1 table, read from B, and
#    Write all gives B its own rows back, not A's;
#  - a converter unplugged while polling, plugged in again: "Connected
#    again", and polling goes on by itself.
# A screenshot after each step lands in OUT_DIR.
#   session_at_the_desk.sh STAGE_DIR ORN-DEVSIM OUT_DIR
set -euo pipefail
stage=$1 devsim=$2 out=$3
. "$(dirname "$0")/desk.sh"
start_desk

# Converter A on COM230: both ports masters, the simulator's own tables; it
# refuses every request from the 181st on (exception 4).  Converter B on
# COM231: Tx1 slave, Tx1 rows 07 03 00 rr 00 02.
start_a() {
  "$devsim" --com 230 --state "$work/a.txt" --log "$work/a.log" --fault exception=4@181+ >/dev/null 2>&1 & sim_a=$!
  pids+=("$sim_a")
}
start_b() {
  "$devsim" --com 231 --state "$work/b.txt" --log "$work/b.log" >/dev/null 2>&1 & sim_b=$!
  pids+=("$sim_b")
  until_true "[ -e '$ORN_RUN_DIR/COM231.pid' ]" || fail "converter B did not start"
}
{
  echo "mode = 2"
  for r in $(seq 1 40); do printf 'tx1_row_%d = 07 03 00 %02X 00 02\n' "$r" "$r"; done
} >"$work/b.txt"
: >"$work/a.txt"
start_a
start_b
until_true "[ -e '$ORN_RUN_DIR/COM230.pid' ]" || fail "converter A did not start"
copy_stage "$stage" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & pids+=($!)

requests() { grep -c '^rx' "$1" || true; }
count() { grep -c "^rx [0-9.]* $2" "$1" || true; }
to_scan() {   # Virtual Com -> Scan, with the mouse
  click_at menu 2
  until_true "[ -n \"\$(center item 3)\" ]" || fail "the Virtual Com menu did not open"
  click_at item 3
  until_true '[ -z "$(main_handle)" ]' || fail "the main panel stays"
}
READ_BUFFER=4 TX1_MASTER=17 TX1_TIMEOUT=28

# ---- 1. a failed Write all stays on screen while polling goes on ----
pick "$work/inst" COM230
xdotool key ctrl+b
until_true '[ "$(status)" = "Read buffer OK" ]' || fail "polling did not start"
xdotool key ctrl+w
until_true '[ "$(status)" = "Write Error" ]' || fail "Write all did not fail: '$(status)'"
cause=$(text_of 39)
[[ $cause == "The converter refused the request: exception 4"* ]] || fail "the cause is '$cause'"
sleep 2.5
shot 1-failure-stays
[ "$(status)" = "Write Error" ] || fail "polling painted over the failure: '$(status)'"
[ "$(text_of 39)" = "$cause" ] || fail "the cause line changed: $(text_of 39)"
[ "$(text_of 42)" = "Polling stopped: exception 4" ] ||
  fail "the polling line says '$(text_of 42)'"
pass "a failed Write all stays while polling runs; polling says for itself why it stopped"

# ---- 2. Read all -> "Write them": writes, then reads ----
kill "$sim_a"; wait "$sim_a" 2>/dev/null || true
: >"$work/a.log"
"$devsim" --com 230 --state "$work/a.txt" --log "$work/a.log" >/dev/null 2>&1 & sim_a=$!
pids+=("$sim_a")
until_true "[ -e '$ORN_RUN_DIR/COM230.pid' ]" || fail "converter A did not come back"
xy=$(center control $TX1_TIMEOUT)
xdotool mousemove $xy click 1 click 1 click 1
xdotool key ctrl+a type 2468
xdotool key Tab
until_true '[ "$(text_of 38)" = "1 change not written" ]' || fail "the edit is not counted: '$(text_of 38)'"
xdotool key ctrl+r
question=$(timeout 10 bash -c "$(declare -f window_of); window_of 'Changes not written'") || fail "Read all did not ask"
shot 2-write-them
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key shift+Tab shift+Tab space   # from Cancel, the default, back to "Write them"
until_true '[ "$(status)" = "Read OK" ]' || fail "Write them, then Read all, ended with '$(status)'"
sleep 0.5
first_read=$(grep -n '^rx [0-9.]* 01 03 1F 00' "$work/a.log" | head -1 | cut -d: -f1)
last_write=$(grep -n '^rx [0-9.]* 01 06' "$work/a.log" | tail -1 | cut -d: -f1)
[ "$(count "$work/a.log" '01 06')" = 89 ] || fail "Write all sent $(count "$work/a.log" '01 06') writes"
[ -n "$first_read" ] && [ "$last_write" -lt "$first_read" ] || fail "the reads did not follow the writes"
grep -q '^tx1_timeout = 2468$' "$work/a.txt" || fail "the converter did not keep the edit"
[ "$(text_of 38)" = "" ] || fail "changes are left: $(text_of 38)"
shot 3-written-and-read
pass "Write them wrote all 89, then Read all read the converter back"

# ---- 3. converter A, then converter B with Tx1 slave ----
to_scan
pick "$work/inst" COM231
before=$(requests "$work/b.log")
click_at control $TX1_MASTER
until_true '[ "$(count "$work/b.log" "01 03 00 05")" = 40 ] && [ "$(status)" = "Read OK" ]' ||
  fail "B's Tx1 table was not read: $(count "$work/b.log" '01 03 00 05') row reads, '$(status)'"
shot 4-b-tx1-read
until_true '[ "$(text_of 38)" = "1 change not written" ]' || fail "changes: '$(text_of 38)' (Tx1's role only)"
xdotool key ctrl+w
until_true '[ "$(status)" = "Write OK" ]' || fail "Write all to B: '$(status)'"
for r in 1 17 40; do
  want=$(printf '01 06 00 05 %02X 07 03 00 %02X 00 02' $((r - 1)) "$r")
  grep -q "^rx [0-9.]* $want" "$work/b.log" || fail "B did not get its own row $r back"
done
pass "B's own Tx1 table was read on switching to master, and written back unchanged"

# ---- 4. B unplugged while polling, and plugged in again ----
xdotool key ctrl+b
until_true '[[ "$(text_of 42)" == "Last read "* ]]' || fail "polling did not start"
kill -9 "$sim_b"; wait "$sim_b" 2>/dev/null || true
until_true '[ "$(text_of 42)" = "Polling waits for the converter" ]' || fail "the polling line says '$(text_of 42)'"
shot 5-unplugged
: >"$work/b.log"
start_b
until_true '[ "$(status)" = "Connected again" ]' || fail "not found again: '$(status)'"
until_true '[ "$(count "$work/b.log" "01 03 00 09 01 F4")" -ge 2 ]' || fail "polling did not resume"
until_true '[[ "$(text_of 42)" == "Last read "* ]]' || fail "the polling line says '$(text_of 42)'"
shot 6-polling-again
pass "polling that ran when B was unplugged goes on by itself once B is back"

echo "$passed passed, 0 failed"
