#pragma once
// Copying a project's files into a folder (slide pictures, wave files, or
// everything with the project and its layout file) and deleting its slide
// pictures. Each copy goes through a side file in the target folder, so a
// failure never leaves half a file under the real name; a failure is told
// with the file and the reason, and the export goes on with the next file.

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
  bool Ok() const { return Failed.empty(); }
};

class TProjectExport {
 public:
  explicit TProjectExport(const TShow& Show) : show_(Show) {}

  // The project file, for TExportKind::All; its layout file is the same name
  // with ".cfg".
  QString ProjectFile;
  // Before each file: its number from 0, the count, its name.
  std::function<void(int, int, const QString&)> OnFile;

  TExportResult Export(TExportKind Kind, const QString& Folder);
  // Deletes every slide picture file there is; the caller empties the
  // picture cache afterwards.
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
