#!/usr/bin/env bash
# Builds the benchmarks and runs all six without a display, each figure beside its target:
#   bench/run.sh [BUILD_DIR]        (default: build-bench, RelWithDebInfo)
# The instruction counts need valgrind, the refresh timing Google Benchmark; what is missing
# is left out with a note.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8 --target bench >/dev/null
b=$build/bench

echo "== 1. start-up beside a bare window"
"$b/bench_startup_runner" "$b/bench_startup_panel" "$b/bench_startup_bare" 10
echo "== 2. completion latency"
"$b/bench_completion_latency"
echo "== 3. stop latency during a wait"
"$b/bench_stop_latency"
echo "== 4. refresh cadence during a jog"
"$b/bench_refresh_cadence"
echo "== 5. our own cost per refresh"
if [[ -x $b/bench_refresh_cost ]]; then
    "$b/bench_refresh_cost"
else
    echo "Google Benchmark was not found when configuring: no timing of the refresh"
fi
if command -v valgrind >/dev/null; then
    steps=1000
    declare -A per
    for step in refresh driverCalls textBoxWrites; do
        collected=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            --toggle-collect="zelk::bench::RefreshScenario::$step()" \
            "$b/bench_refresh_instructions" "$step" "$steps" 2>&1 |
            sed -n 's/.*Collected : //p')
        per[$step]=$((collected / steps))
    done
    echo "instructions per step: refresh ${per[refresh]}, driver calls ${per[driverCalls]}," \
        "text-box writes ${per[textBoxWrites]}"
    awk -v r="${per[refresh]}" -v d="${per[driverCalls]}" -v t="${per[textBoxWrites]}" '
        function figure(name, share) {
            printf "%-40s %-16s target %-20s ratio %6.3f  %s\n", name, sprintf("%.4g %%", 100 * share),
                "<= 5 % of refresh", share / 0.05, share <= 0.05 ? "met" : "NOT MET"
        }
        BEGIN {
            figure("refresh beyond driver calls (instr)", (r - d) / r)
            figure("refresh beyond driver + boxes (instr)", (r - d - t) / r)
        }'
else
    echo "valgrind is not installed: no instruction counts"
fi
echo "== 6. over an emulated GPIB adapter, 2 ms and 16 ms round trip"
"$b/bench_adapter_link" pty 2
"$b/bench_adapter_link" pty 16
"$b/bench_adapter_link" tcp 2
