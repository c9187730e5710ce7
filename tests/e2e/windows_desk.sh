#!/usr/bin/env bash
# The Windows program as its users meet it, under Wine in a real X server
# with a window manager: the installer run silently into a fresh Wine
# prefix; the installed program's scan lists the simulated converter on a
# COM port that a serial driver would register (SERIALCOMM); a pick reads
# the whole configuration and Write all writes it, with the very frames the
# Linux window sends for the same steps; help opens; the window in
# Traditional Chinese with a CJK font in the prefix; Exit leaves the port
# free; the uninstaller removes the program.  A screenshot after each step.
#   windows_desk.sh STAGE ORN-DEVSIM WIN_BUILD OUT_DIR
# Skipped without the installer in WIN_BUILD (scripts/build-windows), Wine
# or openbox.
set -euo pipefail
stage=$1 devsim=$2 win_build=${ORN_WIN_BUILD-$3} out=$4   # $ORN_WIN_BUILD, when set, overrides (empty: none)
. "$(dirname "$0")/desk.sh"

wine=${ORN_WINE:-/usr/lib/wine/wine64}
setup=$(ls "$win_build"/orn-config-*-setup.exe 2>/dev/null | head -n1 || true)
if [ -z "$win_build" ] || [ -z "$setup" ] || [ ! -x "$wine" ]; then
  echo "skipped: no Windows installer in '$win_build' (scripts/build-windows) or no Wine"
  exit 0
fi
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$server" -k >/dev/null 2>&1 || true; cleanup' EXIT
start_desk

com=7
winepath_of() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }   # a Linux path as Wine's drive Z: has it
requests() { grep '^rx' "$1" | awk '{ $1 = $2 = ""; print substr($0, 3) }'; }
start_device() {   # start_device NAME [devsim options]: a fresh converter, its log $work/NAME.log
  local name=$1
  shift
  "$devsim" --state "$work/$name.txt" --log "$work/$name.log" --link "$work/$name.pty" "$@" >/dev/null 2>&1 & sim=$!
  pids+=("$sim")
  until_true "[ -e '$work/$name.pty' ]" || fail "the simulator did not start"
}
stop_device() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; }
status_is() { [ "$(status)" = "$1" ]; }

# ---- the same steps in the Linux window, for the frames to compare ----
start_device linux --com 230
copy_stage "$stage" "$work/linux"
"$work/linux/bin/orn-config" >"$out/linux-program.log" 2>&1 & linux=$!
pids+=("$linux")
window_of 'ORN Config - Scan' >/dev/null || fail "no scan panel on Linux"
pick "$work/linux" COM230
xdotool key ctrl+w
until_true 'status_is "Write OK"' || fail "Write all on Linux: '$(status)'"
kill "$linux"; wait "$linux" 2>/dev/null || true
stop_device
rm -f "$ORN_LAYOUT_FILE"

# ---- install, silently, into a fresh prefix ----
"$wine" wineboot -i >/dev/null 2>&1 </dev/null || true
"$server" -p >/dev/null 2>&1 </dev/null || true   # one server from here on: the registry's HARDWARE keys stay
"$wine" "$(winepath_of "$setup")" /S >/dev/null 2>&1 </dev/null || fail "the installer failed"
program_dir="$WINEPREFIX/drive_c/Program Files/orn-config"
for f in bin/orn-config.exe bin/orn-config.com bin/Qt6Widgets.dll bin/libstdc++-6.dll bin/qt.conf \
         plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll translations/qtbase_zh_TW.qm \
         bin/Tx1_M.png help/Scan.html Commands/Example_read_meters.txt Uninstall.exe; do
  [ -e "$program_dir/$f" ] || fail "the installer did not install $f"
