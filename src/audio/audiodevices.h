#pragma once
// The sound cards as the settings name them: by a number in the lists the
// settings dialog shows. 0 is the system's default device (which follows the
// desktop's choice), 1.. the devices in the order the system lists them.

#include <QByteArray>
#include <QStringList>

namespace kadrin {

// The device id for a setting; empty (the default device) for 0 and for a
// number the system does not list (any more).
QByteArray OutputDeviceId(int Index);
QByteArray InputDeviceId(int Index);

// The entries of the lists, "Standardgerät" first.
QStringList OutputDeviceNames();
QStringList InputDeviceNames();

}  // namespace kadrin
