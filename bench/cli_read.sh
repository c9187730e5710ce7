#!/usr/bin/env bash
# The command line's read of a whole configuration, as a user runs it
# (process start included), against the simulated converter in mode 3:
# its time against the 1.9 s of waits the converter asks for (11 register
# reads of 0.1 s, 80 command-row reads of 0.01 s).  Prints a table.
#   cli_read.sh ORN-CONFIG ORN-DEVSIM [REPEATS]
set -euo pipefail
config=$1 devsim=$2 repeats=${3:-5}
work=$(mktemp -d)
export ORN_RUN_DIR=$work/run ORN_SYS_ROOT=$work/sys
mkdir -p -m 700 "$ORN_RUN_DIR" && mkdir -p "$ORN_SYS_ROOT/class/tty"
sim=
cleanup() { [ -n "$sim" ] && kill "$sim" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

"$devsim" --com 225 --mode 3 >"$work/sim.out" 2>/dev/null & sim=$!
for _ in $(seq 50); do [ -L "$ORN_RUN_DIR/COM225" ] && break; sleep 0.05; done

waits_ms=1900
times=()
for _ in $(seq "$repeats"); do
  t0=$(date +%s%N)
  env -u DISPLAY "$config" --port COM225 read >/dev/null
  t1=$(date +%s%N)
  times+=($(( (t1 - t0) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$(( ${#sorted[@]} / 2 ))]}
best=${sorted[0]} worst=${sorted[-1]}
ratio() { printf '%d.%03d' $(( $1 / waits_ms )) $(( ($1 % waits_ms) * 1000 / waits_ms )); }
echo "orn-config read, whole configuration in mode 3 ($repeats runs, process start included)"
printf '  %-8s %8s %10s\n' "" "ms" "x 1.9 s"
printf '  %-8s %8d %10s\n' best "$best" "$(ratio "$best")"
printf '  %-8s %8d %10s\n' median "$median" "$(ratio "$median")"
printf '  %-8s %8d %10s\n' worst "$worst" "$(ratio "$worst")"
