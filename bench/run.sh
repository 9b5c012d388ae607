#!/usr/bin/env bash
# Builds the benchmarks and runs all seven without a display, each figure beside its target:
#   bench/run.sh [BUILD_DIR]        (default: build-bench, RelWithDebInfo)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench zelk_first_paint_probe zelk-panel \
  zelk-adapter-sim >/dev/null
b=$build/bench

echo "== 1. start-up of zelk-panel-sim, with the view and with --no-view, beside a bare window"
"$b/bench_startup_runner" "$build/tests/package/libzelk_first_paint_probe.so" \
  "$build/app/zelk-panel-sim" "$b/bench_startup_bare" 10
echo "== 2. completion latency"
"$b/bench_completion_latency"
echo "== 3. stop latency during a wait"
"$b/bench_stop_latency"
echo "== 4. refresh cadence during a jog"
"$b/bench_refresh_cadence"
echo "== 5. over an emulated GPIB adapter, 2, 16 and 500 ms round trip"
for transport in pty tcp; do
  for ms in 2 16 500; do
    "$b/bench_adapter_link" $transport $ms
  done
  for ms in 2 16; do
    "$b/bench_adapter_link" $transport $ms cpu
  done
done
echo "== 6. a scan through the SCPI service beside a direct script, over the emulated adapter"
/usr/bin/python3 "$root/bench/scpi_scan.py" "$build/app/zelk-adapter-sim" "$build/app/zelk-panel" 2
/usr/bin/python3 "$root/bench/scpi_scan.py" "$build/app/zelk-adapter-sim" "$build/app/zelk-panel" 16
echo "== 7. the TANGO device beside the reference device TangoTest"
/usr/bin/python3 "$root/bench/tango_device.py" "$build/app/zelk-panel-sim"
