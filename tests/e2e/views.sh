#!/usr/bin/env bash
# The traffic monitor, the data-buffer window and a plot in a real X
# server, used with the mouse and keyboard; a recording of the polled
# buffer survives the program being killed (SIGKILL) with every completed
# read and no partial line.  Screenshots land in OUT_DIR.
#   views.sh INSTALL_DIR ORN-DEVSIM OUT_DIR
set -euo pipefail
install_dir=$1 devsim=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
work=$(mktemp -d)
export ORN_RUN_DIR=$work/run ORN_LAYOUT_FILE=$work/layout.txt XDG_CONFIG_HOME=$work/config
mkdir -p -m 700 "$ORN_RUN_DIR"
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; import -window root "$out/failure.png" 2>/dev/null || true; exit 1; }
until_true() { for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done; return 1; }
shot() { import -window root "$out/$1.png" 2>/dev/null || true; }

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$devsim" --com 230 >/dev/null 2>&1 & pids+=($!)
until_true "[ -e '$ORN_RUN_DIR/COM230.pid' ]" || fail "the simulator did not start"
cp -r "$install_dir" "$work/inst"
"$work/inst/bin/orn-config" >"$out/program.log" 2>&1 & program=$!
pids+=("$program")

handle_of() { awk -v t="$1" '$1 == "panel" { title = ""; for (i = 7; i <= NF; ++i) title = title (i > 7 ? " " : "") $i; if (title == t) print $2 }' "$ORN_LAYOUT_FILE" 2>/dev/null; }
center() {   # center TITLE KIND ID [ROW COL]
  local h; h=$(handle_of "$1"); shift
  case $1 in
    cell) awk -v h="$h" -v id="$2" -v r="$3" -v c="$4" '$1 == "cell" && $2 == h && $3 == id && $4 == r && $5 == c { print int($6 + $8 / 2), int($7 + $9 / 2) }' "$ORN_LAYOUT_FILE" ;;
    *) awk -v k="$1" -v h="$h" -v id="$2" '$1 == k && $2 == h && $3 == id { print int($4 + $6 / 2), int($5 + $7 / 2) }' "$ORN_LAYOUT_FILE" ;;
  esac
}
click() { local xy; xy=$(center "$@"); [ -n "$xy" ] || fail "no $* on the screen"; xdotool mousemove $xy click 1; sleep 0.4; }
window() { xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

MAIN="ORN Config" BUF="ORN Config - Data buffer" TRAFFIC="ORN Config - Traffic"
until_true '[ -n "$(handle_of "ORN Config - Scan")" ]' || fail "no scan panel"
xdotool windowactivate --sync "$(window 'ORN Config - Scan')" 2>/dev/null || true
sleep 0.3
xdotool key Return
until_true '[ -n "$(handle_of "$MAIN")" ]' || fail "no main panel"
sleep 0.5

# The monitor (View menu), then polling on: rows come in.
click "$MAIN" menu 24
until_true "[ -n \"\$(center '$MAIN' item 25)\" ]" || fail "the View menu did not open"
click "$MAIN" item 25
until_true '[ -n "$(handle_of "$TRAFFIC")" ]' || fail "no traffic monitor"
xdotool windowmove "$(window "$TRAFFIC")" 0 560
kept() { awk -v h="$(handle_of "$TRAFFIC")" '$1 == "text" && $2 == h && $3 == 7 { print $4 }' "$ORN_LAYOUT_FILE"; }
until_true '[ -n "$(kept)" ]' || fail "the monitor says nothing"
first_contact=$(kept)
[ "$first_contact" -ge 12 ] || fail "the monitor did not keep first contact's exchanges ($first_contact)"
click "$MAIN" control 4   # Read buffer
until_true '[ "$(kept)" -ge $((first_contact + 3)) ]' || fail "the monitor shows no polling"

# The data-buffer window: two values plotted, every read recorded.
click "$MAIN" menu 24
until_true "[ -n \"\$(center '$MAIN' item 26)\" ]" || fail "the View menu did not open"
click "$MAIN" item 26
until_true '[ -n "$(handle_of "$BUF")" ]' || fail "no data-buffer window"
xdotool windowmove "$(window "$BUF")" 540 0
sleep 0.8
click "$BUF" cell 2 1 1
xdotool keydown ctrl; click "$BUF" cell 2 3 5; xdotool keyup ctrl
click "$BUF" control 6
until_true "window 'ORN Config - Plot' >/dev/null" || fail "no plot"
xdotool windowmove "$(window 'ORN Config - Plot')" 840 560
click "$BUF" control 5
until_true "xdotool search --onlyvisible --name 'Record CSV' >/dev/null 2>&1" || fail "no file dialog for the recording"
sleep 0.5
xdotool type --delay 20 "$work/recording.csv"
xdotool key Return
until_true "[ -s '$work/recording.csv' ]" || fail "the recording did not start"
sleep 3
shot views
read_lines=$(wc -l <"$work/recording.csv")
[ "$read_lines" -ge 4 ] || fail "only $read_lines lines recorded"
kill -9 "$program"
wait "$program" 2>/dev/null || true
awk -F, 'NR == 1 && $1 != "time" { bad = 1 } NF != 501 { bad = 1 } END { exit bad }' "$work/recording.csv" ||
  fail "a line of the recording is not whole"
[ "$(tail -c 1 "$work/recording.csv" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording ends in a partial line"
echo "ok: $(( $(wc -l <"$work/recording.csv") - 1 )) reads recorded, each line whole after SIGKILL"
echo "1 passed, 0 failed"
