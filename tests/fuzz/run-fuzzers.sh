#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang), makes seed files and
# runs every fuzzer for SECONDS (default 180). Whatever a fuzzer finds (crash-,
# leak-, oom-, timeout- files) lands in build/fuzz-artifacts, never in the
# folder it was started from.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-180}
targets=(fuzz_showjson fuzz_wave fuzz_projectfile fuzz_legacy fuzz_kdc fuzz_kdb fuzz_image)

# The fuzzers need clang and its runtime (libFuzzer); the normal build does not.
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$p" >/dev/null
  fi
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

work=build/fuzz/work
artifacts=build/fuzz-artifacts
mkdir -p "$work"/{seeds,corpus} "$artifacts"
for t in "${targets[@]}"; do mkdir -p "$work/seeds/$t" "$work/corpus/$t"; done

# Seeds: the JSON fixtures, a few tiny sound files, a project's plain lines and
# small legacy files.
cp tests/data/*.json "$work/seeds/fuzz_showjson/"
if command -v sox >/dev/null; then
  s="$work/seeds/fuzz_wave"
  sox -n -r 8000 -c 1 -b 16 "$s/a.wav" synth 0.05 sine 440
  sox -n -r 11025 -c 2 -b 8 "$s/b.wav" synth 0.03 sine 300
  sox -n -r 8000 -c 1 "$s/c.flac" synth 0.05 sine 440
  sox -n -r 8000 -c 1 -e ima-adpcm "$s/d.wav" synth 0.05 sine 440
  sox -n -r 8000 -c 1 "$s/e.aiff" synth 0.02 sine 440
fi
bin=build/fuzz/bin
if [ -x "$bin/fuzz_projectfile" ]; then
  "$bin/fuzz_projectfile" -make_seeds="$work/seeds/fuzz_projectfile" -runs=0 \
    -artifact_prefix="$artifacts/fuzz_projectfile-" >/dev/null 2>&1 || true
fi
for t in fuzz_legacy fuzz_kdc fuzz_image; do
  if [ -x "$bin/$t" ]; then
    "$bin/$t" -make_seeds="$work/seeds/$t" -runs=0 -artifact_prefix="$artifacts/$t-" \
      >/dev/null 2>&1 || true
  fi
done

# A small quarantine and short allocation stacks keep the sanitizers' own
# bookkeeping from costing more than the readers under test; errors are still
# found, their reports just show fewer frames of where memory was allocated.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=8:malloc_context_size=8}

status=0
for t in "${targets[@]}"; do
  [ -x "$bin/$t" ] || { echo "$t: not built"; continue; }
  echo "== $t for ${seconds}s"
  # A whole slide picture file is 73,856 bytes, an old one 98,304.
  maxlen=65536
  case $t in fuzz_kdc | fuzz_kdb) maxlen=131072 ;; esac
  if ! "$bin/$t" -max_total_time="$seconds" -max_len="$maxlen" -rss_limit_mb=4096 \
      -artifact_prefix="$artifacts/$t-" "$work/corpus/$t" "$work/seeds/$t" \
      >"$work/$t.log" 2>&1; then
    echo "$t: FAILED, see $work/$t.log"
    status=1
  fi
  tail -n 1 "$work/$t.log"
done
exit $status
