#!/usr/bin/env bash
# The main window on a 1024 x 600 laptop screen under a window manager: it
# opens within the screen (not its designed 1200 x 760), the buttons of the
# Operation column are on the screen, and the rest of the panel is reached
# by scrolling, not cut off.
#   small_screen.sh STAGE_DIR ORN-DEVSIM OUT_DIR
set -euo pipefail
stage=$1 devsim=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
if ! command -v openbox >/dev/null; then
  echo "skipped: no window manager (openbox)"
  exit 0
fi
work=$(mktemp -d)
export ORN_RUN_DIR=$work/run ORN_LAYOUT_FILE=$work/layout.txt XDG_CONFIG_HOME=$work/config
mkdir -p "$ORN_RUN_DIR"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; import -window root "$out/failure.png" 2>/dev/null || true; exit 1; }
until_true() { for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done; return 1; }

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
until_true "xdotool getdisplaygeometry >/dev/null 2>&1" || fail "no X server"
openbox >/dev/null 2>&1 & pids+=($!)
"$devsim" --com 230 >/dev/null 2>&1 & pids+=($!)
until_true "[ -e '$ORN_RUN_DIR/COM230' ]" || fail "the simulator did not start"
cp -r "$stage" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & pids+=($!)
scan=$(xdotool search --sync --onlyvisible --name '^ORN Config - Scan$' | head -1)
sleep 0.5
xdotool windowactivate --sync "$scan" 2>/dev/null || xdotool windowfocus --sync "$scan"
xdotool key End Return
until_true "xdotool search --onlyvisible --name '^ORN Config\$' >/dev/null" || fail "no main window"
main=$(xdotool search --onlyvisible --name '^ORN Config$' | head -1)
until_true "grep -q '^text [0-9]* 14 Read OK\$' '$ORN_LAYOUT_FILE'" || fail "the converter was not read"
sleep 1
import -window root "$out/main-1024x600.png"
eval "$(xdotool getwindowgeometry --shell "$main")"
echo "main window: $X,$Y ${WIDTH}x$HEIGHT"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1024 ] && [ $((Y + HEIGHT)) -le 600 ] ||
  fail "the main window ($X,$Y ${WIDTH}x$HEIGHT) does not lie within the 1024 x 600 screen"
for id in 6 3 4 14; do   # Read all, Write all, Read buffer, the status
  read -r x y w h < <(awk -v id="$id" '$1 == "control" && $3 == id { print $4, $5, $6, $7 }' "$ORN_LAYOUT_FILE" | tail -1)
  [ -n "${x:-}" ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 600 ] ||
    fail "control $id lies at ${x:-?},${y:-?} ${w:-?}x${h:-?}, not on the screen"
done
echo "ok: on a 1024 x 600 screen the main window and its Operation column lie on the screen"
echo "1 passed, 0 failed"
