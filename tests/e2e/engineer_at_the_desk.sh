#!/usr/bin/env bash
# What an engineer at the desk asks of the window, in a real X server under
# a window manager, with real keys and the mouse (xdotool), and simulated
# converters whose logs and state files tell what they got:
#  - a row reading 200 registers is tinted, and its tooltip and the line
#    under its table name the rule; Write all asks first, and Enter (No,
#    the default) sends nothing;
#  - "0x1F00" typed in an address cell is written as 1F 00;
#  - Write all to a converter that answers every write but keeps nothing
#    ends in "Write Error" naming what it keeps.
# A screenshot after each step lands in OUT_DIR.
#   engineer_at_the_desk.sh STAGE_DIR ORN-DEVSIM OUT_DIR
set -euo pipefail
stage=$1 devsim=$2 out=$3
. "$(dirname "$0")/desk.sh"
start_desk

TX1_COMMANDS=10 TX1_TIMEOUT=28 TX1_RULES=43 DETAIL=39
requests() { grep -c '^rx' "$1" || true; }
cell_center() {   # cell_center TABLE ROW COLUMN
  awk -v h="$(main_handle)" -v t="$1" -v r="$2" -v c="$3" \
    '$1 == "cell" && $2 == h && $3 == t && $4 == r && $5 == c { print int($6 + $8 / 2), int($7 + $9 / 2) }' "$ORN_LAYOUT_FILE"
}
edit_cell() {     # edit_cell TABLE ROW COLUMN TEXT: a double click, the text over what was there, Enter
  local xy; xy=$(cell_center "$1" "$2" "$3")
  [ -n "$xy" ] || fail "cell $2/$3 of table $1 is not on the screen"
  xdotool mousemove $xy click --repeat 2 --delay 80 1
  sleep 0.4
  xdotool key ctrl+a type "$4"
  xdotool key Return
  sleep 0.4
}
layout_has() { grep -q "$1" "$ORN_LAYOUT_FILE"; }
start_sim() {     # start_sim COM NAME [ARGS...]
  local com=$1 name=$2; shift 2
  "$devsim" --com "$com" --state "$work/$name.txt" --log "$work/$name.log" "$@" >/dev/null 2>&1 & pids+=($!)
  until_true "[ -e '$ORN_RUN_DIR/COM$com.pid' ]" || fail "converter $name did not start"
}

printf 'mode = 3\ntx1_row_1 = 01 03 00 00 00 0A\n' >"$work/a.txt"
start_sim 232 a
copy_stage "$stage" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & pids+=($!)
pick "$work/inst" COM232

# ---- 1. a broken row: tinted, named, asked about; No sends nothing ----
edit_cell $TX1_COMMANDS 1 4 200
until_true "layout_has '^flagged $(main_handle) $TX1_COMMANDS 1 4 broken\$'" || fail "the count 200 is not tinted"
line=$(text_of $TX1_RULES)
[[ $line == "Row 1: function 03 reads 200 registers; Modbus allows 1 to 125"* ]] || fail "the line under Tx1 says '$line'"
xdotool mousemove $(cell_center $TX1_COMMANDS 1 4)
sleep 0.2
xdotool mousemove_relative 2 1
until_true "layout_has '^tooltip Row 1: function 03 reads 200 registers; Modbus allows 1 to 125\$'" ||
  fail "no tooltip on the cell: $(grep '^tooltip' "$ORN_LAYOUT_FILE" || true)"
shot 1-broken-row
before=$(requests "$work/a.log")
xdotool key ctrl+w
question=$(timeout 10 bash -c "$(declare -f window_of); window_of 'Rows that break Modbus rules'") || fail "Write all did not ask"
shot 2-question
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Return   # No is the default
until_true '[ -z "$(xdotool search --onlyvisible --name "^Rows that break Modbus rules\$" 2>/dev/null)" ]' || fail "the question stays"
until_true '[[ "$(text_of $DETAIL)" == "Nothing was written: command rows break Modbus rules"* ]]' ||
  fail "the cause line says '$(text_of $DETAIL)'"
sleep 0.5
[ "$(requests "$work/a.log")" = "$before" ] || fail "No sent $(($(requests "$work/a.log") - before)) requests"
shot 3-nothing-sent
pass "a row reading 200 registers is tinted and named; Write all asks, and No sends nothing"

# ---- 2. hex typed into an address cell ----
activate_main
edit_cell $TX1_COMMANDS 1 4 10
edit_cell $TX1_COMMANDS 1 3 0x1F00
until_true '! layout_has "^flagged $(main_handle) $TX1_COMMANDS 1 "' || fail "row 1 is still tinted"
xdotool key ctrl+w
until_true '[ "$(status)" = "Write OK" ]' || fail "Write all: '$(status)' $(text_of $DETAIL)"
grep -q '^tx1_row_1 = 01 03 1F 00 00 0A$' "$work/a.txt" || fail "the converter holds $(grep '^tx1_row_1 ' "$work/a.txt")"
shot 4-hex-written
pass "0x1F00 typed in an address cell is written as 1F 00"

# ---- 3. a converter that answers every write but keeps nothing ----
start_sim 233 b --fault forget
click_at menu 2
until_true "[ -n \"\$(center item 3)\" ]" || fail "the Virtual Com menu did not open"
click_at item 3
until_true '[ -z "$(main_handle)" ]' || fail "the main panel stays"
pick "$work/inst" COM233
xy=$(center control $TX1_TIMEOUT)
xdotool mousemove $xy click 1
xdotool key ctrl+a type 4321
xdotool key Tab
until_true '[ "$(text_of 38)" = "1 change not written" ]' || fail "the edit is not counted: '$(text_of 38)'"
xdotool key ctrl+w
until_true '[ "$(status)" = "Write Error" ]' || fail "Write all to a forgetful converter: '$(status)'"
cause=$(text_of $DETAIL)
[ "$cause" = "The converter answered every write but keeps other values: Tx1 TimeOut is 1000, written 4321. Compare with device lists them all." ] ||
  fail "the cause says '$cause'"
[ "$(text_of 38)" = "1 change not written" ] || fail "the change is not kept as one: '$(text_of 38)'"
shot 5-not-kept
pass "Write all reads back, and a converter that keeps nothing is a Write Error that names the value"

echo "$passed passed, 0 failed"
