#pragma once
// kadrin-cli demo: writes the demo show, its pictures and its music into a
// folder, for a first look at the program.

#include <QStringList>

#include "app/cli_pictures.h"

namespace kadrin {

// The project file the demo is saved as, inside its folder.
inline constexpr char kDemoProjectName[] = "demo.kd5";

int DemoCommand(const QStringList& Args, TShowWriter Write);

}  // namespace kadrin
