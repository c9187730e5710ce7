# What the tests at a desk share, sourced by them: a fresh folder for the
# screenshots ($out, set by the sourcing script first); a scratch folder with
# the program's run folder, layout file and settings, and the processes
# started, all gone at the end; a real X server, with a window manager where
# asked; screenshots on failure; and ways to find and use the main panel and
# the scan panel through the program's layout file.

rm -rf "$out" && mkdir -p "$out"
work=$(mktemp -d)
export ORN_RUN_DIR=$work/run ORN_LAYOUT_FILE=$work/layout.txt XDG_CONFIG_HOME=$work/config
mkdir -p -m 700 "$ORN_RUN_DIR"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
shot() { import -window root "$out/$1.png" 2>/dev/null || true; }
fail() { echo "FAIL: $*" >&2; shot failure; exit 1; }
until_true() { for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done; return 1; }
passed=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }

# The staged program as built, without the small files a run of it by hand
# left beside it (a language chosen, port lists): copy_stage FROM TO.
copy_stage() { cp -r "$1" "$2" && rm -f "$2"/bin/*.txt; }

# A 1400 x 900 screen of its own.
start_x() {
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  export DISPLAY=$display
  until_true "xdotool getdisplaygeometry >/dev/null 2>&1" || fail "no X server"
}
# The same with openbox managing the windows (the test is skipped without it).
start_desk() {
  if ! command -v openbox >/dev/null; then
    echo "skipped: no window manager (openbox)"
    exit 0
  fi
  start_x
  openbox >/dev/null 2>&1 & pids+=($!)
}

# The main panel through the layout file: its handle, what a text control
# says, where a control, menu or menu item lies.
main_handle() { awk '$1 == "panel" && $7 == "ORN" && $8 == "Config" && NF == 8 { print $2 }' "$ORN_LAYOUT_FILE" 2>/dev/null; }
text_of() { awk -v h="$(main_handle)" -v id="$1" '$1 == "text" && $2 == h && $3 == id { $1 = $2 = $3 = ""; print substr($0, 4) }' "$ORN_LAYOUT_FILE"; }
status() { text_of 14; }
center() { awk -v k="$1" -v h="$(main_handle)" -v id="$2" '$1 == k && $2 == h && $3 == id { print int($4 + $6 / 2), int($5 + $7 / 2) }' "$ORN_LAYOUT_FILE"; }
click_at() { local xy; xy=$(center "$1" "$2"); [ -n "$xy" ] || fail "no $1 $2 on the screen"; xdotool mousemove $xy click 1; sleep 0.3; }
window_of() { xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
activate_main() { xdotool windowactivate --sync "$(window_of 'ORN Config')" 2>/dev/null || true; sleep 0.3; }

# Any panel through the layout file: the scan panel's handle (in either
# language), what a text control of window HANDLE says, a click on one of
# its controls, menus or menu items.
scan_handle() { awk '$1 == "panel" && $0 ~ / - (Scan|掃描)$/ { print $2 }' "$ORN_LAYOUT_FILE" 2>/dev/null; }
text_in() { awk -v h="$1" -v id="$2" '$1 == "text" && $2 == h && $3 == id { $1 = $2 = $3 = ""; print substr($0, 4) }' "$ORN_LAYOUT_FILE"; }
click_in() {      # click_in HANDLE KIND ID
  local xy; xy=$(awk -v k="$2" -v h="$1" -v id="$3" '$1 == k && $2 == h && $3 == id { print int($4 + $6 / 2), int($5 + $7 / 2) }' "$ORN_LAYOUT_FILE")
  [ -n "$xy" ] || fail "no $2 $3 in window $1"
  xdotool mousemove $xy click 1
  sleep 0.4
}

# Picks port COMn in the scan panel's list with the keyboard, as listed in
# "Com_Num.txt" of the program's folder $1/bin (or of the folder $1 itself,
# a per-user folder, with Windows' line ends), and waits for "Read OK".
pick() {
  local scan line list=$1/bin/Com_Num.txt
  scan=$(window_of 'ORN Config - Scan')
  sleep 0.5
  [ -f "$list" ] || list=$1/Com_Num.txt
  line=$(tr -d '\r' <"$list" | grep -nx "$2" | cut -d: -f1)
  [ -n "$line" ] || fail "$2 is not listed"
  xdotool windowactivate --sync "$scan" 2>/dev/null || xdotool windowfocus --sync "$scan"
  xdotool key Home
  for _ in $(seq 2 "$line"); do xdotool key Down; done
  xdotool key Return
  until_true '[ -n "$(main_handle)" ] && [ "$(status)" = "Read OK" ]' || fail "$2 was not read: '$(status)'"
  activate_main
}
