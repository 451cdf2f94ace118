/*
 * A reader thread, started by Start, pulls chunks from the input stage into a staging buffer and
 * copies them into the ring. The consumer's Read copies them back out. Each side advances only its
 * own counter; the fill level is written_ minus read_, and a counter modulo size_ gives the ring
 * position. The producer sleeps on wake_ while less than one chunk is free, and each Read that
 * takes bytes wakes it. Open must come before Start, and Stop and Close join the thread.
 */
#include "audio/ringbuffer.h"

#include <algorithm>
#include <cstring>

#include "audio/threadpriority.h"

namespace kadrin {

TRingBuffer::~TRingBuffer() {
  Join();
}

void TRingBuffer::Open() {
  TAudioStage::Open();
  align_ = std::max(Format().BlockAlign(), 1);
  // Rounds the pull size down to whole frames, with at least one frame. For example, 35280 bytes
  // with 4-byte frames stays 35280, and 20 buffers make a ring of 705600 bytes; NumBuffers below 2
  // still gives two.
  const int64_t buffer = std::max(BufferSize / align_, int64_t{1}) * align_;
  size_ = buffer * std::max(NumBuffers, 2);
  ring_.assign(static_cast<size_t>(size_), 0);
  stage_.assign(static_cast<size_t>(buffer), 0);
  written_ = 0;
  read_ = 0;
  inputEnded_ = false;
  underruns_ = 0;
}

void TRingBuffer::Start() {
  TAudioStage::Start();
  Join();
  quit_ = false;
  thread_ = std::thread([this] { Loop(); });
}

void TRingBuffer::Join() {
  if (!thread_.joinable()) return;
  quit_ = true;
  // Bumping wake_ before the notify makes a wait on the old value return, even if the producer
  // read seen just before quit_ was set.
  wake_.fetch_add(1);
  wake_.notify_one();
  thread_.join();
}

void TRingBuffer::Stop() {
  // The input first, so that a request in progress ends at once.
  TAudioStage::Stop();
  Join();
}

void TRingBuffer::Close() {
  Join();
  TAudioStage::Close();
  ring_.clear();
  ring_.shrink_to_fit();
  stage_.clear();
  stage_.shrink_to_fit();
  size_ = 0;
}

void TRingBuffer::Loop() {
  LowerThreadPriority();
  const int64_t chunk = static_cast<int64_t>(stage_.size());
  while (!quit_) {
    const uint32_t seen = wake_.load();
    const int64_t w = written_.load(std::memory_order_relaxed);
    // seen is loaded before the counters, so a Read in between has already changed wake_ and the
    // wait returns at once instead of sleeping on a ring with room.
    if (size_ - (w - read_.load(std::memory_order_acquire)) < chunk) {
      if (!quit_) wake_.wait(seen);
      continue;
    }
    TAudioBuffer buffer{stage_.data(), chunk, 0};
    const bool more = Input()->Fill(buffer);
    // Rounds the length to whole frames, so written_ and read_ stay frame-aligned.
    const int64_t n = std::clamp<int64_t>(buffer.Length, 0, chunk) / align_ * align_;
    const int64_t at = w % size_;
    // Splits the copy at the wrap. For example, with size_ 705600, at 700000 and n 35280, 5600
    // bytes go to the end and 29680 to the start.
    const int64_t first = std::min(n, size_ - at);
    std::memcpy(ring_.data() + at, stage_.data(), static_cast<size_t>(first));
    std::memcpy(ring_.data(), stage_.data() + first, static_cast<size_t>(n - first));
    written_.store(w + n, std::memory_order_release);
    if (!more) {
      inputEnded_.store(true, std::memory_order_release);
      return;
    }
  }
}

int64_t TRingBuffer::Read(uint8_t* Dest, int64_t Bytes) {
  if (size_ == 0 || Bytes <= 0) return 0;
  // The end flag first: once it is seen, the count read after it is final.
  const bool ended = inputEnded_.load(std::memory_order_acquire);
  const int64_t w = written_.load(std::memory_order_acquire);
  const int64_t r = read_.load(std::memory_order_relaxed);
  const int64_t n = std::min(Bytes / align_ * align_, w - r);
  const int64_t at = r % size_;
  const int64_t first = std::min(n, size_ - at);
  std::memcpy(Dest, ring_.data() + at, static_cast<size_t>(first));
  std::memcpy(Dest + first, ring_.data(), static_cast<size_t>(n - first));
  read_.store(r + n, std::memory_order_release);
  if (n > 0) {
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
  }
  // Only a short delivery while the input is still running counts as an underrun; the tail after
  // the end does not.
  if (n < Bytes / align_ * align_ && !ended) underruns_.fetch_add(1, std::memory_order_relaxed);
  return n;
}

bool TRingBuffer::Fill(TAudioBuffer& Buffer) {
  Buffer.Length = Read(Buffer.Data, Buffer.Capacity);
  return !Ended();
}

bool TRingBuffer::Ended() const {
  return inputEnded_.load(std::memory_order_acquire) &&
         read_.load(std::memory_order_relaxed) == written_.load(std::memory_order_acquire);
}

int64_t TRingBuffer::Available() const {
  return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
}

}  // namespace kadrin
