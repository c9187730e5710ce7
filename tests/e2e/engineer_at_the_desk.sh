#!/usr/bin/env bash
# What an engineer at the desk asks of the window, in a real X server under
# a window manager, with real keys and the mouse (xdotool), and simulated
# converters whose logs and state files tell what they got:
#  - a row reading 200 registers is tinted, and its tooltip and the line
#    under its table name the rule; Write all asks first, and Enter (No,
#    the default) sends nothing;
#  - "0x1F00" typed in an address cell is written as 1F 00;
#  - a configuration opened from the scan panel without a converter, edited
#    and saved offline, then written after Virtual Com > Connect...;
#  - Write all to a converter that answers every write but keeps nothing
#    ends in "Write Error" naming what it keeps;
#  - View > Dark theme: the status colours measured on the screen's pixels
#    keep a contrast of at least 4.5:1.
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
offline_handle() { awk '$1 == "panel" && $0 ~ /\(offline\)$/ { print $2 }' "$ORN_LAYOUT_FILE"; }
in_file_dialog() {   # in_file_dialog TITLE PATH: the path typed into the file dialog, Enter
  local d; d=$(timeout 10 bash -c "$(declare -f window_of); window_of '$1'") || fail "no '$1' dialog"
  xdotool windowactivate --sync "$d" 2>/dev/null || true
  sleep 0.4
  xdotool key ctrl+a type "$2"
  xdotool key Return
  until_true '[ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]' || fail "the '$1' dialog stays"
}
# The contrast of what is drawn in control ID of window HANDLE, measured on
# a screenshot: its most common colour (the ground) against the pixel that
# differs most from it.
measured_contrast() {
  local rect; rect=$(awk -v h="$1" -v id="$2" '$1 == "control" && $2 == h && $3 == id { print $6 - 4 "x" $7 - 4 "+" $4 + 2 "+" $5 + 2 }' "$ORN_LAYOUT_FILE")
  import -window root "$work/measure.png"
  convert "$work/measure.png" -crop "$rect" -format %c histogram:info:- | python3 -c '
import re, sys
count = {}
for line in sys.stdin:
    m = re.search(r"(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
    if m:
        count[tuple(int(v) for v in m.group(2, 3, 4))] = int(m.group(1))
def lum(c):
    f = lambda v: v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (f(v / 255) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b
def contrast(a, b):
    la, lb = lum(a), lum(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)
ground = max(count, key=count.get)
ink = max(count, key=lambda c: contrast(c, ground))
print("%.2f ground #%02X%02X%02X ink #%02X%02X%02X" % ((contrast(ink, ground),) + ground + ink))'
}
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

# ---- 3. a configuration prepared without a converter, written after Connect ----
"$work/inst/bin/orn-config" read --port COM232 -o "$work/site4.json" 2>"$out/read.log" || fail "read -o: $(cat "$out/read.log")"
sed -i '0,/"timeout": [0-9]*/s//"timeout": 2500/' "$work/site4.json"
click_at menu 2
until_true "[ -n \"\$(center item 3)\" ]" || fail "the Virtual Com menu did not open"
click_at item 3
until_true '[ -n "$(scan_handle)" ] && [ -z "$(main_handle)" ]' || fail "no scan panel"
click_in "$(scan_handle)" control 13   # Open configuration...
in_file_dialog "Open configuration" "$work/site4.json"
until_true '[ -n "$(offline_handle)" ]' || fail "the file is not shown offline: $(grep '^panel' "$ORN_LAYOUT_FILE")"
h=$(offline_handle)
grep -q "^panel $h .* ORN Config - site4.json (offline)\$" "$ORN_LAYOUT_FILE" || fail "the title: $(grep "^panel $h " "$ORN_LAYOUT_FILE")"
[ "$(text_in "$h" 14)" = "Offline" ] || fail "the status says '$(text_in "$h" 14)'"
shot 6-offline
before=$(requests "$work/a.log")
click_in "$h" control $TX1_TIMEOUT
xdotool key ctrl+a type 2600
xdotool key Tab
until_true '[ "$(text_in "$h" 38)" = "1 change not saved" ]' || fail "the edit is not counted against the file: '$(text_in "$h" 38)'"
xdotool key ctrl+w ctrl+r
sleep 0.5
click_in "$h" menu 18                   # File
click_in "$h" item 20                   # Save configuration...
in_file_dialog "Save configuration" "$work/site4-saved.json"
until_true '[ "$(text_in "$h" 38)" = "" ]' || fail "saving did not count the change as saved: '$(text_in "$h" 38)'"
grep -q '"timeout": 2600' "$work/site4-saved.json" || fail "the saved file lacks the edit"
[ "$(requests "$work/a.log")" = "$before" ] || fail "offline, the converter was sent $(($(requests "$work/a.log") - before)) requests"
pass "a file opened without a converter is shown offline, edited and saved; nothing goes to any converter"

click_in "$h" menu 2
click_in "$h" item 27                   # Connect...
until_true '[ -n "$(scan_handle)" ]' || fail "Connect... shows no port list"
shot 7-connect
pick "$work/inst" COM232
until_true '[[ "$(text_of 38)" == *"not written" ]]' || fail "no difference with the converter is marked: '$(text_of 38)'"
shot 8-connected-keeps-file
xdotool key ctrl+w
until_true '[ "$(status)" = "Write OK" ]' || fail "Write all after Connect: '$(status)' $(text_of $DETAIL)"
grep -q '^tx1_timeout = 2600$' "$work/a.txt" || fail "the converter holds $(grep '^tx1_timeout' "$work/a.txt")"
pass "Connect... kept the file's values on the panel, and Write all wrote them"

# ---- 4. a converter that answers every write but keeps nothing ----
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

# ---- 5. the dark theme, measured on the screen ----
click_at menu 24                        # View
click_at item 28                        # Dark theme
sleep 1
shot 9-dark-write-error
for id in 14 38 39; do
  m=$(measured_contrast "$(main_handle)" $id)
  echo "  dark theme, control $id: contrast $m"
  awk -v c="${m%% *}" 'BEGIN { exit !(c >= 4.5) }' || fail "control $id: contrast $m"
done
grep -q '^window/dark=1$' "$XDG_CONFIG_HOME/orn-config/orn-config.conf" 2>/dev/null ||
  grep -q 'dark=1' "$XDG_CONFIG_HOME/orn-config/orn-config.conf" || fail "the dark theme is not kept"
pass "under the dark theme the status, the changes and the causes keep 4.5:1 on the screen"

echo "$passed passed, 0 failed"
