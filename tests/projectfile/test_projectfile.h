#pragma once
// Shared helpers of the project file tests: shows from JSON, wave files,
// deciphering written files and writing files by hand.

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include "platform/test_wavesignal.h"
#include "projectfile/linecipher.h"
#include "projectfile/projectfile.h"
#include "projectfile/showjson.h"
#include "show/show.h"

namespace kadrin::projecttest {

inline bool MakeWave(const QString& Name, int Rate = 44100, int Channels = 2,
                     int64_t Frames = 88200) {
  wavetest::TSignalFile s;
  s.Rate = Rate;
  s.Channels = Channels;
  s.Frames = Frames;
  s.Signal = [](int64_t f, int c) { return wavetest::Noise(f, c) * 0.5; };
  return wavetest::WriteSignal(Name, s);
}

// The lines of a written file: line 1 as it stands, the others deciphered.
inline QList<QByteArray> DecipherFile(const QString& Name,
                                      const TCipherKeys& Keys = TCipherKeys::Defaults()) {
  QFile file(Name);
  QList<QByteArray> lines;
  if (!file.open(QIODevice::ReadOnly)) return lines;
  TDES des;
  des.DeriveFileKey(Keys);
  QByteArray line;
  if (!ReadTextLine(file, line)) return lines;
  des.StartChainFromLine(line);
  lines.append(line);
  while (des.ReadCipherLine(file, line)) lines.append(line);
  return lines;
}

// Header lines 2..19 of a file written by hand.
inline QList<QByteArray> HeaderLines() {
  QList<QByteArray> lines{"KADRIN Data-File",
                          "VersionID=51000",
                          "AUDIOEVENTS=0",
                          "SLIDEEVENTS=0",
                          "MEDIAEVENTS=0",
                          "AUXLINES=12",
                          QByteArray("MIMA=").append(20, '\0')};
  for (int i = 0; i < 11; ++i) lines.append("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  return lines;
}

// The three section ends that close every file.
inline QList<QByteArray> EndLines() {
  return {"EAUX", "EDIA", "EAUD"};
}

// Writes Lines (from line 2 on) enciphered behind a chain start.
inline bool WriteCipherFile(const QString& Name, const QList<QByteArray>& Lines) {
  QFile file(Name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  TDES des;
  des.DeriveFileKey(TCipherKeys::Defaults());
  bool ok = des.WriteChainStart(file, 0x0123456789ABCDEFull);
  for (const QByteArray& line : Lines) ok = ok && des.WriteCipherLine(file, line);
  return ok;
}

// Every kind of record: slides in trays and the pool (slot 3999 included)
// with titles and source paths, slide events with every flag, track
// settings, samples with cuts and envelopes on two wave files, aux events,
// curves and markers, with text outside ASCII.
inline constexpr char kRichShow[] = R"({
  "slides": [
    {"tray": 0, "position": 0, "id": 4097, "title": "Sonnenaufgang über Berge",
     "fixed": true, "selected": true, "sourcePath": "C:\\Bilder\\Berg.bmp"},
    {"tray": 0, "position": 1, "id": 4098, "title": "Café 5 €"},
    {"tray": 15, "position": 250, "id": 4099, "title": "Letzter", "sourcePath": "/bilder/ä.bmp"},
    {"tray": -1, "position": 0, "id": 8192, "screen": 3, "title": "Lose"},
    {"tray": -1, "position": 300, "id": 8193, "screen": 1, "fixed": true},
    {"tray": -1, "position": 3999, "id": 4294967295, "screen": 7, "title": "Ende",
     "selected": true}
  ],
  "tracks": [
    {"title": "Überblendung", "events": [
      {"tray": 0, "position": 0, "start": 20000, "fadeInEnd": 20000, "fadeOutStart": 25000,
       "fadeOutEnd": 27000, "snapIn": true, "curveOut": 2, "level": 900, "group": 4},
      {"tray": 0, "position": 1, "start": 25000, "fadeInEnd": 27000, "fadeOutStart": 32000,
       "fadeOutEnd": 34000, "connect": true, "curveIn": 2, "curveOut": 15, "waitIn": true,
       "pulse": true, "pulseOn": 3, "pulseOff": 9},
      {"tray": 15, "position": 250, "start": 40000, "fadeInEnd": 41000, "fadeOutStart": 45000,
       "fadeOutEnd": 45000, "snapOut": true, "waitOut": true, "startLevel": 100,
       "endLevel": 200, "freezed": true}]},
    {"title": "Pool", "inActive": true, "events": [
      {"tray": -1, "position": 300, "start": 1000, "fadeInEnd": 1500, "fadeOutStart": 3000,
       "fadeOutEnd": 3500, "active": false, "group": 65535},
      {"tray": -1, "position": 3999, "start": 5000, "fadeInEnd": 5000, "fadeOutStart": 6000,
       "fadeOutEnd": 7000}]},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {"events": [{"tray": 0, "position": 0, "start": 0, "fadeInEnd": 0, "fadeOutStart": 100,
                 "fadeOutEnd": 200, "level": 0}]}
  ],
  "audioTracks": [
    {"title": "Musik", "volume": 20000, "panning": -8000, "samples": [
      {"file": "a.wav", "title": "Einführung", "start": 1000, "fadeInEnd": 1500,
       "fadeOutStart": 2200, "inFrame": 4410, "outFrame": 70560, "cuts": [[22050, 4410]],
       "envelope": [[0, 16384], [44100, 8000], [88200, 16384]], "group": 3, "frozen": true,
       "showWaveform": true},
      {"file": "b.wav", "title": "", "start": 5000, "muted": true, "reserved": false}]},
    {}, {},
    {"title": "Sprache", "muted": true, "volume": 32768, "panning": 32768, "samples": [
      {"file": "a.wav", "start": 10000, "fadeInEnd": 10000, "fadeOutStart": 11000,
       "envelope": [[0, 0], [22050, 32768], [88200, 16384]]}]}
  ],
  "auxTracks": [
    {"events": [
      {"time": 500, "title": "Licht an", "relays": "ABC", "dimmers": "AP", "level": 750,
       "rate": 5, "group": 2},
      {"time": 4000, "on": false, "relays": "O", "freezed": true, "active": false}]},
    {}, {},
    {"events": [{"time": 100000, "title": "Ende ÄÖÜ", "dimmers": "ACEGIKMO", "level": 1000,
                 "rate": 60}]}
  ],
  "curves": [
    {},
    {"name": "Weich", "values": [0, 5, 20, 45, 80, 125, 170, 205, 230, 245, 249, 250],
     "flags": [true, false, true, false, true, true, false, false, true, false, true, true]},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {"name": "S-Kurve ü", "values": [0, 1, 2, 3, 4, 5, 245, 246, 247, 248, 249, 250]}
  ],
  "markers": [
    {"id": 11, "time": 1000, "name": "Anfang – Ü", "comment": "Kommentar mit € und ß",
     "frozen": true, "color": 255, "cdControl": 16908291, "flags": 17},
    {"id": 12, "time": 60000, "comment": "nur Kommentar"},
    {"id": 13, "time": 60000, "name": "gleiche Zeit", "color": 4294967295}
  ]
})";

// A temporary folder with two wave files: a.wav (44.1 kHz stereo, 2 s) and
// b.wav (22.05 kHz mono, 1 s).
class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(MakeWave(Path("a.wav")));
    ASSERT_TRUE(MakeWave(Path("b.wav"), 22050, 1, 22050));
  }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  // Fills an empty show from JSON; wave files are looked for in the folder.
  void FromJson(TShow& Show, const char* Json) {
    QString error;
    ASSERT_TRUE(ShowFromJson(QByteArray(Json), Show, error, dir_.path())) << error.toStdString();
  }
  void Save(TShow& Show, const QString& Name, bool IsProject = true) {
    QString error;
    ASSERT_TRUE(SaveShow(Show, Path(Name), IsProject, options_, error)) << error.toStdString();
  }
  QTemporaryDir dir_;
  TProjectFileOptions options_;
};

}  // namespace kadrin::projecttest
