/*
 * Maps the settings' device numbers onto the lists Qt reports. Number 0, and any number the
 * current list no longer has, give an empty id, which means the default device. The name lists put
 * the default entry at position 0, so list positions and setting numbers line up.
 */
#include "audio/audiodevices.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace kadrin {

namespace {

// Setting numbers start at 1 for the first listed device. With three devices, 1 gives Devices[0],
// while 0 and 4 both give an empty id.
QByteArray IdOf(const QList<QAudioDevice>& Devices, int Index) {
  if (Index < 1 || Index > Devices.size()) return {};
  return Devices[Index - 1].id();
}

// A device without a description shows its id, so no entry in the list is blank.
QStringList NamesOf(const QList<QAudioDevice>& Devices) {
  QStringList names{QStringLiteral("Standardgerät")};
  for (const QAudioDevice& d : Devices)
    names << (d.description().isEmpty() ? QString::fromUtf8(d.id()) : d.description());
  return names;
}

}  // namespace

QByteArray OutputDeviceId(int Index) {
  return IdOf(QMediaDevices::audioOutputs(), Index);
}

QByteArray InputDeviceId(int Index) {
  return IdOf(QMediaDevices::audioInputs(), Index);
}

QStringList OutputDeviceNames() {
  return NamesOf(QMediaDevices::audioOutputs());
}

QStringList InputDeviceNames() {
  return NamesOf(QMediaDevices::audioInputs());
}

}  // namespace kadrin
