#pragma once
// The audio and aux tracks in our JSON show format.

#include <QJsonArray>
#include <QString>

namespace kadrin {
class TShow;
}

namespace kadrin::json {

QJsonArray AudioTracksToJson(const TShow& Show);
QJsonArray AuxTracksToJson(const TShow& Show);

// Wave files named by a relative path are looked for below BaseDir.
bool ReadAudioTracks(const QJsonArray& List, TShow& Show, const QString& BaseDir, QString& Error);
bool ReadAuxTracks(const QJsonArray& List, TShow& Show, QString& Error);

// Masks from relay or dimmer letters ("ACE"); false on a letter that names none.
bool RelayMaskFromLetters(const QString& Letters, int32_t& Mask);
bool DimmerMaskFromLetters(const QString& Letters, int32_t& Mask);

}  // namespace kadrin::json
