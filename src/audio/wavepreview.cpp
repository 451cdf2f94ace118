/*
 * Plays a stretch of a wave cut through an audio output: Play lets the cut prepare the stage's
 * player for the stretch, puts the stage in front of a new output and starts it. Frame turns the
 * output's played milliseconds back into a file frame. Stop takes down the output before the
 * stage, since the output reads through a raw pointer to the stage.
 */
#include "audio/wavepreview.h"

#include "audio/audiooutput.h"
#include "audio/audiosink.h"
#include "audio/audiostage.h"
#include "show/wavecut.h"

namespace kadrin {

// Reads the prepared file as 16-bit stereo at the output rate.
class TWavePreview::TStage : public TAudioStage {
 public:
  TWaveFile Player;

  TAudioFormat Format() const override { return {Player.OutputRate(), 2, 16}; }
  void Open() override {
    try {
      Player.OpenRead();
    } catch (const EWaveError& e) {
      throw EAudioError(e.Message());
    }
  }
  void Close() override { Player.CloseRead(); }
  // Reads Capacity / 4 frames (two 16-bit channels), and returns true only when frames came and
  // the player has not yet reached OutputLength.
  bool Fill(TAudioBuffer& Buffer) override {
    const int64_t n =
        Player.IsOpen() ? Player.Read(reinterpret_cast<int16_t*>(Buffer.Data), Buffer.Capacity / 4)
                        : 0;
    Buffer.Length = n * 4;
    return n > 0 && Player.Position() < Player.OutputLength();
  }
};

TWavePreview::TWavePreview() = default;

TWavePreview::~TWavePreview() {
  Stop();
}

bool TWavePreview::Play(const TWaveCut& Cut, int64_t From, int64_t To) {
  Stop();
  auto stage = std::make_unique<TStage>();
  Cut.PreparePreview(stage->Player, From, To);
  if (stage->Player.OutputLength() <= 0) return false;
  auto output = std::make_unique<TAudioOutput>();
  output->DeviceId = DeviceId;
  output->PreRollSize = 2;  // a short way to the ear: the cursor follows closely
  output->SetInput(stage.get());
  output->OnEnded = [this] {
    if (OnEnded) OnEnded();
  };
  output->OnError = [this](const QString& Text) {
    if (OnError) OnError(Text);
  };
  // On a throw, stage_ and output_ stay empty from the Stop above.
  output->Open();  // throws; the output has closed itself then
  stage_ = std::move(stage);
  output_ = std::move(output);
  output_->Start();
  return true;
}

void TWavePreview::Stop() {
  if (output_) {
    output_->Stop();
    output_->Close();
  }
  output_.reset();
  stage_.reset();
}

bool TWavePreview::Playing() const {
  return output_ && output_->Running();
}

int64_t TWavePreview::Frame() const {
  if (!stage_) return 0;
  const TWaveFile& p = stage_->Player;
  // Example: 1500 ms played at 44100 Hz give 66150 frames, which PreviewFrame maps back to a frame
  // of the file.
  const int64_t frames = output_ ? output_->PlayedMs() * p.OutputRate() / 1000 : 0;
  return TWaveCut::PreviewFrame(p, frames);
}

}  // namespace kadrin
