#!/usr/bin/env bash
# kadrin-cli render --size 1920x1080 of a 10-minute show (25 frames/s, two
# projectors dissolving between ten imported 3000 x 2000 photos every 10 s,
# 2 s dissolves, a 10-minute 44.1 kHz stereo sound track) against ffmpeg
# encoding the same frames with the same settings (libx264, preset veryfast,
# crf 20, a key frame every 2 s, yuv420p; AAC 192 kb/s). ffmpeg's frames are
# the decoded video kadrin-cli wrote, fed through a pipe as raw BGR24 frames
# by a second ffmpeg; that decoder's time is measured alone as well, so the
# encoder's share can be told. Builds nothing: build the release preset first
# (cmake --build build/release --target kadrin-cli). MINUTES=1 shortens it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${KADRIN_CLI_BIN:-$root/build/release/bin/kadrin-cli}
minutes=${MINUTES:-10}
[ -x "$cli" ] || { echo "render-speed-hd: $cli is missing; build the release preset first" >&2; exit 1; }
for tool in sox ffmpeg ffprobe; do
  command -v $tool >/dev/null || { echo "render-speed-hd: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kadrin-render-hd.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$work/pictures"
ms=$((minutes * 60000))
events=$((minutes * 6))
sox -n -r 44100 -c 2 -b 16 "$work/sound.wav" synth $((minutes * 60)) sine 330 vol 0.2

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
    for k in $(seq 0 $((events - 1))); do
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
  ffmpeg -v error -f lavfi -i "testsrc2=size=3000x2000" -vf "hue=h=$((i * 36))" -frames:v 1 "$work/photo$i.jpg"
  "$cli" import-picture "$work/show.json" "$(printf '\\x%x' $((65 + i % 2)) | xargs -0 printf)" \
    $((i / 2 + 1)) "$work/photo$i.jpg" --picture-dir "$work/pictures" >/dev/null
done

now() { date +%s.%N; }
t0=$(now)
"$cli" render "$work/show.json" "$work/show.mp4" --fps 25 --to "$ms" --size 1920x1080 \
  --picture-dir "$work/pictures" >"$work/out.json" 2>/dev/null
t1=$(now)
frames=$(grep -o '"videoFrames": *[0-9]*' "$work/out.json" | grep -o '[0-9]*$')

# The decoder alone.
ffmpeg -v error -i "$work/show.mp4" -an -f rawvideo -pix_fmt bgr24 - >/dev/null
t2=$(now)
# The same frames through ffmpeg's encoder with the writer's settings.
ffmpeg -v error -i "$work/show.mp4" -an -f rawvideo -pix_fmt bgr24 - |
  ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 1920x1080 -r 25 -i - -i "$work/sound.wav" \
    -c:v libx264 -preset veryfast -crf 20 -g 50 -pix_fmt yuv420p -c:a aac -b:a 192k \
    -frames:v "$frames" "$work/ffmpeg.mp4"
t3=$(now)

awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v f="$frames" -v s="$((minutes * 60))" 'BEGIN {
  k = b - a; dec = c - b; ff = d - c
  printf "kadrin-cli render 1920x1080: %.1f s for %d s of show (%d frames), %.1f fps, %.2fx real time\n", k, s, f, f / k, s / k
  printf "ffmpeg decode alone: %.1f s\n", dec
  printf "ffmpeg decode | encode: %.1f s, %.1f fps\n", ff, f / ff
  printf "kadrin-cli against ffmpeg (with its decoder): %.0f %%\n", 100 * ff / k
  if (ff > dec) printf "kadrin-cli against ffmpeg (decoder time taken off): %.0f %%\n", 100 * (ff - dec) / k
}'
