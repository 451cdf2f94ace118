#pragma once
// A stage of the pull pipeline: the stage after it asks it for the next
// buffer of bytes. The lifecycle calls (open, start, pause, resume, stop,
// close) run on the owner's thread and pass on to the stage before; Fill runs
// on the thread that drives the chain.

#include "audio/audioformat.h"

namespace kadrin {

class TAudioStage {
 public:
  TAudioStage() = default;
  virtual ~TAudioStage() = default;
  TAudioStage(const TAudioStage&) = delete;
  TAudioStage& operator=(const TAudioStage&) = delete;

  // The stage this one pulls from (not owned); nullptr for a source.
  TAudioStage* Input() const { return input_; }
  void SetInput(TAudioStage* Stage) { input_ = Stage; }

  // A pass-through stage hands on its input's format.
  virtual TAudioFormat Format() const { return input_ ? input_->Format() : TAudioFormat{}; }

  // Open may throw (std::bad_alloc, a stage's own error); the chain then
  // does not start.
  virtual void Open() {
    if (input_) input_->Open();
  }
  virtual void Start() {
    if (input_) input_->Start();
  }
  virtual void Pause() {
    if (input_) input_->Pause();
  }
  virtual void Resume() {
    if (input_) input_->Resume();
  }
  // Asks the stage to stop producing at once; Fill may still be called and
  // then delivers nothing.
  virtual void Stop() {
    if (input_) input_->Stop();
  }
  virtual void Close() {
    if (input_) input_->Close();
  }

  // Fills up to Buffer.Capacity bytes (a whole number of frames) and sets
  // Buffer.Length; returns whether more data follows.
  virtual bool Fill(TAudioBuffer& Buffer) = 0;

 private:
  TAudioStage* input_ = nullptr;
};

}  // namespace kadrin
