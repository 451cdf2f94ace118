#pragma once
// Starting and stopping the show and deciding where show time comes from:
// the sound card's played position (HDR), the controller's timecode (EXT),
// a 100 ms tick of our own (INT) or the remote peer (its clock). While
// playing it moves the locator and feeds the controller its event list;
// at the stop the controller gets the full state at the locator.
//
// Threading: the owner's thread only, which runs a Qt event loop; the
// sound card's chain runs on its own threads and reports back through the
// output's events on this thread.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/frequencybands.h"
#include "audio/levelhistory.h"

class QTimer;

namespace kadrin {

class TAudioOutput;
class THardware;
class TKdx3List;
class TMixer;
class TShow;
class TSignalStage;

enum class TTimeSource { Hdr = 0, Ext = 1, Int = 2, Remote = 3 };

enum class TStopReason {
  User,        // StopPlay from the owner (button, space bar, remote)
  End,         // the play end was reached
  Underrun,    // the mixer fell behind the sound card
  AudioError,  // the sound card failed while playing
};

// The settings the transport works with, handed in by the owner.
struct TTransportSettings {
  int GlobalMode = 0;     // a TTimeSource
  int CueSignalMode = 0;  // 0 serial controller, 1 digital signal, 2 Varilink
  int PreRollSize = 4;    // output buffers of 200 ms
  bool IgnoreStop = false;
  int32_t MaxArrangerTime = 3600000;
  bool TcBit16 = false;
  int32_t OutputLatencyMs = 0;
  QByteArray DeviceId;        // empty: the default output
  int SampleRate = 44100;     // the mixer's rate
  bool SyncDown = false;      // the SYNC button (control signal with 1 or 2)
  bool DetectPeaks = true;    // the mixer measures the tracks' peaks
  bool IgnoreVolume = false;  // the samples' volume curves are not applied
};

class TTransport {
 public:
  static constexpr int32_t kTickMs = 100;
  static constexpr int32_t kStartGridMs = 200;   // the internal clock starts on it
  static constexpr int32_t kStopMarginMs = 200;  // an automatic stop this close is passed
  static constexpr int kTextUnderrun = 113;      // with 114: the underrun message
  static constexpr int kSyncBuffers = 5;         // output buffers of the SYNC output

  // Hardware may be null (no controller at all); both must outlive the
  // transport.
  TTransport(TShow& Show, THardware* Hardware);
  ~TTransport();
  TTransport(const TTransport&) = delete;
  TTransport& operator=(const TTransport&) = delete;

  // Takes the settings when not playing. HDR without an output device
  // becomes INT. HasAudioDevice stands in for the machine's answer.
  void ApplySettings(const TTransportSettings& Settings);
  void ApplySettings(const TTransportSettings& Settings, bool HasAudioDevice);
  const TTransportSettings& Settings() const { return settings_; }
  TTimeSource Mode() const { return mode_; }

  int32_t Locator() const { return locator_; }
  // A move of the locator: the clock and the controller's wanted state
  // follow (nothing is sent).
  void SetLocator(int32_t Ms);

  bool Playing() const { return playing_; }
  int32_t PlayStart() const { return playStart_; }
  // Where this playback ends (HDR and INT).
  int32_t PlayEnd() const { return playEnd_; }
  int32_t LastSentLocator() const { return lastSentLocator_; }
  bool HasEventList() const { return list_ != nullptr; }
  // A locator move by the user while stopped: the controller gets the state
  // there, and the SYNC output signals it.
  void UserMoveLocator(int32_t Ms);

  // The SYNC button. With the control signal in the sound (CueSignalMode 1
  // or 2) it runs the SYNC output while stopped; a failure goes to OnError.
  void SetSync(bool Down);
  bool SyncOutput() const { return syncOutput_; }

  // True when playing afterwards; a start while playing changes nothing.
  // A failure is reported through OnError.
  bool StartPlay();
  void StopPlay() { Stop(TStopReason::User); }

  // The owner's handler of the controller's timecode change (it started,
  // stopped or jumped); only with the timecode as the show time: the locator
  // goes to the clock, and while playing the event list starts over there.
  void TimecodeChange();

  // What the sound card plays now, for the displays (HDR while playing;
  // otherwise the locator, no levels, no peaks and no overload).
  int32_t PlayPosition() const;
  // The left and right peak of the output at PlayPosition.
  TLevels OutputLevels() const;
  // The output's spectrum at PlayPosition; all zero when not playing.
  TSpectrumBands OutputSpectrum() const;
  // The tracks' peaks at PlayPosition, one per audio track number.
  std::array<int32_t, 8> TrackPeaks() const;
  // The mix had to be limited since the start or the last reset.
  bool Overload() const;
  void ResetOverload();

  // The next automatic stop after Locator, or MaxArrangerTime.
  static int32_t NextStop(const TShow& Show, int32_t Locator, int32_t MaxArrangerTime);

  // --- Events ---
  std::function<void(int32_t Ms)> OnLocatorChange;
  std::function<void(int32_t PlayStart)> OnStarted;
  std::function<void(TStopReason Reason)> OnStopped;
  std::function<void(const QString& Text)> OnError;

 private:
  void Stop(TStopReason Reason);
  void StartAudio();
  void StartSync();
  void CloseAudio();
  void BuildEventList(bool StartClock);
  void Tick();
  void FollowAudio();
  int32_t NextInternalStep() const;
  // SetClock false: the running clock is the source and stays as it is.
  void MoveLocator(int32_t Ms, bool SetClock = true);
  void SetWantedState(int32_t Ms);
  bool Connected() const;
  void Error(const QString& Text);

  TShow& show_;
  THardware* hardware_;
  TTransportSettings settings_;
  TTimeSource mode_ = TTimeSource::Hdr;
  bool hasDevice_ = true;
  bool syncOutput_ = false;
  int32_t locator_ = 0;
  bool playing_ = false;
  int32_t playStart_ = 0;
  int32_t playEnd_ = 0;
  int32_t lastSentLocator_ = 0;
  std::unique_ptr<TKdx3List> list_;
  std::unique_ptr<TMixer> mixer_;
  std::unique_ptr<TSignalStage> signal_;
  std::unique_ptr<TAudioOutput> output_;
  std::unique_ptr<QTimer> timer100_;
  std::unique_ptr<QTimer> locatorTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kadrin
