#!/usr/bin/env bash
# The installed program in a real X server, used as a person would: picks
# the simulated converter's port with the keyboard, runs Read all and Write
# all, switches the language from the menu.  A screenshot after each step
# lands in OUT_DIR.  Checks what a person would see: the windows appear, the
# device's state changes after Write all, the language is kept.
#   person_at_the_desk.sh INSTALL_DIR ORN-DEVSIM OUT_DIR
set -euo pipefail
install_dir=$1 devsim=$2 out=$3
. "$(dirname "$0")/desk.sh"

start_x

start_device() {   # the simulator as COM230 with a state file
  "$devsim" --com 230 --state "$work/device.txt" --log "$work/traffic.log" >/dev/null 2>&1 & sim=$!
  pids+=("$sim")
  for _ in $(seq 50); do [ -e "$ORN_RUN_DIR/COM230" ] && return; sleep 0.1; done
  fail "the simulator did not start"
}
stop_device() { kill "$sim"; wait "$sim" 2>/dev/null || true; }
requests() { grep -c '^rx' "$work/traffic.log" || true; }
wait_window() {   # a visible window of exactly this title
  xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

start_device
cp -r "$install_dir" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & pids+=($!)

scan=$(timeout 20 bash -c "$(declare -f wait_window); wait_window 'ORN Config - Scan'") || fail "no scan panel"
sleep 0.5
shot 1-scan-panel
xdotool windowactivate --sync "$scan" 2>/dev/null || xdotool windowfocus --sync "$scan"
xdotool key End Return   # the port list has the keyboard; the simulator is listed last
main=$(timeout 20 bash -c "$(declare -f wait_window); wait_window 'ORN Config'") || fail "no main panel after picking the port"
sleep 0.5
shot 2-main-panel-connected

reads_before=$(requests)
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+r
until_true '[ $(( $(requests) - reads_before )) -ge 91 ]' || fail "Read all sent $(( $(requests) - reads_before )) requests, not 91"
sleep 0.5
shot 3-after-read-all

# The device changes behind the program's back; Write all puts the panel's values back.
stop_device
sed -i 's/^tx1_timeout = .*/tx1_timeout = 1/' "$work/device.txt"
start_device
xdotool key ctrl+w
until_true "grep -q '^tx1_timeout = 1000\$' '$work/device.txt'" || fail "Write all did not reach the device"
sleep 0.5
shot 4-after-write-all
stop_device

# Language → Traditional Chinese, by mouse, as a person would; where the
# menu and its item lie on the screen, the program's layout file tells.
center() {   # center menu|item ID: "x y" on the main panel
  awk -v k="$1" -v id="$2" '$1 == "panel" && $7 == "ORN" && $8 == "Config" && NF == 8 { h = $2 }
    $1 == k && $2 == h && $3 == id { print int($4 + $6 / 2), int($5 + $7 / 2) }' "$ORN_LAYOUT_FILE"
}
cell_center() {   # cell_center TABLE ROW COLUMN: "x y" of a table cell in view
  awk -v t="$1" -v r="$2" -v c="$3" '$1 == "cell" && $3 == t && $4 == r && $5 == c { print int($6 + $8 / 2), int($7 + $9 / 2) }' "$ORN_LAYOUT_FILE"
}
status_text() { awk '$1 == "text" && $3 == 14 { $1 = $2 = $3 = ""; print substr($0, 4) }' "$ORN_LAYOUT_FILE"; }

# F1 opens help; Escape closes it.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key F1
help=$(timeout 20 bash -c "$(declare -f wait_window); wait_window 'ORN Config - Help'") || fail "F1 opened no help"
sleep 0.3
shot 5-f1-help
xdotool windowactivate --sync "$help" 2>/dev/null || xdotool windowfocus --sync "$help"
xdotool key Escape
until_true "! xdotool search --onlyvisible --name '^ORN Config - Help\$' >/dev/null" || fail "Escape did not close help"

# A tooltip names the button's key; a right-click copies a Tx1 row and
# pastes it into Tx2 through the menu, with the keyboard.
xdotool mousemove $(awk '$1 == "control" && $3 == 6 { print int($4 + $6 / 2), int($5 + $7 / 2) }' "$ORN_LAYOUT_FILE")
sleep 1.5
shot 6-tooltip
xdotool mousemove $(cell_center 10 2 1) click 3
sleep 0.5
shot 7-table-menu
xdotool key Down Return
until_true '[ "$(status_text)" = "Tx1 command table: rows copied: 1" ]' || fail "no copy: $(status_text)"
xdotool mousemove $(cell_center 9 5 3) click 3
sleep 0.3
xdotool key Down Down Return
until_true '[ "$(status_text)" = "Tx2 command table: rows 5 - 5 pasted; nothing is written before Write all." ]' ||
  fail "no paste: $(status_text)"
sleep 0.5
shot 8-row-pasted
echo "ok: F1 and Escape, a tooltip, and a row copied and pasted with the right-click menu"

xdotool mousemove $(center menu 15) click 1
until_true "[ -n \"\$(center item 17)\" ]" || fail "the Language menu did not open"
shot 9-language-menu
xdotool mousemove $(center item 17) click 1
until_true "[ \"\$(cat '$work/inst/bin/Lang_type.txt' 2>/dev/null)\" = 1 ]" || fail "the language choice was not kept"
sleep 0.5
shot 10-traditional-chinese
echo "2 passed, 0 failed"
