#pragma once
// A file path shortened to fit a cell: directories give way to "..." from
// the front, then the drive goes, then the whole directory part, so that the
// file name stays readable. Stored paths may use '\' or '/'.

#include <QString>
#include <functional>

namespace kadrin {

// Path as it fits into Room, measured by Width. When even the file name alone
// is wider, the file name is returned.
QString ShortenPath(const QString& Path, int Room, const std::function<int(const QString&)>& Width);

}  // namespace kadrin
