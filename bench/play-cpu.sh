#!/usr/bin/env bash
# CPU use of a playing show: `kadrin-cli play --audio` of eight one-minute
# 44.1 kHz stereo tracks for 20 s on the sound card, as percent of one core
# (user + system time over wall time of the whole process). With --signal the
# digital control signal goes into the sound too. Needs a sound server; when
# none answers, a private PulseAudio with a null sink is started for the run.
# Builds nothing: build the release preset first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${KADRIN_CLI_BIN:-$root/build/release/bin/kadrin-cli}
[ -x "$cli" ] || { echo "play-cpu: $cli is missing; build the release preset first" >&2; exit 1; }
command -v sox >/dev/null || { echo "play-cpu: sox is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/kadrin-play-cpu.XXXXXX)
pulse_pid=""
cleanup() {
  [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if ! pactl info >/dev/null 2>&1; then
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=bench_null" \
    --load="module-native-protocol-unix" >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink bench_null
fi
export XDG_CONFIG_HOME="$work/config"

{
  printf '{"format": "kadrin-show", "version": 1, "audioTracks": ['
  for i in 1 2 3 4 5 6 7 8; do
    sox -n -r 44100 -c 2 -b 16 "$work/track$i.wav" synth 60 sine $((200 + 50 * i)) vol 0.1
    [ "$i" = 1 ] || printf ','
    printf '{"samples": [{"file": "%s/track%d.wav", "start": 0}]}' "$work" "$i"
  done
  printf ']}\n'
} >"$work/show.json"

measure() { # extra options…
  /usr/bin/time -f "%U %S %e" -o "$work/time" "$cli" play "$work/show.json" --audio --to 20000 "$@" \
    >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  grep -q '"mode":"hdr"' "$work/out" || { echo "play-cpu: did not play on the sound card" >&2; cat "$work/err" >&2; exit 1; }
  awk '{ printf "%.1f %% of one core (user %.2f s, system %.2f s, wall %.2f s)\n", 100 * ($1 + $2) / $3, $1, $2, $3 }' "$work/time"
}
printf 'eight tracks, 20 s on the sound card:          '
measure
printf 'the same with the digital control signal:     '
mkdir -p "$XDG_CONFIG_HOME/Marwenke"
printf '[5.0]\nOptions\\General\\CueSignalMode=1\n' >"$XDG_CONFIG_HOME/Marwenke/Kadrin.conf"
measure --signal
