#!/usr/bin/env bash
# The Debian package made by scripts/package: what it holds, what it
# depends on (the Qt libraries it links and the platform plugins no link
# names; nothing of the test build's sanitizers), and the program unpacked
# from it runs: the command line without a display, the window in a real X
# server with the converter simulated by the orn-devsim of the package.
#   package.sh PACKAGE_BUILD_DIR OUT_DIR
set -euo pipefail
dir=$1 out=$2
rm -rf "$out" && mkdir -p "$out"
deb=$(ls -t "$dir"/orn-config_*.deb 2>/dev/null | head -1 || true)
if [ -z "$deb" ]; then
  echo "skipped: no package in $dir (scripts/package makes one)"
  exit 0
fi
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; import -window root "$out/failure.png" 2>/dev/null || true; exit 1; }
until_true() { for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done; return 1; }

dpkg-deb --info "$deb" >"$out/info.txt"
dpkg-deb --contents "$deb" | sed -E 's/^([^ ]+ +){5}//' >"$out/contents.txt"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for p in qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  case ", $depends," in *", $p "*|*", $p,"*) ;; *) fail "the package does not depend on $p: $depends" ;; esac
done
case "$depends" in *asan*|*ubsan*|*gtest*|*modbus*) fail "the package depends on a test library: $depends" ;; esac
for f in ./usr/bin/orn-config ./usr/bin/orn-devsim \
         "./usr/share/orn-config/help/ORN Config_C.html" ./usr/share/orn-config/help/Commands_C.html \
         ./usr/share/orn-config/help/help.css ./usr/share/orn-config/pictures/Tx2_S_C.png \
         ./usr/share/orn-config/Commands/Example_write_drives.txt ./usr/share/applications/orn-config.desktop \
         ./usr/share/metainfo/io.github.orn_config.OrnConfig.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/orn-config.svg ./usr/share/icons/hicolor/256x256/apps/orn-config.png \
         ./usr/share/man/man1/orn-config.1 ./usr/share/man/man1/orn-devsim.1; do
  grep -qxF "$f" "$out/contents.txt" || fail "the package does not hold $f"
done
echo "ok: the package holds the program, its data, the desktop files and man pages, and names its dependencies"

dpkg-deb -x "$deb" "$work/root"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run ORN_RUN_DIR=$work/run
mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
[ "$(env -u DISPLAY "$work/root/usr/bin/orn-config" --version)" = "orn-config 1.0" ] || fail "--version"
"$work/root/usr/bin/orn-devsim" --com 243 >"$work/sim.out" 2>&1 & pids+=($!)
until_true "grep -q COM243 '$work/sim.out'" || fail "the packaged simulator did not start: $(cat "$work/sim.out")"
env -u DISPLAY "$work/root/usr/bin/orn-config" --port COM243 read --format text >"$out/read.txt" ||
  fail "the command line did not read the simulated converter"
grep -qx 'device_id = 1' "$out/read.txt" || fail "the command line read: $(cat "$out/read.txt")"
echo "ok: the unpacked command line reads the unpacked simulator without a display"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -ac -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
until_true "xdotool getdisplaygeometry >/dev/null 2>&1" || fail "no X server"
"$work/root/usr/bin/orn-config" >"$out/program.log" 2>&1 & pids+=($!)
scan=$(xdotool search --sync --onlyvisible --name '^ORN Config - Scan$' | head -1)
sleep 0.5
xdotool windowactivate --sync "$scan" 2>/dev/null || true
xdotool key Return
until_true "xdotool search --onlyvisible --name '^ORN Config\$' >/dev/null" || fail "the main window did not open"
sleep 2
import -window root "$out/main-window.png"
[ -f "$HOME/.local/state/orn-config/Com_Num.txt" ] || fail "the small files are not in the per-user folder"
echo "ok: the unpacked program connects to the simulator; its small files are in the per-user folder"
echo "3 passed, 0 failed"
