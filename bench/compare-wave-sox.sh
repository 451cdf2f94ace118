#!/usr/bin/env bash
# Reading a 10-minute 48 kHz stereo 16-bit file as 44.1 kHz: the wave reader
# (bench_wave, with a gain curve of 400 points) against
# `sox FILE -r 44100 -t raw - > /dev/null`. Builds nothing: build the release
# preset first (cmake --preset release && cmake --build --preset release --target bench_wave).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${BENCH_WAVE_BIN:-$root/build/release/bin/bench_wave}
file=${KADRIN_BENCH_WAVE:-/tmp/kadrin-bench-48k.wav}
export KADRIN_BENCH_WAVE=$file

if [ ! -x "$bench" ]; then
  echo "compare-wave-sox: $bench is missing; build the release preset first" >&2
  exit 1
fi
if ! command -v sox >/dev/null; then
  echo "compare-wave-sox: sox is not installed" >&2
  exit 1
fi

# The bench writes the file when it is missing, so it runs first.
json=$("$bench" --benchmark_filter=BM_Convert48kTo44k --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
ours=$(printf '%s\n' "$json" | tr -d ' ,' | grep -A40 '"aggregate_name":"median"' |
  grep -m1 '"frames_per_second":' | cut -d: -f2)
[ -n "$ours" ] || { echo "compare-wave-sox: no result from $bench" >&2; exit 1; }

frames=$(soxi -s "$file")
best=""
for _ in 1 2 3; do
  start=$(date +%s.%N)
  sox "$file" -r 44100 -t raw - >/dev/null
  end=$(date +%s.%N)
  best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
done

awk -v f="$file" -v n="$frames" -v ours="$ours" -v t="$best" 'BEGIN {
  theirs = n / t
  printf "file:        %s (%d frames)\n", f, n
  printf "bench_wave:  %.2f M source frames/s (median of 3)\n", ours / 1e6
  printf "sox:         %.2f M source frames/s (best of 3, %.2f s)\n", theirs / 1e6, t
  printf "ratio:       %.2f (bench_wave / sox)\n", ours / theirs
}'
