#pragma once
// kadrin-cli's picture commands: the virtual screen's image at a show time,
// the show rendered into a video file, importing a picture into a slide and
// converting a project's old pictures.

#include <QString>
#include <QStringList>

#include "app/cli_mixdown.h"

namespace kadrin {

class TShow;

// Writes a show by its file's extension; false with a one-line message.
using TShowWriter = bool (*)(TShow& Show, const QString& File, QString& Error);

// Each takes its values (picture folders, virtual screen, screen areas,
// video rate) from the settings of the project it is given (ProjectSettings);
// --picture-dir replaces both picture folders.
int FrameCommand(const QStringList& Args, TShowReader Read);
int RenderCommand(const QStringList& Args, TShowReader Read);
int ImportPictureCommand(const QStringList& Args, TShowReader Read, TShowWriter Write);
int ConvertKdbCommand(const QStringList& Args, TShowReader Read);

}  // namespace kadrin
