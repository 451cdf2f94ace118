#!/bin/sh
# Compares the block cipher of the project files with OpenSSL's DES in ECB mode
# on 8192- and 16384-byte buffers. Builds bench_cipher in the release preset
# first (skip with --no-build). Exits with 1 when ours stays below 60 % of
# OpenSSL's throughput.
#
# Usage: bench/compare-cipher-openssl.sh [--no-build] [seconds per measurement, default 3]
set -eu

cd "$(dirname "$0")/.."

build=1
if [ "${1:-}" = "--no-build" ]; then
  build=0
  shift
fi
seconds="${1:-3}"
target=60

if [ "$build" = 1 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target bench_cipher >/dev/null
fi
bench="${BENCH_CIPHER:-build/release/bin/bench_cipher}"
[ -x "$bench" ] || { echo "not found: $bench (build the release preset)" >&2; exit 2; }

# OpenSSL 3 keeps single DES in the legacy provider. Its table is in 1000s of
# bytes per second; columns: 16 64 256 1024 8192 16384 bytes.
ssl_out=$(openssl speed -provider legacy -provider default -seconds "$seconds" -evp des-ecb 2>/dev/null)
ssl_line=$(printf '%s\n' "$ssl_out" | grep -i '^des-ecb ' | tail -n 1)
[ -n "$ssl_line" ] || { echo "openssl speed gave no DES-ECB result" >&2; exit 2; }
ssl_8k=$(printf '%s\n' "$ssl_line" | awk '{ v = $6; sub(/k$/, "", v); printf "%.0f", v * 1000 }')
ssl_16k=$(printf '%s\n' "$ssl_line" | awk '{ v = $7; sub(/k$/, "", v); printf "%.0f", v * 1000 }')

# bench_cipher in JSON: take bytes_per_second of the two enciphering runs.
ours_json=$("$bench" --benchmark_filter='BM_CipherBlock/bytes:(8192|16384)/decrypt:0$' \
  --benchmark_min_time="$seconds" --benchmark_format=json 2>/dev/null)
ours_rate() {
  printf '%s\n' "$ours_json" | awk -v want="BM_CipherBlock/bytes:$1/decrypt:0" '
    /"name":/ { name = $0; sub(/.*"name": *"/, "", name); sub(/".*/, "", name) }
    /"bytes_per_second":/ && name == want { v = $0; sub(/.*: */, "", v); sub(/,.*/, "", v); printf "%.0f", v; exit }'
}
ours_8k=$(ours_rate 8192)
ours_16k=$(ours_rate 16384)
[ -n "$ours_8k" ] && [ -n "$ours_16k" ] || { echo "bench_cipher gave no result" >&2; exit 2; }

echo "$(openssl version)"
awk -v o8="$ours_8k" -v o16="$ours_16k" -v s8="$ssl_8k" -v s16="$ssl_16k" -v target="$target" 'BEGIN {
  printf "%-12s %16s %16s %8s\n", "buffer", "openssl MB/s", "kadrin MB/s", "ratio"
  printf "%-12s %16.1f %16.1f %7.0f%%\n", "8192 bytes", s8 / 1e6, o8 / 1e6, 100 * o8 / s8
  printf "%-12s %16.1f %16.1f %7.0f%%\n", "16384 bytes", s16 / 1e6, o16 / 1e6, 100 * o16 / s16
  worst = o8 / s8 < o16 / s16 ? o8 / s8 : o16 / s16
  if (100 * worst >= target) { printf "target of %d %% met\n", target; exit 0 }
  printf "below the target of %d %%\n", target; exit 1
}'