done
shortcut=$(find "$WINEPREFIX/drive_c" -name 'ORN Config.lnk' | head -n1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\orn-config'
"$wine" reg query "$uninstall_key" /v UninstallString 2>/dev/null | tr -d '\r' | grep -q 'Uninstall.exe' ||
  fail "no uninstaller registered with Windows"
pass "silent install: the program, Qt, its plugins and translations, the MinGW runtime, help, pictures, commands, a shortcut and a registered uninstaller"

# A Chinese font for the Traditional Chinese window, as Windows has its own.
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei' 2>/dev/null || true)
[ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"

# ---- the converter on a COM port a serial driver registered ----
start_device wine --no-com
ln -sfn "$(readlink -f "$work/wine.pty")" "$WINEPREFIX/dosdevices/com$com"
"$wine" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\OrnSerial$com" /t REG_SZ /d "COM$com" /f >/dev/null 2>&1 ||
  fail "could not register COM$com"

ORN_LAYOUT_FILE=$(winepath_of "$ORN_LAYOUT_FILE") "$wine" "C:\\Program Files\\orn-config\\bin\\orn-config.exe" \
  >"$out/program.log" 2>&1 </dev/null & program=$!
pids+=("$program")
scan=$(window_of 'ORN Config - Scan')
[ -n "$scan" ] || fail "the installed program showed no scan panel"
until_true "[ -n \"\$(find '$WINEPREFIX/drive_c/users' -path '*AppData/Local/orn-config/Com_Num.txt')\" ]" ||
  fail "the scan wrote no Com_Num.txt in the per-user folder"
data=$(dirname "$(find "$WINEPREFIX/drive_c/users" -path '*AppData/Local/orn-config/Com_Num.txt' | head -n1)")
grep -q "(COM$com)" "$data/ALL_COM.txt" || fail "the scan did not list COM$com: $(cat "$data/ALL_COM.txt")"
tr -d '\r' <"$data/Com_Num.txt" >"$work/com_num.txt"
grep -qx "COM$com" "$work/com_num.txt" || fail "COM$com did not open in the scan: $(cat "$work/com_num.txt")"
[ ! -e "$program_dir/bin/Com_Num.txt" ] || fail "the installed program wrote into Program Files"
sleep 1
shot 1-scan-panel
pass "the scan lists COM$com of SERIALCOMM: $(grep "(COM$com)" "$data/ALL_COM.txt" | tr -d '\r')"

# A pick reads the whole configuration; Write all writes it.
pick "$data" "COM$com"
shot 2-read-all
xdotool key ctrl+w
until_true 'status_is "Write OK"' || fail "Write all: '$(status)'"
sleep 0.5
shot 3-write-all
requests "$work/linux.log" >"$out/linux-requests.txt"
requests "$work/wine.log" >"$out/windows-requests.txt"
[ "$(wc -l <"$out/windows-requests.txt")" -gt 90 ] || fail "too few requests: $(wc -l <"$out/windows-requests.txt")"
diff -q "$out/linux-requests.txt" "$out/windows-requests.txt" >/dev/null ||
  fail "the Windows window sent other frames than the Linux window: $(diff "$out/linux-requests.txt" "$out/windows-requests.txt" | head -5)"
pass "first contact, Read all and Write all: the same $(wc -l <"$out/windows-requests.txt") requests as on Linux"

# Help opens, Escape closes it.
xdotool key F1
help=$(window_of 'ORN Config - Help')
[ -n "$help" ] || fail "F1 opened no help"
sleep 1
shot 4-help
xdotool windowactivate --sync "$help" 2>/dev/null || xdotool windowfocus --sync "$help"
xdotool key Escape
until_true "! xdotool search --onlyvisible --name '^ORN Config - Help\$' >/dev/null" || fail "Escape did not close help"
pass "help opens and closes"

# Traditional Chinese from the Language menu, by mouse.
activate_main
xdotool mousemove $(center menu 15) click 1
until_true "[ -n \"\$(center item 17)\" ]" || fail "the Language menu did not open"
xdotool mousemove $(center item 17) click 1
until_true "[ \"\$(tr -d '\r\n' <'$data/Lang_type.txt' 2>/dev/null)\" = 1 ]" || fail "the language choice was not kept"
sleep 1
shot 5-traditional-chinese
pass "Traditional Chinese chosen and kept"

# Exit from the menu: the program ends and the port is free again.
xdotool mousemove $(center menu 2) click 1
until_true "[ -n \"\$(center item 4)\" ]" || fail "the first menu did not open"
xdotool mousemove $(center item 4) click 1
for _ in $(seq 150); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
! kill -0 "$program" 2>/dev/null || fail "Exit did not end the program"
"$wine" "C:\\Program Files\\orn-config\\bin\\orn-config.com" --port "COM$com" read -o "$(winepath_of "$work/after.json")" \
  >"$out/after-exit.txt" 2>&1 </dev/null || fail "the port was not free after Exit: $(cat "$out/after-exit.txt")"
pass "Exit ends the program and the command line opens the port after it"
stop_device

# A converter on another machine: ser2net serves it over RFC 2217, and the
# Windows window reaches it over Winsock, added from the scan panel.
if command -v ser2net >/dev/null; then
  start_device remote --no-com
  tcp=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  printf 'connection: &remote\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
    "$tcp" "$(readlink -f "$work/remote.pty")" >"$work/ser2net.yaml"
  ser2net -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >/dev/null 2>&1 & pids+=($!)
  until_true "grep -qi ':$(printf '%04X' "$tcp") 00000000:0000 0A' /proc/net/tcp" || fail "ser2net does not listen"
  rm -f "$ORN_LAYOUT_FILE"
  ORN_LAYOUT_FILE=$(winepath_of "$ORN_LAYOUT_FILE") "$wine" "C:\\Program Files\\orn-config\\bin\\orn-config.exe" \
    >"$out/program-network.log" 2>&1 </dev/null & program=$!
  pids+=("$program")
  until_true '[ -n "$(scan_handle)" ]' || fail "no scan panel for the network port"
  sleep 1
  click_in "$(scan_handle)" control 16   # 新增網路埠... (Add network port...)
  form=$(timeout 20 bash -c "$(declare -f window_of); window_of '新增網路埠'") || fail "no Add network port form"
  xdotool windowactivate --sync "$form" 2>/dev/null || xdotool windowfocus --sync "$form"
  sleep 0.5
  xdotool type "127.0.0.1"
  xdotool key Tab
  xdotool type "$tcp"
  xdotool key Tab Down Return
  until_true '[ -n "$(main_handle)" ] && status_is "Read OK"' || fail "not read through ser2net: '$(status)'"
  sleep 1
  shot 6-network-port
  [ "$(requests "$work/remote.log" | head -n1)" = "01 03 1F 00 00 01 83 DE" ] || fail "the converter saw $(head -n2 "$work/remote.log")"
  xdotool mousemove $(center menu 2) click 1
  until_true "[ -n \"\$(center item 4)\" ]" || fail "the first menu did not open"
  xdotool mousemove $(center item 4) click 1
  for _ in $(seq 150); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
  ! kill -0 "$program" 2>/dev/null || fail "Exit did not end the program"
  stop_device
  pass "the Windows window reaches a converter through ser2net (RFC 2217 over Winsock)"
fi

# The installed simulator serves a COM port: the far end of a virtual port
# pair (socat), read through the near end by the installed command line.
command -v socat >/dev/null || fail "socat is missing (scripts/install-deps installs it)"
socat "pty,raw,echo=0,link=$work/near" "pty,raw,echo=0,link=$work/far" >/dev/null 2>&1 & pids+=($!)
until_true "[ -e '$work/near' ] && [ -e '$work/far' ]" || fail "socat made no port pair"
ln -sfn "$(readlink -f "$work/near")" "$WINEPREFIX/dosdevices/com8"
ln -sfn "$(readlink -f "$work/far")" "$WINEPREFIX/dosdevices/com9"
"$wine" "C:\\Program Files\\orn-config\\bin\\orn-devsim.exe" --port COM9 >"$out/windows-simulator.txt" 2>&1 </dev/null & winsim=$!
pids+=("$winsim")
until_true "grep -q '^COM9' '$out/windows-simulator.txt'" || fail "the Windows simulator did not start: $(cat "$out/windows-simulator.txt")"
"$wine" "C:\\Program Files\\orn-config\\bin\\orn-config.com" --port COM8 read -o "$(winepath_of "$work/windows-simulator.json")" \
  >"$out/windows-simulator-read.txt" 2>&1 </dev/null || fail "reading the Windows simulator: $(cat "$out/windows-simulator-read.txt")"
diff -q "$work/after.json" "$work/windows-simulator.json" >/dev/null ||
  fail "the Windows simulator is another converter: $(diff "$work/after.json" "$work/windows-simulator.json" | head -5)"
kill "$winsim" 2>/dev/null || true
pass "the installed simulator serves COM9 as the same converter as on Linux"

# The uninstaller removes the program and its registration.
"$wine" "C:\\Program Files\\orn-config\\Uninstall.exe" /S >/dev/null 2>&1 </dev/null || true
until_true "[ ! -e '$program_dir/bin/orn-config.exe' ] && [ ! -e '$program_dir/Uninstall.exe' ]" ||
  fail "the uninstaller left the program"
! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left its registration"
[ -z "$(find "$WINEPREFIX/drive_c" -name 'ORN Config.lnk')" ] || fail "the uninstaller left the shortcut"
[ -f "$data/Lang_type.txt" ] || fail "the uninstaller removed the user's own files"
pass "the uninstaller removes the program, its shortcut and its registration, and keeps the user's files"
# The portable .zip: the same tree, which runs where it is unpacked.
zip=$(realpath "$(ls "$win_build"/orn-config-*-windows.zip | head -n1)")
tree=$(basename "$zip" -windows.zip)
mkdir "$work/portable"
(cd "$work/portable" && cmake -E tar xf "$zip") || fail "the .zip does not unpack"
diff <(cd "$win_build/$tree" && find . | sort) <(cd "$work/portable/$tree" && find . | sort) >/dev/null ||
  fail "the .zip holds another tree than the installer"
version=$("$wine" "$(winepath_of "$work/portable/$tree/bin/orn-config.com")" --version 2>&1 </dev/null | tr -d '\r')
[ "$version" = "orn-config ${tree#orn-config-}" ] || fail "the unpacked program says '$version'"
pass "the portable .zip holds the same tree and its program runs: $version"
echo "windows_desk: $passed steps passed"
