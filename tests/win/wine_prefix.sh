#!/usr/bin/env bash
# The private Wine prefix of the cross build, for the wine.* tests:
#   up    makes it once (build-win/wine-prefix) and starts its wineserver,
#         which stays until "down"
#   down  stops that wineserver and every Wine process of the prefix
# Where the cross build lies: $ORN_WIN_BUILD when set (empty: none), else
# $ORN_WIN_BUILD_DEFAULT.  Without a cross build or Wine there is nothing
# to do.
set -euo pipefail
dir=${ORN_WIN_BUILD-${ORN_WIN_BUILD_DEFAULT:-}}
wine=${ORN_WINE:-/usr/lib/wine/wine64}
if [ -z "$dir" ] || [ ! -d "$dir" ] || [ ! -x "$wine" ]; then
  echo "wine_prefix: no cross build or no Wine: nothing to do"
  exit 0
fi
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
export WINEPREFIX=$dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

case ${1:-} in
up)
  "$server" -k >/dev/null 2>&1 || true   # one left from a run that was stopped
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine_prefix: making $WINEPREFIX"
    # It complains of the 32-bit half that wine64 alone does not have.
    "$wine" wineboot -i >/dev/null 2>&1 </dev/null || true
    "$server" -w   # its registry reaches the disk when the server ends
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine_prefix: wineboot made no prefix" >&2; exit 1; }
  fi
  # Its helper processes keep no test's output open: they start here.
  "$server" -p >/dev/null 2>&1 </dev/null
  "$wine" cmd /c exit >/dev/null 2>&1 </dev/null || true
  echo "wine_prefix: $WINEPREFIX ready"
  ;;
down)
  "$server" -k >/dev/null 2>&1 || true
  echo "wine_prefix: wineserver of $WINEPREFIX stopped"
  ;;
*)
  echo "usage: wine_prefix.sh up|down" >&2
  exit 2
  ;;
esac
