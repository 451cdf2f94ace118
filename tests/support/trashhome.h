#pragma once
// A desktop trash of the test's own: while the object lives, HOME and
// XDG_DATA_HOME point into a temporary folder on the drive of the test's
// files, so the trash used is that folder's "Trash" and never the real
// user's. What landed there is read from the ".trashinfo" files and can be
// put back the way a file manager does it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

namespace kadrin::test {

class TTrashHome {
 public:
  TTrashHome() : home_(Save("HOME")), data_(Save("XDG_DATA_HOME")) {
    QDir(dir_.path()).mkpath("home");
    QDir(dir_.path()).mkpath("data");
    qputenv("HOME", dir_.filePath("home").toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toLocal8Bit());
  }
  ~TTrashHome() {
    Restore("HOME", home_);
    Restore("XDG_DATA_HOME", data_);
  }
  TTrashHome(const TTrashHome&) = delete;
  TTrashHome& operator=(const TTrashHome&) = delete;

  // The folders HOME and XDG_DATA_HOME name, for programs the test starts.
  QString Home() const { return dir_.filePath("home"); }
  QString DataHome() const { return dir_.filePath("data"); }
  QString Trash() const { return dir_.filePath("data/Trash"); }

  // The original full names of everything in the trash, sorted; only those
  // whose file is really in "files" beside their ".trashinfo".
  QStringList Originals() const {
    QStringList names;
    for (const auto& [original, trashed] : Entries())
      if (QFile::exists(trashed)) names << original;
    names.sort();
    return names;
  }

  // Moves the trashed file back to its original name; false when it is not
  // in the trash or the name is taken.
  bool PutBack(const QString& Original) const {
    for (const auto& [original, trashed] : Entries()) {
      if (original != Original || !QFile::rename(trashed, original)) continue;
      QFile::remove(QDir(Trash()).filePath("info/" + QFileInfo(trashed).fileName() + ".trashinfo"));
      return true;
    }
    return false;
  }

 private:
  static std::optional<QByteArray> Save(const char* Name) {
    if (!qEnvironmentVariableIsSet(Name)) return std::nullopt;
    return qgetenv(Name);
  }
  static void Restore(const char* Name, const std::optional<QByteArray>& Value) {
    if (Value)
      qputenv(Name, *Value);
    else
      qunsetenv(Name);
  }

  // (original name, name in the trash) of every ".trashinfo".
  std::vector<std::pair<QString, QString>> Entries() const {
    std::vector<std::pair<QString, QString>> entries;
    const QDir info(QDir(Trash()).filePath("info"));
    for (const QString& name : info.entryList({"*.trashinfo"}, QDir::Files)) {
      QFile f(info.filePath(name));
      if (!f.open(QIODevice::ReadOnly)) continue;
      QString path;
      for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Path=")) path = QUrl::fromPercentEncoding(line.mid(5));
      entries.emplace_back(path, QDir(Trash()).filePath("files/" + name.chopped(10)));
    }
    return entries;
  }

  QTemporaryDir dir_;
  std::optional<QByteArray> home_, data_;
};

}  // namespace kadrin::test
