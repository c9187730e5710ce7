#!/usr/bin/env bash
# Nothing reaches the converter that the person did not see and mean, tried
# in a real X server with real key presses, mouse clicks and wheel turns
# (xdotool): a number typed and then Ctrl+W, wheel turns over fields the
# person is not working in, the question before the slave address changes,
# a converter in an unknown mode after a known one, a data-buffer reply of
# the wrong size, a ring code the ring does not list, and numbers typed
# outside their range.  What reached the converter is read from the
# simulator's traffic log and state file; where things lie on the screen
# and what they show, from the program's layout file (ORN_LAYOUT_FILE).
# A screenshot after each step lands in OUT_DIR.
#   safe_writes.sh INSTALL_DIR ORN-DEVSIM OUT_DIR
set -euo pipefail
install_dir=$1 devsim=$2 out=$3
. "$(dirname "$0")/desk.sh"
start_x

# ---- the simulated converter ----
state() {   # a converter in mode $1; further "name = value" lines follow
  printf 'mode = %s\nident = 0xE8A5\ndevice_id = 17\ntx1_baud = 5\ntx1_format = 2\ntx2_baud = 7\ntx2_format = 3\n' "$1"
  printf 'tx1_timeout = 1111\ntx1_interval = 2222\ntx2_timeout = 3333\ntx2_interval = 4444\n'
  printf 'tx1_row_2 = 34 05 02 04 FF 00\ntx1_row_4 = 36 10 04 08 00 05\n'
  shift
  for line in "$@"; do echo "$line"; done
}
start_device() {   # start_device STATE-TEXT [devsim options]
  local text=$1; shift
  printf '%s\n' "$text" >"$work/device.txt"
  : >"$work/traffic.log"
  "$devsim" --com 230 --state "$work/device.txt" --log "$work/traffic.log" "$@" >/dev/null 2>&1 & sim=$!
  pids+=("$sim")
  until_true "[ -e '$ORN_RUN_DIR/COM230' ] && [ -e '$ORN_RUN_DIR/COM230.pid' ]" || fail "the simulator did not start"
}
stop_device() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; }
requests() { grep -c '^rx' "$work/traffic.log" || true; }
sent_since() {   # the request frames after the first $1
  grep '^rx' "$work/traffic.log" | tail -n +$(( $1 + 1 )) | cut -d' ' -f3-
}
# The simulator's log spells frames as upper-case hex pairs.
crc_frame() { python3 -c '
import sys
b = bytes.fromhex(sys.argv[1])
c = 0xFFFF
for x in b:
    c ^= x
    for _ in range(8):
        c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
print(" ".join("%02X" % x for x in b + bytes([c & 0xFF, c >> 8])))' "$1"; }
write_frame() { crc_frame "$(printf '010600%02X%04X' "$1" "$2")"; }
# Write all has ended once it read back its last write (the Tx2 interval).
last_read_back() { crc_frame 0103000D0001; }
write_alls_ended() { sent_since "$1" | grep -cx "$(last_read_back)" || true; }

# ---- the program's layout file ----
main_handle() { awk '$1 == "panel" && $7 == "ORN" && $8 == "Config" && NF == 8 { print $2 }' "$ORN_LAYOUT_FILE"; }
center() {   # center KIND ID [ROW COL]: "x y" of a control, cell, menu or item of the main panel
  local h; h=$(main_handle)
  case $1 in
    cell) awk -v h="$h" -v id="$2" -v r="$3" -v c="$4" '$1 == "cell" && $2 == h && $3 == id && $4 == r && $5 == c { print int($6 + $8 / 2), int($7 + $9 / 2) }' "$ORN_LAYOUT_FILE" ;;
    *) awk -v k="$1" -v h="$h" -v id="$2" '$1 == k && $2 == h && $3 == id { print int($4 + $6 / 2), int($5 + $7 / 2) }' "$ORN_LAYOUT_FILE" ;;
  esac
}
layout_has() { grep -q "$1" "$ORN_LAYOUT_FILE" 2>/dev/null; }
click_at() { local xy; xy=$(center "$@"); [ -n "$xy" ] || fail "no $* on the screen"; xdotool mousemove $xy click 1; sleep 0.3; }
wheel_over() {   # wheel_over KIND ID: three notches up, three down
  local xy; xy=$(center "$@"); [ -n "$xy" ] || fail "no $* on the screen"
  xdotool mousemove $xy; sleep 0.1
  for b in 4 4 4 5 5 5; do xdotool click $b; sleep 0.05; done
}
type_into() {   # type_into KIND ID... TEXT: a click into it, all selected, typed
  local text=${*: -1}; set -- "${@:1:$#-1}"
  click_at "$@"
  xdotool key ctrl+a type "$text"; sleep 0.2
}
edit_cell() {   # edit_cell TABLE ROW COL TEXT: a double click opens the cell's editor
  local xy; xy=$(center cell "$1" "$2" "$3"); [ -n "$xy" ] || fail "no cell $1/$2/$3 on the screen"
  xdotool mousemove $xy click --repeat 2 --delay 80 1; sleep 0.4
  xdotool key ctrl+a type "$4"; sleep 0.2
}
menu_item() {   # menu_item MENU ITEM: as a person, with the mouse
  click_at menu "$1"
  until_true "layout_has '^item $(main_handle) $2 '" || fail "menu $1 did not open"
  click_at item "$2"
}
wait_window() { xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
window_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
answer_question() {   # answer_question TITLE yes|no
  local w; w=$(timeout 10 bash -c "$(declare -f wait_window); wait_window '$1'") || fail "no question '$1'"
  shot "$shot_name-question"
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  if [ "$2" = yes ]; then xdotool key alt+y; else xdotool key Return; fi
  sleep 0.5
}
pick_converter() {   # on the scan panel: the converter is listed last
  until_true '[ -n "$(scan_handle)" ]' || fail "no scan panel"
  local w; w=$(timeout 20 bash -c "$(declare -f wait_window); wait_window 'ORN Config - Scan'") || fail "no scan panel"
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  sleep 0.3
  xdotool key End Return
  until_true '[ -n "$(main_handle)" ] && layout_has "^control $(main_handle) 14 "' || fail "no main panel after picking the port"
  sleep 0.8
  local m; m=$(wait_window 'ORN Config')
  xdotool windowactivate --sync "$m" 2>/dev/null || true
}

TX1_TIMEOUT=28 TX1_COMMANDS=10 DEVICE_ID=2 TX1_BAUD=11 TX1_FORMAT=12 TX2_BAUD=7 TX2_FORMAT=8
DATA_BUFFER=13 READ_ALL=6 REG_TEXT=15 MENU_VCOM=2 ITEM_SCAN=3

# ---- start: a converter in mode 1 (Tx1 master), so the device ID shows ----
start_device "$(state 1 'buffer_live = 0')"
cp -r "$install_dir" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & program=$!
pids+=("$program")
pick_converter
shot 1-connected
base=$(requests)

# 1. A number typed and Ctrl+W at once: the typed number is written.
shot_name=2-typed
type_into control $TX1_TIMEOUT 4321
xdotool key ctrl+w
until_true "sent_since $base | grep -qx '$(write_frame 10 4321)'" || fail "Ctrl+W did not write the typed 4321: $(sent_since $base | grep '^01 06 00 0A' || true)"
until_true '[ "$(write_alls_ended $base)" = 1 ]' || fail "the first Write all did not end"
edit_cell $TX1_COMMANDS 2 1 77
xdotool key ctrl+w
row=$(crc_frame 01060005014D050204FF00)
until_true "sent_since $base | grep -qx '$row'" || fail "Ctrl+W did not write the cell being edited"
until_true '[ "$(write_alls_ended $base)" = 2 ]' || fail "the second Write all did not end"
shot 2-typed-then-ctrl-w
pass "typed, then Ctrl+W: the typed values are written"

# 2. Wheel turns over the device ID and the rings the person is not in.
click_at control $REG_TEXT
base=$(requests)
for c in "control $DEVICE_ID" "control $TX1_BAUD" "control $TX1_FORMAT" "control $TX2_BAUD" "control $TX2_FORMAT"; do
  wheel_over $c
done
sleep 1
[ "$(requests)" = "$base" ] || fail "wheel turns sent $(sent_since $base)"
grep -q '^device_id = 17$' "$work/device.txt" || fail "the device ID changed"
shot 3-after-wheel-turns
xdotool key ctrl+w
until_true '[ "$(write_alls_ended $base)" = 1 ]' || fail "Write all did not end"
for reg_value in "3 5" "4 2" "6 7" "7 3"; do
  sent_since $base | grep -qx "$(write_frame $reg_value)" || fail "register $reg_value: a ring moved under the wheel"
done
pass "wheel turns change nothing the person is not working in"

# 3. The slave address: a question first; No sends nothing, Yes writes it.
base=$(requests)
shot_name=4-id-no
type_into control $DEVICE_ID 12
xdotool key Return
answer_question "Slave address" no
sleep 0.5
[ "$(requests)" = "$base" ] || fail "No still sent $(sent_since $base)"
grep -q '^device_id = 17$' "$work/device.txt" || fail "No still changed the device ID"
shot 4-after-no
shot_name=5-id-yes
type_into control $DEVICE_ID 12
xdotool key Tab
answer_question "Slave address" yes
until_true "grep -q '^device_id = 12\$' '$work/device.txt'" || fail "Yes did not write the device ID"
[ "$(sent_since $base)" = "$(write_frame 2 12)" ] || fail "the ID write sent $(sent_since $base)"
shot 5-after-yes
pass "the slave address is asked for, and written only after yes"

# 4. Numbers typed outside their range are refused where they were typed.
edit_cell $TX1_COMMANDS 4 1 300
xdotool key Return
until_true "layout_has '^refused $(main_handle) $TX1_COMMANDS 4 1\$'" || fail "300 in a 0-255 cell is not shown as refused"
type_into control $TX1_TIMEOUT 70000
xdotool key Return
until_true "layout_has '^refused $(main_handle) $TX1_TIMEOUT\$'" || fail "70000 in a 0-65535 field is not shown as refused"
shot 6-refused-entries
base=$(requests)
xdotool key ctrl+w
until_true '[ "$(write_alls_ended $base)" = 1 ]' || fail "Write all did not end"
sent_since $base | grep -q '^01 06 00 05 03 36 10 04 08 00 05 ' || fail "the refused 300 reached the converter: $(sent_since $base | grep '^01 06 00 05 03' || true)"
sent_since $base | grep -qx "$(write_frame 10 4321)" || fail "the refused 70000 reached the converter"
pass "numbers outside their range are refused, and the shown ones written"

# 5. A ring code the ring lacks: shown whole, written back unchanged.
stop_device
start_device "$(state 1 'buffer_live = 0' 'tx1_baud = 300')"
shot_name=7-scan
menu_item $MENU_VCOM $ITEM_SCAN
pick_converter
until_true "layout_has '^ring $(main_handle) $TX1_BAUD '" || fail "no ring in the layout"
grep -q "^ring $(main_handle) $TX1_BAUD whole code 300\$" "$ORN_LAYOUT_FILE" ||
  fail "the ring shows $(grep "^ring $(main_handle) $TX1_BAUD " "$ORN_LAYOUT_FILE")"
shot 7-code-300
base=$(requests)
xdotool key ctrl+w
until_true '[ "$(write_alls_ended $base)" = 1 ]' || fail "Write all did not end"
sent_since $base | grep -qx "$(write_frame 3 300)" || fail "code 300 was not written back as 300"
pass "\"code 300\" shown whole and written back as 300"

# 6. A converter in an unknown mode after one in mode 1: Write all sends nothing.
stop_device
start_device "$(state 5 'buffer_live = 0')"
menu_item $MENU_VCOM $ITEM_SCAN
pick_converter
shot 8-mode-5-connected
base=$(requests)
xdotool key ctrl+w
sleep 1.5
shot 8-mode-5-write-all
[ "$(requests)" = "$base" ] || fail "Write all sent $(sent_since $base) to a converter in mode 5"
grep -q "^ring $(main_handle) $TX1_BAUD whole 38400\$" "$ORN_LAYOUT_FILE" || fail "the item made for code 300 is still shown"
pass "a converter in mode 5 after one in mode 1 gets nothing from Write all"

# 7. A data-buffer reply announcing 998 bytes leaves the panel as it was.
stop_device
start_device "$(state 0)" --fault "count=998@13+"
menu_item $MENU_VCOM $ITEM_SCAN
pick_converter
eval "$(awk -v h="$(main_handle)" -v id=$DATA_BUFFER '$1 == "control" && $2 == h && $3 == id { printf "bx=%d by=%d bw=%d bh=%d", $4, $5, $6, $7 }' "$ORN_LAYOUT_FILE")"
import -window root -crop "${bw}x${bh}+${bx}+${by}" "$work/buffer-before.png"
base=$(requests)
xdotool key ctrl+b
until_true "[ \$(requests) -gt $base ]" || fail "polling sent nothing"
sleep 1.5
import -window root -crop "${bw}x${bh}+${bx}+${by}" "$work/buffer-after.png"
shot 9-short-buffer-count
diff=$(compare -metric AE "$work/buffer-before.png" "$work/buffer-after.png" null: 2>&1 || true)
[ "$diff" = 0 ] || fail "the data buffer changed on a refused reply ($diff pixels)"
[ "$(( $(requests) - base ))" = 1 ] || fail "polling went on after the refused reply"
pass "a buffer reply announcing 998 bytes leaves the panel unchanged"

# 8. Edits are marked and counted, and every way that would drop them asks
#    first; nothing is lost after Cancel.
stop_device
start_device "$(state 1 'buffer_live = 0')"
menu_item $MENU_VCOM $ITEM_SCAN
pick_converter
h=$(main_handle)
type_into control $TX1_TIMEOUT 2468
xdotool key Return
until_true "layout_has '^text $h 38 1 change not written\$' && layout_has '^marked $h $TX1_TIMEOUT\$'" ||
  fail "the edit is not marked and counted: $(grep "^text $h 38" "$ORN_LAYOUT_FILE")"
shot 10-edit-marked
base=$(requests)
shot_name=11-ctrl-r
xdotool key ctrl+r
until_true "window_shown 'Changes not written'" || fail "Read all did not ask"
shot 11-discard-question
xdotool key Escape
sleep 0.8
for way in "$ITEM_SCAN" 4; do   # the Scan menu, Exit
  menu_item $MENU_VCOM "$way"
  until_true "window_shown 'Changes not written'" || fail "menu item $way did not ask"
  xdotool key Escape
  sleep 0.5
  [ -n "$(main_handle)" ] || fail "menu item $way went on after Cancel"
done
kill -0 "$program" || fail "Exit went on after Cancel"
[ "$(requests)" = "$base" ] || fail "a cancelled action still sent $(sent_since $base)"
xdotool key ctrl+w
until_true '[ "$(write_alls_ended $base)" = 1 ]' || fail "Write all did not end"
sent_since $base | grep -qx "$(write_frame 10 2468)" || fail "the edit was lost after Cancel"
until_true "layout_has '^text $h 38 *\$'" || fail "Write all did not clear the count"
layout_has "^marked $h " && fail "Write all did not clear the marks"
pass "edits are marked and counted, asked about before they would be dropped, and kept after Cancel"

echo "$passed passed, 0 failed"
