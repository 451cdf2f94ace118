// Speed of the line cipher: the bare block cipher over a buffer (comparable
// with other DES implementations in ECB mode) and whole lines of a typical
// project-file length.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "projectfile/linecipher.h"

namespace {

using kadrin::TDES;
using kadrin::TDesBlock;

constexpr uint64_t kKey = 0x3b5d7f9a1c2e4f60ull;

std::vector<uint8_t> Buffer(size_t Size) {
  std::vector<uint8_t> b(Size);
  for (size_t i = 0; i < Size; ++i) b[i] = static_cast<uint8_t>(i * 131 + 7);
  return b;
}

// Every 8-byte block of the buffer on its own, as ECB does.
void BM_CipherBlock(benchmark::State& State) {
  const auto size = static_cast<size_t>(State.range(0));
  std::vector<uint8_t> buffer = Buffer(size);
  TDesBlock des(kKey);
  des.Decrypt = State.range(1) != 0;
  for (auto _ : State) {
    for (size_t at = 0; at + 8 <= size; at += 8) {
      uint64_t block;
      std::memcpy(&block, buffer.data() + at, 8);
      block = des.CipherBlock(block);
      std::memcpy(buffer.data() + at, &block, 8);
    }
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_CipherBlock)
    ->ArgNames({"bytes", "decrypt"})
    ->Args({8192, 0})
    ->Args({16384, 0})
    ->Args({8192, 1});

// Lines of 64 bytes, chained one after the other as in a project file.
void BM_CipherString64(benchmark::State& State) {
  constexpr size_t kLine = 64;
  constexpr size_t kLines = 256;
  std::vector<uint8_t> buffer = Buffer(kLine * kLines);
  TDES des(kKey);
  des.Decrypt = State.range(0) != 0;
  for (auto _ : State) {
    for (size_t line = 0; line < kLines; ++line) {
      uint8_t* p = buffer.data() + line * kLine;
      des.CipherString(p, p, kLine);
    }
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * kLine * kLines));
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * kLines));
}
BENCHMARK(BM_CipherString64)->ArgName("decrypt")->Arg(0)->Arg(1);

// The full line writer path of a file: cipher, hex text, allocation.
void BM_CipherLineHex64(benchmark::State& State) {
  const QByteArray text(64, 'K');
  TDES des(kKey);
  for (auto _ : State) {
    QByteArray line = kadrin::HexEncode(des.CipherString(text));
    benchmark::DoNotOptimize(line.data());
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()));
}
BENCHMARK(BM_CipherLineHex64);

}  // namespace
