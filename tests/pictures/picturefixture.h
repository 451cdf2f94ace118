#pragma once
// Small pictures and temporary picture folders for the picture tests.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "pictures/avpicture.h"
#include "show/dia.h"

namespace kadrin::testing {

// Every byte different from its neighbours, never 0, so a black or shifted
// picture shows.
inline TAVPicture Pattern(int Width, int Height, int Seed) {
  TAVPicture p(Width, Height);
  for (size_t i = 0; i < p.ByteCount(); ++i)
    p.Pixels()[i] = static_cast<uint8_t>(1 + (i * 7 + static_cast<size_t>(Seed) * 31) % 250);
  p.ComputeStatistics();
  return p;
}

// Bytes of the pixel at (x, y) counted from the top-left: blue, green, red.
inline const uint8_t* At(const TAVPicture& P, int x, int y) {
  return P.Pixels() + (static_cast<size_t>(P.Height() - 1 - y) * P.Width() + x) * 3;
}

inline bool AllBlack(const TAVPicture& P) {
  for (size_t i = 0; i < P.ByteCount(); ++i)
    if (P.Pixels()[i] != 0) return false;
  return true;
}

inline bool WriteBytes(const QString& Name, const QByteArray& Data) {
  QFile f(Name);
  return f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size();
}

inline QByteArray ReadBytes(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two picture folders that the slides use while a test runs.
class PictureDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pics.isValid() && alt.isValid() && src.isValid());
    TDia::SetPictureDir(pics.path());
    TDia::SetAltPictureDir(alt.path());
  }
  void TearDown() override {
    TDia::SetPictureDir({});
    TDia::SetAltPictureDir({});
    TDia::SetPictureConverter({});
  }
  // Saves a pattern picture as the slide picture file of ID.
  TAVPicture Store(uint32_t ID, int Seed) {
    TAVPicture p = Pattern(kPictureWidth, kPictureHeight, Seed);
    EXPECT_TRUE(p.SaveToPictureFile(TDia(ID).NewPictureFileName()))
        << p.ErrorString().toStdString();
    return p;
  }

  QTemporaryDir pics, alt, src;
};

}  // namespace kadrin::testing
