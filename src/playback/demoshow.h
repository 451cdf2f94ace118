#pragma once
// The demo show a new user starts with: slide pictures painted here, a sound
// track synthesized here, slide events on projectors A, B and C that follow
// the music, a few aux events and markers. Everything is computed, so two runs
// give the same show.

#include <QString>
#include <cstdint>

namespace kadrin {

class TShow;

// Length of the show and of its sound track in ms.
constexpr int32_t kDemoLength = 85000;
// Slides in the trays, each with its own picture.
constexpr int kDemoSlides = 16;

struct TDemoFiles {
  QString Wave;        // the sound track, beside the project
  QString PictureDir;  // the slides' picture files and their source bitmaps
};

// The files of a demo show in Dir.
TDemoFiles DemoFiles(const QString& Dir);

// Fills the emptied Show with the demo and writes the pictures and the wave
// file into the existing folder Dir (existing files of the same names are
// replaced). The picture folders of the slides are set to the demo's. False
// with a German message when a file cannot be written; the caller saves the
// project.
bool BuildDemoShow(TShow& Show, const QString& Dir, QString& Error);

}  // namespace kadrin
