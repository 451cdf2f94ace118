#pragma once
// The project the program has open: its file name, and the order in which a
// project is opened, saved, discarded and autosaved. The main window asks
// the user and shows the messages; the decisions and the file work live
// here, so the tests and the command line take the same path.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "projectfile/projectfile.h"

namespace kadrin {

class TShow;

class TProjectDocument {
 public:
  static constexpr int kAutosaveStepS = 5;  // the slow timer's period
  static constexpr const char* kAutosaveName = "autosave.kd5";

  explicit TProjectDocument(TShow& Show);

  TShow& Show() { return show_; }
  // Empty for a new, unnamed project.
  const QString& FileName() const { return fileName_; }
  bool Modified() const;

  // Keys, wave folders and scroll range from the owner's settings.
  TProjectFileOptions Options;

  // An empty, unnamed, unmodified project.
  void New();
  // Reads a project (".kd5", or ".kd4" of the previous version). A file that
  // cannot be read, or is no project, leaves the show and the name as they
  // were (Ok false, Error naming the file and the reason). Skipped records
  // and missing waves are counted in the result; the show is then modified.
  TLoadResult Open(const QString& FileName);
  // After the wave folders changed: the audio events whose waves were missing
  // when the project was opened are read from its file again and added where
  // their waves are found now (one undo step, "Fehlende Wave-Dateien
  // eingelesen"). Events the user moved or deleted since stay as they are.
  // The number of events added.
  int ReloadMissingWaves();
  // Writes the project under FileName, or under the current name when that is
  // empty (which must not be empty then). On success the name becomes the
  // current one, the picture files of deleted slides go to the trash and the
  // project is no longer modified. On failure the old file, the name and the
  // modified flag stay as they were and Error says why. Unwritable receives the
  // fields whose text the file's code page cannot hold (see SaveShow).
  bool Save(const QString& FileName, QString& Error, QStringList* Unwritable = nullptr);
  // The user declined to save: the picture files made since the last save go
  // to the trash.
  void Discard();
  // The picture files the last Save or Discard could not put into the trash,
  // each with its reason in German; they are still there.
  const QStringList& PictureProblems() const { return pictureProblems_; }

  // Where autosave writes: "autosave.kd5" beside the project, or in
  // ProgramFolder for an unnamed one.
  QString AutosaveFileName(const QString& ProgramFolder) const;
  enum class TAutosave { Nothing, Saved, Failed };
  // One tick of the slow timer (every kAutosaveStepS seconds while not
  // playing): counts up while Enabled and saves once the count reaches
  // IntervalS, keeping the current name and the modified flag. A project that
  // is itself named "autosave.kd5" is never autosaved over.
  TAutosave AutosaveTick(bool Enabled, int IntervalS, const QString& ProgramFolder, QString& Error);

  // The recovery copy the slow timer keeps while the show is modified:
  // "<project>.recover" beside the project, or "unbenannt.kd5.recover" in
  // ProgramFolder for an unnamed one; a side file "<copy>.json" names the
  // project and the time of the copy.
  static QString RecoveryFileName(const QString& Project, const QString& ProgramFolder);
  // Writes the show to the recovery file of the current project through a
  // temporary file renamed into place, then the side file. The name and the
  // modified flag stay; the project file itself is never touched.
  bool WriteRecovery(const QString& ProgramFolder, QString& Error);
  // Removes the recovery file of Project and its side file.
  static void RemoveRecovery(const QString& Project, const QString& ProgramFolder);
  struct TRecovery {
    QString File;  // empty when there is none to offer
    QDateTime Time;
  };
  // The recovery file of Project when it is newer than the project (always
  // for an unnamed one).
  static TRecovery FindRecovery(const QString& Project, const QString& ProgramFolder);
  // Reads the recovery file as the project Project: the name stays Project
  // (empty for an unnamed one), so the next save writes the project, and the
  // show counts as modified.
  TLoadResult RestoreRecovery(const QString& RecoveryFile, const QString& Project);

 private:
  TShow& show_;
  // The waves the opened file names but that were not found (ReloadAudio).
  QByteArrayList missingWaves_;
  QString fileName_;
  QStringList pictureProblems_;
  int autosaveCount_ = 0;
};

}  // namespace kadrin
