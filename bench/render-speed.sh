#!/usr/bin/env bash
# Video mixdown of a 10-minute show at 25 frames/s to MP4 with kadrin-cli
# render: two projectors dissolving between ten imported photos every 10 s
# (2 s dissolves) over a 10-minute 44.1 kHz stereo sound track, at scale 1
# (192 x 128) and scale 4 (768 x 512, the photos themselves). Reports the
# speed as a multiple of real time. Builds nothing: build the release preset
# first (cmake --build --preset release --target kadrin-cli).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${KADRIN_CLI_BIN:-$root/build/release/bin/kadrin-cli}
[ -x "$cli" ] || { echo "render-speed: $cli is missing; build the release preset first" >&2; exit 1; }
for tool in sox ffmpeg; do
  command -v $tool >/dev/null || { echo "render-speed: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kadrin-render-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$work/pictures"
sox -n -r 44100 -c 2 -b 16 "$work/sound.wav" synth 600 sine 330 vol 0.2

# Slides 1..10 alternate between projectors A and B; each is lit for 10 s
# and dissolves 2 s into the next.
{
  printf '{"format": "kadrin-show", "version": 1,\n'
  printf ' "projectors": [{"cyclusTime": 1500, "stepDelay": 700}, {"cyclusTime": 1500, "stepDelay": 700}],\n'
  printf ' "slides": ['
  for i in $(seq 0 9); do
    [ "$i" = 0 ] || printf ','
    printf '{"tray": %d, "position": %d, "id": %d}' $((i % 2)) $((i / 2 + 1)) $((4096 + i))
  done
  printf '],\n "tracks": ['
  for p in 0 1; do
    [ "$p" = 0 ] || printf ','
    printf '{"events": ['
    first=1
    for k in $(seq 0 59); do
      [ $((k % 2)) = "$p" ] || continue
      i=$((k % 10))
      start=$((k * 10000))
      [ "$first" = 1 ] || printf ','
      first=0
      printf '{"tray": %d, "position": %d, "start": %d, "fadeInEnd": %d, "fadeOutStart": %d, "fadeOutEnd": %d}' \
        $((i % 2)) $((i / 2 + 1)) $start $((start + 2000)) $((start + 10000)) $((start + 12000))
    done
    printf ']}'
  done
  printf '],\n "audioTracks": [{"samples": [{"file": "%s/sound.wav", "start": 0}]}]}\n' "$work"
} >"$work/show.json"

for i in $(seq 0 9); do
  ffmpeg -v error -f lavfi -i "testsrc2=size=768x512" -vf "hue=h=$((i * 36))" -frames:v 1 "$work/photo$i.png"
  "$cli" import-picture "$work/show.json" "$(printf '\\x%x' $((65 + i % 2)) | xargs -0 printf)" \
    $((i / 2 + 1)) "$work/photo$i.png" --picture-dir "$work/pictures" >/dev/null
done

for scale in 1 4; do
  start=$(date +%s.%N)
  "$cli" render "$work/show.json" "$work/show.mp4" --fps 25 --to 600000 --scale "$scale" \
    --picture-dir "$work/pictures" >"$work/out.json" 2>/dev/null
  end=$(date +%s.%N)
  field() { grep -o "\"$1\": *[0-9]*" "$work/out.json" | grep -o '[0-9]*$'; }
  size="$(field width) x $(field height), $(field videoFrames) frames"
  awk -v s="$start" -v e="$end" -v scale="$scale" -v size="$size" 'BEGIN {
    printf "scale %d (%s): %.1f s for 600 s of show, %.1fx real time\n", scale, size, e - s, 600 / (e - s) }'
done
