#pragma once
// Copying a project's files into a folder (slide pictures, wave files, or
// everything with the project and its layout file) and deleting its slide
// pictures. Each copy goes through a side file in the target folder, so a
// failure never leaves half a file under the real name; a failure is told
// with the file and the reason, and the export goes on with the next file.
// Deleted pictures go to the desktop's trash, never for good.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kadrin {

class TShow;

enum class TExportKind { Pictures, Waves, All };

struct TExportFailure {
  QString File;
  QString Error;  // German, names the file and the reason
};

struct TExportResult {
  QStringList Done;     // copied (or deleted) files, by their source name
  QStringList Skipped;  // named but not there
  std::vector<TExportFailure> Failed;
  // DeletePictures: why it deleted nothing (more), in German; empty otherwise.
  QString Refusal;
  bool Ok() const { return Failed.empty() && Refusal.isEmpty(); }
};

// What deleting a project's pictures may take. Picture folders can be shared
// by several projects (the standard picture folder; a copy saved with
// "Speichern unter" keeps the original's), and nothing records which project
// still needs a file. So only pictures inside the project's own folder go,
// and only while no other project or block lies in that folder.
struct TPictureDeletion {
  QStringList Files;    // may go to the trash
  QStringList Folders;  // where they lie
  QStringList Kept;     // pictures of the project outside its folder: they stay
  QString Refusal;      // German: why nothing may go; empty when Files may
};

class TProjectExport {
 public:
  explicit TProjectExport(const TShow& Show) : show_(Show) {}

  // The project file, for TExportKind::All (its layout file is the same name
  // with ".cfg") and for deleting pictures (its folder).
  QString ProjectFile;
  // Before each file: its number from 0, the count, its name.
  std::function<void(int, int, const QString&)> OnFile;

  TExportResult Export(TExportKind Kind, const QString& Folder);
  // What DeletePictures would take (ProjectFile names the project).
  TPictureDeletion PlanPictureDeletion() const;
  // Moves the pictures the plan allows to the trash; a refused plan deletes
  // nothing. When the trash does not take a file, that file and all after it
  // stay (Refusal says so). The caller empties the picture cache afterwards.
  TExportResult DeletePictures();

  // The picture files of the slides in the trays and the pool, once each.
  static QStringList PictureFiles(const TShow& Show);
  // The file of every sample, once each, compared without case.
  static QStringList WaveFiles(const TShow& Show);
  // "name.kd5" → "name.cfg".
  static QString LayoutFile(const QString& ProjectFile);
  // Copies Source into Folder under its own name, replacing a file there.
  static bool CopyInto(const QString& Source, const QString& Folder, QString& Error);

 private:
  const TShow& show_;
};

}  // namespace kadrin
