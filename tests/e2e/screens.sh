#!/usr/bin/env bash
# The main window on small and large screens under a window manager:
#  - a 1024 x 600 laptop screen, in English and in Traditional Chinese;
#  - a 2560 x 1440 screen at 2x scaling, and 1920 x 1080 at 1.5x.
# Each time the window opens within the screen and every control of the
# main panel lies wholly on it (from the program's layout file, which gives
# each control's place on the screen: a control reached only by scrolling
# would lie beyond it).  At 2x and 1.5x the converter pictures are drawn
# from their full-resolution images, not blown up from small ones.
#   screens.sh STAGE_DIR ORN-DEVSIM PICTURES_DIR OUT_DIR
set -euo pipefail
stage=$1 devsim=$2 pictures=$3 out=$4
rm -rf "$out" && mkdir -p "$out"
if ! command -v openbox >/dev/null; then
  echo "skipped: no window manager (openbox)"
  exit 0
fi
work=$(mktemp -d)
export ORN_LAYOUT_FILE=$work/layout.txt XDG_CONFIG_HOME=$work/config
pids=()
stop_all() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; pids=(); }
cleanup() { stop_all; [ -n "${KEEP:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; import -window root "$out/failure.png" 2>/dev/null || true; exit 1; }
until_true() { for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done; return 1; }
passed=0

# open NAME WxH SCALE LANG(0 English, 1 Chinese) COM: a screen of that size
# with openbox, a simulated converter, and the program connected to it.
open() {
  local name=$1 geometry=$2 scale=$3 lang=$4 com=$5
  stop_all
  export ORN_RUN_DIR=$work/run-$name
  mkdir -p -m 700 "$ORN_RUN_DIR"
  rm -f "$ORN_LAYOUT_FILE"
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "${geometry}x24" -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  export DISPLAY=$display
  until_true "xdotool getdisplaygeometry >/dev/null 2>&1" || fail "$name: no X server"
  openbox >/dev/null 2>&1 & pids+=($!)
  "$devsim" --com "$com" >/dev/null 2>&1 & pids+=($!)
  until_true "[ -e '$ORN_RUN_DIR/COM$com' ]" || fail "$name: the simulator did not start"
  rm -rf "$work/inst" && cp -r "$stage" "$work/inst" && rm -f "$work/inst"/bin/*.txt   # not what a hand run left
  printf '%s' "$lang" >"$work/inst/bin/Lang_type.txt"
  QT_SCALE_FACTOR=$scale "$work/inst/bin/orn-config" >"$out/program-$name.log" 2>&1 & pids+=($!)
  local scan
  scan=$(xdotool search --sync --onlyvisible --name '^ORN Config - ' | head -1)
  sleep 0.5
  xdotool windowactivate --sync "$scan" 2>/dev/null || xdotool windowfocus --sync "$scan"
  xdotool key End Return
  until_true "grep -q '^text [0-9]* 14 Read OK\$' '$ORN_LAYOUT_FILE' 2>/dev/null" || fail "$name: the converter was not read"
  sleep 1
  import -window root "$out/main-$name.png"
}

# all_on_screen NAME W H: the main window and every control of its panel
# within a logical screen of W x H.
all_on_screen() {
  local name=$1 w=$2 h=$3 main
  main=$(xdotool search --onlyvisible --name '^ORN Config$' | head -1)
  [ -n "$main" ] || fail "$name: no main window"
  # The panel line gives the window's inside, title bar excluded.
  read -r px py pw ph < <(awk '$1 == "panel" && $NF == "Config" { print $3, $4, $5, $6 }' "$ORN_LAYOUT_FILE" | tail -1)
  [ -n "${px:-}" ] || fail "$name: the layout file has no main panel"
  echo "$name: main window at $px,$py ${pw}x$ph"
  [ "$px" -ge 0 ] && [ "$py" -ge 0 ] && [ $((px + pw)) -le "$w" ] && [ $((py + ph)) -le "$h" ] ||
    fail "$name: the main window ($px,$py ${pw}x$ph) does not lie within the $w x $h screen"
  local off
  off=$(awk -v W="$w" -v H="$h" -v panel="$(awk '$1 == "panel" && $NF == "Config" { print $2 }' "$ORN_LAYOUT_FILE" | tail -1)" \
    '$1 == "control" && $2 == panel && ($4 < 0 || $5 < 0 || $4 + $6 > W || $5 + $7 > H) { print "control " $3 " at " $4 "," $5 " " $6 "x" $7 }' \
    "$ORN_LAYOUT_FILE")
  [ -z "$off" ] || fail "$name: controls off the screen: $off"
  local count
  count=$(grep -c '^control ' "$ORN_LAYOUT_FILE")
  [ "$count" -ge 25 ] || fail "$name: only $count controls are listed"
  echo "ok: $name: the main window and its $count controls lie on the screen"
  passed=$((passed + 1))
}

# crisp NAME SCALE: the Tx1 picture on screen against its image drawn at
# that scale from the full-resolution file, and against the same picture
# blown up from a 1x image: it must be much nearer the first.  The place
# on the screen is known to a logical pixel, so the best of the places a
# device pixel around it counts.
crisp() {
  local name=$1 scale=$2 x y w h
  read -r x y w h < <(awk '$1 == "control" && $3 == 20 { print $4, $5, $6, $7 }' "$ORN_LAYOUT_FILE" | tail -1)
  [ -n "${x:-}" ] || fail "$name: the Tx1 picture is not shown"
  local dx dy dw dh
  read -r dx dy dw dh < <(awk -v s="$scale" -v x="$x" -v y="$y" -v w="$w" -v h="$h" \
    'BEGIN { printf "%d %d %d %d\n", x * s + 0.5, y * s + 0.5, w * s + 0.5, h * s + 0.5 }')
  convert "$pictures/Tx1_M.png" -alpha off -resize "${dw}x$dh!" "$work/sharp.png"
  convert "$pictures/Tx1_M.png" -alpha off -resize "${w}x$h!" -resize "${dw}x$dh!" "$work/soft.png"
  local to_sharp=1 to_soft=1 i j d
  for i in -1 0 1; do
    for j in -1 0 1; do
      convert "$out/main-$name.png" -crop "${dw}x$dh+$((dx + i))+$((dy + j))" +repage -alpha off "$work/shown.png"
      d=$(compare -metric RMSE "$work/shown.png" "$work/sharp.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
      to_sharp=$(awk -v a="$to_sharp" -v b="$d" 'BEGIN { print (b < a ? b : a) }')
      d=$(compare -metric RMSE "$work/shown.png" "$work/soft.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
      to_soft=$(awk -v a="$to_soft" -v b="$d" 'BEGIN { print (b < a ? b : a) }')
    done
  done
  echo "$name: the picture differs by $to_sharp from the sharp image, by $to_soft from a blown-up one"
  awk -v a="$to_sharp" -v b="$to_soft" 'BEGIN { exit !(a < 0.5 * b) }' ||
    fail "$name: the picture is soft (RMSE $to_sharp to the sharp image, $to_soft to a blown-up one)"
  echo "ok: $name: the picture is crisp"
  passed=$((passed + 1))
}

open laptop-english 1024x600 1 0 230
all_on_screen laptop-english 1024 600
open laptop-chinese 1024x600 1 1 231
all_on_screen laptop-chinese 1024 600
open 2x-2560x1440 2560x1440 2 0 232
all_on_screen 2x-2560x1440 1280 720
crisp 2x-2560x1440 2
open 1.5x-1920x1080 1920x1080 1.5 0 233
all_on_screen 1.5x-1920x1080 1280 720
crisp 1.5x-1920x1080 1.5
echo "$passed passed, 0 failed"
