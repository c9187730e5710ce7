#!/usr/bin/env bash
# The program installed by root (cmake --install into a prefix) in a tree
# nobody else may write, used by an ordinary user (nobody) in a real X
# server: the install holds what a desktop needs (desktop entry, icons,
# metadata, man pages, the simulator), and the scan panel lists the
# converter the user may open, says of the one they may not why and what to
# do ("dialout"), and the program's small files land in the user's own
# folder, not in the installed tree.  The window moved and the program left
# through its menu, the next start puts the window where it was.  Needs
# root (to be someone else).
#   ordinary_user.sh CMAKE BUILD_DIR OUT_DIR
set -euo pipefail
cmake=$1 build=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "skipped: needs root and setpriv to run the program as another user"
  exit 0
fi
work=$(mktemp -d)
chmod 755 "$work"
# root's simulators keep their links in root's own run folder; the user's
# run folder (theirs alone, as the program wants it) gets copies of them.
export ORN_RUN_DIR=$work/run
user_run=$work/user-run
mkdir -p -m 700 "$ORN_RUN_DIR" "$user_run"
mkdir -p "$work/home"
chown nobody "$work/home" "$user_run"
pids=()
cleanup() {
  for p in "${pids[@]}" $(cat "$work"/*.pid 2>/dev/null); do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; import -window root "$out/failure.png" 2>/dev/null || true; exit 1; }
until_true() { for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done; return 1; }

display=:$((90 + RANDOM % 100))
Xvfb "$display" -ac -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

start_sim() {   # start_sim COM: the simulator as port COM; prints its pty
  # Run in $(...), a subshell: the parent learns the pid from a file.
  "$devsim" --com "$1" >"$work/sim$1.out" 2>/dev/null & echo $! >"$work/sim$1.pid"
  until_true "[ -s '$work/sim$1.out' ]" || fail "simulator $1 did not start"
  head -1 "$work/sim$1.out"
}
# Installed by root, written by nobody else.
"$cmake" --install "$build" --prefix "$work/inst" >"$out/install.log"
chown -R root:root "$work/inst"
chmod -R a-w "$work/inst"
for f in bin/orn-config bin/orn-devsim share/orn-config/help/Scan.html \
         share/orn-config/help/Scan_C.html share/orn-config/help/help.css \
         share/orn-config/pictures/Tx1_M.png share/orn-config/Commands/Example_read_meters.txt \
         share/applications/orn-config.desktop share/metainfo/io.github.orn_config.OrnConfig.metainfo.xml \
         share/icons/hicolor/scalable/apps/orn-config.svg share/icons/hicolor/48x48/apps/orn-config.png \
         share/man/man1/orn-config.1 share/man/man1/orn-devsim.1; do
  [ -f "$work/inst/$f" ] || fail "the install has no $f"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/inst/share/applications/orn-config.desktop" || fail "the desktop entry is not valid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work/inst/share/metainfo/"*.metainfo.xml >"$out/appstream.log" 2>&1 ||
    fail "the AppStream metadata is not valid: $(cat "$out/appstream.log")"
fi
echo "ok: the install holds the program, the simulator, the desktop entry, icons, metadata and man pages"
devsim=$work/inst/bin/orn-devsim
open_pty=$(start_sim 230)
closed_pty=$(start_sim 231)
chmod 666 "$open_pty"     # this one the user may open
chmod 600 "$closed_pty"   # this one only root
cp -P "$ORN_RUN_DIR"/COM230 "$ORN_RUN_DIR"/COM230.pid "$ORN_RUN_DIR"/COM231 "$ORN_RUN_DIR"/COM231.pid "$user_run"/
chown -h nobody "$user_run"/*

find "$work/inst" -type f | sort >"$work/files-before"

layout=$work/home/layout.txt
start_program() {
  rm -f "$layout"
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH="$PATH" HOME="$work/home" DISPLAY="$DISPLAY" ORN_RUN_DIR="$user_run" ORN_LAYOUT_FILE="$layout" \
    "$work/inst/bin/orn-config" >>"$out/program.log" 2>&1 & program=$!
  pids+=("$program")
}
start_program

until_true "grep -q '^text [0-9]* 8 ' '$layout' 2>/dev/null" || fail "no scan panel"
sleep 0.5
import -window root "$out/1-scan-panel.png"
ports=$(grep '^text [0-9]* 8 ' "$layout" | cut -d' ' -f4-)
case "$ports" in   # the machine may have serial ports of its own, which nobody may open
  "Serial ports found: "*"; they open: 1."*) ;;
  *) fail "the scan panel says: $ports" ;;
esac
case "$ports" in
  *"permission denied to open $closed_pty. Add yourself to the group dialout (sudo usermod -aG dialout \$USER) and log in again."*) ;;
  *) fail "no reason for the port the user may not open: $ports" ;;
esac
echo "ok: the port the user may not open is named with the dialout command"

state=$work/home/.local/state/orn-config
until_true "grep -qx COM230 '$state/Com_Num.txt' 2>/dev/null" || fail "the port files are not in $state"
echo "ok: the port files are in the user's folder"

# The converter the user may open is selected: Enter picks it.
pick_selected() {
  local w
  w=$(xdotool search --sync --onlyvisible --name '^ORN Config - Scan$' | head -1)
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  sleep 0.3
  xdotool key Return
  until_true "grep -q '^text [0-9]* 14 Read OK\$' '$layout'" || fail "first contact did not read the converter"
  sleep 0.5
}
pick_selected
import -window root "$out/2-connected.png"
[ -f "$state/R_OC_Error.txt" ] || fail "the diagnostic files are not in the user's folder"
find "$work/inst" -type f | sort >"$work/files-after"
diff -u "$work/files-before" "$work/files-after" >&2 || fail "the installed tree was written to"
echo "ok: connected; the diagnostic files are in the user's folder and the installed tree is untouched"

# Moved and made smaller, then left through Virtual Com > Exit.
main=$(xdotool search --sync --onlyvisible --name '^ORN Config$' | head -1)
has_icon() { xprop -id "$main" _NET_WM_ICON 2>/dev/null | grep -q '^_NET_WM_ICON(CARDINAL) = '; }
until_true has_icon || fail "the window has no icon: $(xprop -id "$main" _NET_WM_ICON WM_NAME 2>&1 | head -c 300)"
xprop -id "$main" WM_CLASS | grep -q '"orn-config"' || fail "the window's class is not the desktop entry's: $(xprop -id "$main" WM_CLASS)"
echo "ok: the window carries the program's icon and the desktop entry's class"
xdotool windowsize --sync "$main" 1180 700 windowmove --sync "$main" 137 91
sleep 0.5
center() { awk -v k="$1" -v id="$2" '$1 == k && $3 == id { print int($4 + $6 / 2), int($5 + $7 / 2) }' "$layout"; }
until_true '[ -n "$(center menu 2)" ]' || fail "no Virtual Com menu"
xdotool mousemove $(center menu 2) click 1
until_true '[ -n "$(center item 4)" ]' || fail "the Virtual Com menu did not open"
xdotool mousemove $(center item 4) click 1
until_true "! kill -0 $program 2>/dev/null" || fail "Exit did not end the program"
conf=$work/home/.config/orn-config/orn-config.conf
grep -q '^last=.*(COM230)$' "$conf" || fail "the last port is not remembered: $(cat "$conf" 2>&1)"
start_program
pick_selected
main=$(xdotool search --sync --onlyvisible --name '^ORN Config$' | head -1)
geometry=$(xdotool getwindowgeometry "$main" | tr -s ' ' | grep -E 'Position|Geometry' | cut -d' ' -f3 | tr '\n' ' ')
import -window root "$out/3-where-it-was.png"
case "$geometry" in
  "137,91 1180x700 ") ;;
  *) fail "the window came back at $geometry, not at 137,91 1180x700" ;;
esac
echo "ok: the next start selected the port last used and put the window where it was"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true

# A state folder another user made first (root here), open to all: the
# program says so, in a message and on stderr, and writes nothing there.
planted=$work/home2/.local/state/orn-config
mkdir -p "$planted" && chmod 777 "$planted" && chown nobody "$work/home2" "$work/home2/.local" "$work/home2/.local/state"
: >"$out/planted.log"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i PATH="$PATH" HOME="$work/home2" DISPLAY="$DISPLAY" ORN_RUN_DIR="$user_run" \
  "$work/inst/bin/orn-config" >>"$out/planted.log" 2>&1 & planted_program=$!
pids+=("$planted_program")
until_true "xdotool search --onlyvisible --name '^orn-config$' >/dev/null 2>&1" || fail "no message about the planted folder"
sleep 0.3
import -window root "$out/4-planted-folder.png"
xdotool key Return
until_true "! kill -0 $planted_program 2>/dev/null" || fail "the program went on with a folder another user owns"
wait "$planted_program" && fail "the program ended with success" || true
grep -q "orn-config: The folder for the program's own files is not safe to use: $planted belongs to another user (uid 0)" \
  "$out/planted.log" || fail "it did not say why: $(cat "$out/planted.log")"
[ -z "$(ls -A "$planted")" ] || fail "the program wrote into the planted folder: $(ls -A "$planted")"
echo "ok: a state folder another user made is refused, with the reason"
echo "7 passed, 0 failed"
