/*
 * Run opens and starts the input, opens the optional sink and starts a thread running Loop. Loop
 * pulls buffers, writes them to the sink, adds levels and counts bytes. Cancel sets a flag and
 * stops the input, and Wait joins the thread, closes the input and returns the result.
 */
#include "audio/trigger.h"

#include <algorithm>

#include "audio/threadpriority.h"

namespace kadrin {

TTrigger::~TTrigger() {
  if (Running()) {
    Cancel();
    Wait();
  }
}

void TTrigger::Run() {
  if (Running()) Wait();
  if (!input_) throw EAudioError(QString::fromUtf8("Die Audiokette hat keine Quelle."));
  cancel_ = false;
  result_ = {};
  format_ = input_->Format();
  const int64_t align = std::max(format_.BlockAlign(), 1);
  // Buffer of whole frames, at least one frame, so the sink and the levels never get a partial
  // frame.
  buffer_.assign(static_cast<size_t>(std::max(BufferSize / align, int64_t{1}) * align), 0);
  levels_.Reset(format_);
  input_->Open();
  try {
    input_->Start();
    if (sink_) sink_->Open(format_);
  } catch (...) {
    input_->Stop();
    input_->Close();
    throw;
  }
  thread_ = std::thread([this] { Loop(); });
}

void TTrigger::Cancel() {
  cancel_ = true;
  // The stage checks its stop request inside a request as well.
  if (input_ && Running()) input_->Stop();
}

void TTrigger::Loop() {
  if (LowerPriority) LowerThreadPriority();
  const int64_t perSecond = std::max<int64_t>(format_.BytesPerSecond(), 1);
  const bool keepLevels = KeepLevels;
  bool more = true;
  while (more && !cancel_) {
    TAudioBuffer buffer{buffer_.data(), static_cast<int64_t>(buffer_.size()), 0};
    more = input_->Fill(buffer);
    // A buffer returned after a cancel is neither written nor counted.
    if (cancel_) break;
    if (sink_ && buffer.Length > 0) {
      try {
        sink_->Write(buffer.Data, buffer.Length);
      } catch (const EAudioError& e) {
        result_.End = TTriggerEnd::Failed;
        result_.Error = e.Message();
        break;
      }
    }
    if (keepLevels) levels_.Add(buffer.Data, buffer.Length);
    result_.Bytes += buffer.Length;
    // Progress is in milliseconds; for example, 88200 bytes at 176400 bytes per second gives 500.
    if (OnProgress) OnProgress(result_.Bytes * 1000 / perSecond);
  }
  input_->Stop();
  if (result_.End == TTriggerEnd::Failed) return;  // the sink has cleaned up
  if (cancel_) {
    result_.End = TTriggerEnd::Cancelled;
    if (sink_) sink_->Cancel();
    return;
  }
  if (!sink_) return;
  try {
    sink_->Finish();
  } catch (const EAudioError& e) {
    result_.End = TTriggerEnd::Failed;
    result_.Error = e.Message();
  }
}

TTriggerResult TTrigger::Wait() {
  if (!thread_.joinable()) return result_;
  thread_.join();
  // The input is closed only once the thread is joined; a second Wait just returns the stored
  // result.
  input_->Close();
  return result_;
}

}  // namespace kadrin
