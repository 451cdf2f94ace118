#!/usr/bin/env bash
# Mixing eight 10-minute 44.1 kHz stereo 16-bit files to a WAV: the track
# mixer through the trigger (bench_mixer, with fades and 400-point
# envelopes) against `sox -m` of the same eight files. Also shows the peak
# memory of a 1- and a 10-minute show, and, when kadrin-cli is built, the
# whole engine: `kadrin-cli mixdown` of a show with the same eight files (show
# loading, mixer, trigger and wave writer, as a process). Builds nothing:
# build the release preset first (cmake --preset release && cmake --build
# --preset release --target bench_mixer kadrin-cli).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${BENCH_MIXER_BIN:-$root/build/release/bin/bench_mixer}
cli=${KADRIN_CLI_BIN:-$root/build/release/bin/kadrin-cli}
dir=${KADRIN_BENCH_MIX:-/tmp/kadrin-bench-mix}
export KADRIN_BENCH_MIX=$dir

if [ ! -x "$bench" ]; then
  echo "compare-mix-sox: $bench is missing; build the release preset first" >&2
  exit 1
fi
if ! command -v sox >/dev/null; then
  echo "compare-mix-sox: sox is not installed" >&2
  exit 1
fi

field() { # json, name
  printf '%s\n' "$1" | tr -d ' ,' | grep -m1 "\"$2\":" | cut -d: -f2
}
run() { # filter
  "$bench" --benchmark_filter="^$1/" --benchmark_format=json 2>/dev/null
}

# The bench writes the files when they are missing, so it runs first.
wave=$(run 'BM_MixdownToWave/10')
null=$(run 'BM_MixdownNullSink/10')
short=$(run 'BM_MixdownNullSink/1')
ours=$(field "$wave" real_time)
[ -n "$ours" ] || { echo "compare-mix-sox: no result from $bench" >&2; exit 1; }

out=$(mktemp --suffix=.wav)
show=$(mktemp --suffix=.json)
trap 'rm -f "$out" "$show"' EXIT
best_of_2() { # command…: the shorter wall time of two runs, in seconds
  local best="" start end
  for _ in 1 2; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}
best=$(best_of_2 sox -m "$dir"/track{1..8}.wav "$out")

engine=""
if [ -x "$cli" ]; then
  {
    printf '{"format": "kadrin-show", "version": 1, "audioTracks": ['
    for i in 1 2 3 4 5 6 7 8; do
      [ "$i" = 1 ] || printf ','
      printf '{"samples": [{"file": "%s/track%d.wav", "start": 0}]}' "$dir" "$i"
    done
    printf ']}\n'
  } >"$show"
  # Once to see that it works (and to warm the page cache like sox's runs).
  "$cli" mixdown "$show" "$out" >/dev/null 2>&1 ||
    { echo "compare-mix-sox: $cli mixdown failed" >&2; exit 1; }
  engine=$(best_of_2 "$cli" mixdown "$show" "$out")
fi

awk -v ours="$ours" -v rtf="$(field "$wave" realtime_factor)" \
  -v nrtf="$(field "$null" realtime_factor)" -v nt="$(field "$null" real_time)" \
  -v m10="$(field "$null" peak_rss_MB)" -v m1="$(field "$short" peak_rss_MB)" -v t="$best" 'BEGIN {
  printf "files:            8 x 10 min, 44.1 kHz stereo 16-bit\n"
  printf "mixer to WAV:     %.2f s (real-time factor %.0f)\n", ours, rtf
  printf "mixer, no sink:   %.2f s (real-time factor %.0f)\n", nt, nrtf
  printf "sox -m to WAV:    %.2f s (best of 2, real-time factor %.0f)\n", t, 600 / t
  printf "ratio:            %.2f (sox time / mixer time, both to WAV)\n", t / ours
  printf "peak memory:      %.0f MB (1-minute show), %.0f MB (10-minute show)\n", m1, m10
}'
if [ -n "$engine" ]; then
  awk -v e="$engine" -v t="$best" 'BEGIN {
    printf "kadrin-cli mixdown: %.2f s (best of 2, whole process, real-time factor %.0f)\n", e, 600 / e
    printf "ratio:            %.2f (sox time / kadrin-cli mixdown time)\n", t / e
  }'
else
  echo "kadrin-cli mixdown: skipped ($cli is missing)"
fi
