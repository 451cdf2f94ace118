#!/usr/bin/env bash
# Whole-process mixdown against `sox -m`: eight 44.1 kHz stereo 16-bit files
# of 2 and of 10 minutes, mixed by `kadrin-cli mixdown` from a show that
# gives every sample a fade-in, a fade-out and a volume envelope (eight
# points, ramps between them) on tracks with their own volume and pan, and by
# `sox -m` into a WAV. Both run in turn, RUNS times each (default 7) after
# one run each to warm the page cache; the script prints the wall time of
# each (min and median), the ratio of the medians and the peak memory (GNU
# time). Builds nothing: build the release preset first
# (cmake --preset release && cmake --build --preset release --target kadrin-cli).
#
# Usage: bench/compare-mix-sox.sh [RUNS]
# Environment: KADRIN_CLI_BIN (the program), KADRIN_BENCH_MIX (folder for the
# files, default /tmp/kadrin-bench-mix-sox; they are made once with sox).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${KADRIN_CLI_BIN:-$root/build/release/bin/kadrin-cli}
dir=${KADRIN_BENCH_MIX:-/tmp/kadrin-bench-mix-sox}
runs=${1:-7}

[ -x "$cli" ] || { echo "compare-mix-sox: $cli is missing; build the release preset first" >&2; exit 1; }
command -v sox >/dev/null || { echo "compare-mix-sox: sox is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare-mix-sox: GNU time (/usr/bin/time) is not installed" >&2; exit 1; }
mkdir -p "$dir"

# Eight different two-tone files of the given length (seconds), made once.
make_files() { # minutes
  local m=$1 i
  for i in 1 2 3 4 5 6 7 8; do
    local f="$dir/m${m}-track$i.wav"
    [ -s "$f" ] && continue
    sox -n -r 44100 -c 2 -b 16 "$f.part.wav" synth $((m * 60)) \
      sine $((110 * i)) sine $((165 * i)) vol 0.4 2>/dev/null
    mv "$f.part.wav" "$f"
  done
}

# The show: one sample per track over the whole file, fades of 2 and 3 s, an
# envelope of eight points that moves all the time, volume and pan per track.
make_show() { # minutes, show file
  local m=$1 show=$2 ms=$(($1 * 60000)) frames=$(($1 * 60 * 44100)) i k
  {
    printf '{"format": "kadrin-show", "version": 1, "audioTracks": ['
    for i in 1 2 3 4 5 6 7 8; do
      [ "$i" = 1 ] || printf ','
      printf '{"volume": %d, "panning": %d, "samples": [{"file": "%s", "start": 0, ' \
        $((12000 + 1000 * i)) $(((i - 4) * 6000)) "$dir/m${m}-track$i.wav"
      printf '"fadeInEnd": 2000, "fadeOutStart": %d, "envelope": [' $((ms - 3000))
      for k in 0 1 2 3 4 5 6 7; do
        [ "$k" = 0 ] || printf ','
        printf '[%d, %d]' $((frames / 7 * k)) $((8192 + (k * 7919 + i * 131) % 16384))
      done
      printf ']}]}'
    done
    printf ']}\n'
  } >"$show"
}

ms_now() { echo $(($(date +%s%N) / 1000000)); }

# Runs both commands in turn; prints "min median peakKB" for each on two lines.
measure() { # label-a, label-b, then: cmd-a --- cmd-b
  local a=() b=() seen=0 arg
  for arg in "${@:3}"; do
    if [ "$arg" = "---" ]; then seen=1; elif [ $seen = 0 ]; then a+=("$arg"); else b+=("$arg"); fi
  done
  "${a[@]}" >/dev/null 2>&1 || { echo "compare-mix-sox: $1 failed: ${a[*]}" >&2; exit 1; }
  "${b[@]}" >/dev/null 2>&1 || { echo "compare-mix-sox: $2 failed: ${b[*]}" >&2; exit 1; }
  local ta=() tb=() pa=0 pb=0 r s e p
  for ((r = 0; r < runs; r++)); do
    s=$(ms_now); /usr/bin/time -f %M -o "$tmp/mem" "${a[@]}" >/dev/null 2>&1; e=$(ms_now)
    ta+=($((e - s))); p=$(tail -n1 "$tmp/mem"); [ "$p" -gt "$pa" ] && pa=$p
    s=$(ms_now); /usr/bin/time -f %M -o "$tmp/mem" "${b[@]}" >/dev/null 2>&1; e=$(ms_now)
    tb+=($((e - s))); p=$(tail -n1 "$tmp/mem"); [ "$p" -gt "$pb" ] && pb=$p
  done
  printf '%s\n' "${ta[@]}" | sort -n | awk -v p="$pa" '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)], p }'
  printf '%s\n' "${tb[@]}" | sort -n | awk -v p="$pb" '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)], p }'
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "8 files of 44.1 kHz stereo 16-bit; $runs runs each, in turn; wall time of the whole process"
for m in 2 10; do
  make_files "$m"
  make_show "$m" "$tmp/show$m.json"
  mapfile -t res < <(measure kadrin-cli sox \
    "$cli" mixdown "$tmp/show$m.json" "$tmp/ours.wav" --- \
    sox -m "$dir"/m${m}-track{1..8}.wav "$tmp/sox.wav")
  read -r omin omed opeak <<<"${res[0]}"
  read -r smin smed speak <<<"${res[1]}"
  awk -v m="$m" -v omin="$omin" -v omed="$omed" -v op="$opeak" -v smin="$smin" -v smed="$smed" \
    -v sp="$speak" 'BEGIN {
    printf "%2d min  kadrin-cli mixdown: min %5d ms, median %5d ms, peak %4.0f MB\n", m, omin, omed, op / 1024
    printf "        sox -m:             min %5d ms, median %5d ms, peak %4.0f MB\n", smin, smed, sp / 1024
    printf "        ratio (sox / ours, medians): %.2f\n", smed / (omed > 0 ? omed : 1)
  }'
done
