#pragma once
// Reads ahead: a thread of its own pulls buffers from the stage before it
// into a ring, and the consumer (the sound card's callback) takes bytes out
// without ever waiting. One producer, one consumer, no lock.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "audio/audiostage.h"

namespace kadrin {

class TRingBuffer : public TAudioStage {
 public:
  TRingBuffer() = default;
  ~TRingBuffer() override;

  int64_t BufferSize = 35280;  // bytes per pull from the input
  int32_t NumBuffers = 20;     // ring capacity in buffers

  void Open() override;   // allocates the ring
  void Start() override;  // starts the reader thread, which fills the ring
  void Stop() override;   // ends the reader thread
  void Close() override;

  // Consumer side; never blocks. Delivers up to Bytes (whole frames) and
  // returns how many; fewer while the stream is still running is an
  // underrun, counted in Underruns().
  int64_t Read(uint8_t* Dest, int64_t Bytes);
  // The same through the stage interface; more follows until Ended().
  bool Fill(TAudioBuffer& Buffer) override;
  // The input reported its end and the consumer has taken everything.
  bool Ended() const;
  int64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }
  int64_t Available() const;

 private:
  void Loop();
  void Join();

  std::vector<uint8_t> ring_;
  std::vector<uint8_t> stage_;
  int64_t size_ = 0;
  int32_t align_ = 4;
  // Byte counters that only grow; their difference is the fill level.
  std::atomic<int64_t> written_{0};
  std::atomic<int64_t> read_{0};
  std::atomic<bool> inputEnded_{false};
  std::atomic<bool> quit_{false};
  std::atomic<uint32_t> wake_{0};  // the producer sleeps on it while the ring is full
  std::atomic<int64_t> underruns_{0};
  std::thread thread_;
};

}  // namespace kadrin
