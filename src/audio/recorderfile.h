#pragma once
// The recorder's wave file. Samples go to a hidden side file in the target's
// folder that takes the target's name when the recording is closed. Unlike
// the mixdown's writer, a failed write (a full disk) keeps everything written
// up to then: a recording cannot be made again, so a short file beats none.
//
// A crash must not lose the take either: the header's lengths follow the
// data at least every quarter second of sound, so the side file plays as it
// stands, and a note in the take folder names it until the recording is
// closed. LeftTakes finds what a killed recording left behind.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "audio/audioformat.h"

namespace kadrin {

class TWriteSink;

// A recording a crash left in its hidden side file.
struct TLeftTake {
  QString File;    // the side file
  QString Target;  // the name the recording was to get
  int64_t Frames = 0;
  int32_t SampleRate = 0;
  QString Note;  // its note in the take folder, empty when none
};

// A left take of the target that a new recording found and gave a name.
struct TKeptTake {
  QString File;  // the visible name it has now
  int64_t Frames = 0;
  int32_t SampleRate = 0;
};

class TRecorderFile {
 public:
  // Sink: nullptr for the system's write(2); tests put in a failing one.
  explicit TRecorderFile(TWriteSink* Sink = nullptr);
  ~TRecorderFile();  // as Close
  TRecorderFile(const TRecorderFile&) = delete;
  TRecorderFile& operator=(const TRecorderFile&) = delete;

  // Where running recordings leave their notes; empty: nowhere (a crashed
  // take is then found only beside its target). Defaults to
  // DefaultTakeFolder().
  QString TakeFolder;
  // "takes" in the application data folder.
  static QString DefaultTakeFolder();

  // Starts a new, empty recording for Target (16-bit PCM). A link as target
  // stays; the file it names is what the recording replaces. The target
  // itself is untouched until Close. Takes an earlier crashed recording of
  // the same target left are kept first, under free names beside it
  // (Rescued). False with Error naming the file and reason.
  bool Open(const QString& Target, const TAudioFormat& Format, QString& Error);
  // Appends whole frames. On failure the take is closed as it stands, as one
  // that ended early (Close), and Error names file, reason and where the
  // take is.
  bool Write(const uint8_t* Data, int64_t Bytes, QString& Error);
  // Ends the recording; an empty one is removed and leaves the target as it
  // was. Complete: the take replaces the target. Otherwise it ended early
  // (cancelled, a failure) and an existing file of the target's name stays:
  // the take gets a free name beside it. True when a file was kept
  // (KeptName).
  bool Close(QString& Error, bool Complete = true);

  bool IsOpen() const { return fd_ >= 0; }
  const QString& FileName() const { return target_; }
  // Where the last closed take is; empty when none was kept.
  const QString& KeptName() const { return kept_; }
  // Left takes of this target that the last Open gave a visible name.
  const QList<TKeptTake>& Rescued() const { return rescued_; }
  int64_t Frames() const { return dataBytes_ / format_.BlockAlign(); }
  const TAudioFormat& Format() const { return format_; }

  // The takes killed recordings left: those noted in TakeFolder and those
  // lying beside their targets in Folders. Takes still being recorded (by
  // any process) are not among them; empty ones and stale notes are cleared
  // away.
  static QList<TLeftTake> LeftTakes(const QString& TakeFolder, const QStringList& Folders = {});
  // Gives a left take a visible name beside its target: the target's own
  // when AllowTarget and no file has it, else the first free "name-2.wav",
  // "name-3.wav" … Returns the name, or an empty one with Error.
  static QString KeepLeftTake(const TLeftTake& Take, QString& Error, bool AllowTarget = true);

 private:
  QString Reason(int Errno) const;
  void UpdateHeader();
  bool Finish(bool Complete, QString& Error);  // header, close, rename; fd_ stays -1 after
  void Discard() noexcept;
  void RemoveNote();

  TWriteSink* sink_;
  QString target_;
  QString saveTarget_;  // target_ with links followed
  QByteArray side_;
  QString note_;
  QString kept_;
  QList<TKeptTake> rescued_;
  TAudioFormat format_;
  int fd_ = -1;
  int64_t dataBytes_ = 0;
  int64_t headerBytes_ = -1;  // the data length the header on the disk gives
};

}  // namespace kadrin
