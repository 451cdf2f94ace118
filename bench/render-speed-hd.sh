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

# Each step's wall, user and system seconds (a pipeline's both processes).
timed() { /usr/bin/time -f "%e %U %S" -o "$work/$1.time" "${@:2}"; }
timed kadrin "$cli" render "$work/show.json" "$work/show.mp4" --fps 25 --to "$ms" --size 1920x1080 \
  --picture-dir "$work/pictures" >"$work/out.json" 2>/dev/null
frames=$(grep -o '"videoFrames": *[0-9]*' "$work/out.json" | grep -o '[0-9]*$')
# The decoder alone.
timed decode sh -c 'ffmpeg -v error -i "$1" -an -f rawvideo -pix_fmt bgr24 - >/dev/null' sh "$work/show.mp4"
# The same frames through ffmpeg's encoder with the writer's settings.
timed ffmpeg sh -c 'ffmpeg -v error -i "$1/show.mp4" -an -f rawvideo -pix_fmt bgr24 - |
  ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 1920x1080 -r 25 -i - -i "$1/sound.wav" \
    -c:v libx264 -preset veryfast -crf 20 -g 50 -pix_fmt yuv420p -c:a aac -b:a 192k \
    -frames:v "$2" "$1/ffmpeg.mp4"' sh "$work" "$frames"

read -r kw ku ks <"$work/kadrin.time"
read -r dw du ds <"$work/decode.time"
read -r fw fu fs <"$work/ffmpeg.time"
awk -v kw="$kw" -v ku="$ku" -v ks="$ks" -v dw="$dw" -v du="$du" -v ds="$ds" -v fw="$fw" \
  -v fu="$fu" -v fs="$fs" -v f="$frames" -v s="$((minutes * 60))" 'BEGIN {
  kc = ku + ks; dc = du + ds; fc = fu + fs
  printf "kadrin-cli render 1920x1080: %.1f s wall (%.1f s cpu) for %d s of show, %d frames, %.1f fps, %.2fx real time\n", kw, kc, s, f, f / kw, s / kw
  printf "ffmpeg decoder alone: %.1f s wall (%.1f s cpu)\n", dw, dc
  printf "ffmpeg decoder | encoder: %.1f s wall (%.1f s cpu), %.1f fps\n", fw, fc, f / fw
  printf "kadrin-cli speed against ffmpeg (its decoder included): %.0f %% by wall time, %.0f %% by cpu time\n", 100 * fw / kw, 100 * fc / kc
  printf "kadrin-cli speed against ffmpeg (decoder cpu taken off): %.0f %% by cpu time\n", 100 * (fc - dc) / kc
}'
