/*
 * Holds the file-level state around the one show: its absolute file name, the wave names that
 * could not be loaded, the picture problems from the last save or discard, and an autosave
 * counter. Open probes a file before clearing the show. Save and the autosave both restore the
 * show's modified flag where the project itself is not what was saved.
 */
#include "playback/projectdocument.h"

#include <QDir>
#include <QFileInfo>

#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {

TProjectDocument::TProjectDocument(TShow& Show) : show_(Show) {}

bool TProjectDocument::Modified() const {
  return show_.Modified();
}

void TProjectDocument::New() {
  show_.Clear();
  fileName_.clear();
  missingWaves_.clear();
  autosaveCount_ = 0;
  // The cleared show gets its cue lists and aux list rebuilt before it is marked unmodified, so
  // New does not count as a change.
  show_.BuildAllCueLists();
  show_.BuildAuxList();
  show_.SetModified(false);
}

TLoadResult TProjectDocument::Open(const QString& FileName) {
  // Only a file that would load replaces the show: a damaged or foreign one
  // must not leave the user with an empty show.
  TLoadResult result = ProbeShow(FileName, Options);
  if (!result.Ok) return result;
  show_.Clear();
  result = LoadShow(show_, FileName, true, 0, Options);
  missingWaves_ = result.MissingWaveNames;
  // If the load fails after a good probe, the show stays cleared and has no file name.
  fileName_ = result.Ok ? QFileInfo(FileName).absoluteFilePath() : QString();
  autosaveCount_ = 0;
  return result;
}

bool TProjectDocument::Save(const QString& FileName, QString& Error, QStringList* Unwritable) {
  const QString target = FileName.isEmpty() ? fileName_ : FileName;
  if (target.isEmpty()) {
    Error = QStringLiteral("Das Projekt hat noch keinen Namen");
    return false;
  }
  const bool wasModified = show_.Modified();
  pictureProblems_.clear();
  if (!SaveShow(show_, target, true, Options, Error, Unwritable)) {
    // A failed save must not clear the modified flag that SaveShow may have touched.
    show_.SetModified(wasModified);
    return false;
  }
  // The file holds only what is on the tracks now.
  missingWaves_.clear();
  fileName_ = QFileInfo(target).absoluteFilePath();
  // The name is normalised to the .kd5 extension: "a/show.txt" → "a/show.kd5", and "a/show.v2.bak"
  // → "a/show.v2.kd5".
  if (!fileName_.endsWith(QLatin1String(".kd5"), Qt::CaseInsensitive))
    fileName_ = QFileInfo(fileName_).path() + QLatin1Char('/') +
                QFileInfo(fileName_).completeBaseName() + QStringLiteral(".kd5");
  pictureProblems_ = show_.Dias().PicturesSaved();
  return true;
}

// Returns the number of samples the reload added. It returns 0 when the project has no name, when
// nothing is missing, or when the reload fails, and in that last case missingWaves_ is left as it
// was. All audio tracks go into the edit, and the edit is committed only when samples were added.
int TProjectDocument::ReloadMissingWaves() {
  if (fileName_.isEmpty() || missingWaves_.isEmpty()) return 0;
  TProjectFileOptions options = Options;
  options.ReloadWaves = missingWaves_;
  int before = 0;
  for (int t = 0; t < kAudioTracks; ++t) before += show_.AudioTrack(t).GetCount();
  TShowEdit edit(show_, QStringLiteral("Fehlende Wave-Dateien eingelesen"));
  for (int t = 0; t < kAudioTracks; ++t) edit.Track(kFirstAudioTrackIndex + t);
  const TLoadResult result = ReloadAudio(show_, fileName_, options);
  if (!result.Ok) return 0;
  missingWaves_ = result.MissingWaveNames;
  int after = 0;
  for (int t = 0; t < kAudioTracks; ++t) after += show_.AudioTrack(t).GetCount();
  if (after > before) edit.Commit();
  return after - before;
}

void TProjectDocument::Discard() {
  pictureProblems_ = show_.Dias().PicturesDiscarded();
}

QString TProjectDocument::AutosaveFileName(const QString& ProgramFolder) const {
  // An unnamed project autosaves into ProgramFolder; a named one autosaves next to its file.
  const QString dir = fileName_.isEmpty() ? ProgramFolder : QFileInfo(fileName_).path();
  return QDir(dir).filePath(QLatin1String(kAutosaveName));
}

TProjectDocument::TAutosave TProjectDocument::AutosaveTick(bool Enabled, int IntervalS,
                                                           const QString& ProgramFolder,
                                                           QString& Error) {
  if (!Enabled) return TAutosave::Nothing;
  // Each call adds kAutosaveStepS, so the caller is expected to call once per that many seconds.
  // The counter restarts at every save attempt, including one skipped because the project is the
  // autosave file.
  autosaveCount_ += kAutosaveStepS;
  if (autosaveCount_ < IntervalS) return TAutosave::Nothing;
  autosaveCount_ = 0;
  // A project opened from the autosave file is not autosaved over itself.
  if (QFileInfo(fileName_).fileName().toLower() == QLatin1String(kAutosaveName))
    return TAutosave::Nothing;
  // A copy for safety, not a save of the project: name and flag stay.
  const bool wasModified = show_.Modified();
  const bool ok = SaveShow(show_, AutosaveFileName(ProgramFolder), true, Options, Error);
  show_.SetModified(wasModified);
  return ok ? TAutosave::Saved : TAutosave::Failed;
}

}  // namespace kadrin
