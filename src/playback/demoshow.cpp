#include "playback/demoshow.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/audiosink.h"
#include "audio/wavewriter.h"
#include "pictures/picturefiles.h"
#include "platform/safefile.h"
#include "show/show.h"

namespace kadrin {

namespace {

// --- Timing ----------------------------------------------------------------------

// Slide k starts to dissolve in at kFirst + k * kStep, where the music changes
// its chord; the last one fades out into the end.
constexpr int32_t kFirst = 1000;
constexpr int32_t kStep = 5000;
constexpr int32_t kLastFadeOut = kFirst + kDemoSlides * kStep;  // 81000

constexpr int32_t SlideStart(int k) {
  return kFirst + k * kStep;
}

// How long the dissolve into slide k lasts: slow at the opening and the end,
// brisker while the three projectors take turns.
constexpr int32_t DissolveInto(int k) {
  if (k == 0) return 2500;
  if (k >= 4 && k < 12) return 1200;
  return 2000;
}

struct TPlan {
  int Tray;      // projector A, B or C
  int Track;     // slide track 0..2
  bool Coupled;  // a coupled dissolve with the previous event of its track
};

// Opening: A and B dissolve into each other on one track. Middle: the three
// projectors take turns, each on its own track. End: B and C coupled again.
constexpr std::array<TPlan, kDemoSlides> kPlan{{{0, 0, false},
                                                {1, 0, true},
                                                {0, 0, true},
                                                {1, 0, true},
                                                {2, 2, false},
                                                {0, 0, false},
                                                {1, 1, false},
                                                {2, 2, false},
                                                {0, 0, false},
                                                {1, 1, false},
                                                {2, 2, false},
                                                {0, 0, false},
                                                {1, 1, false},
                                                {2, 1, true},
                                                {1, 1, true},
                                                {2, 1, true}}};

constexpr uint32_t kFirstID = 0x4B440001;

// --- Pictures --------------------------------------------------------------------

constexpr int kPictureW = 768;
constexpr int kPictureH = 512;

// A small deterministic generator for the shapes' places.
struct TRandom {
  uint32_t State;
  double Next() {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) / double(1u << 24);
  }
};

// Seven-segment digits drawn as polygons: no font needed, so the pictures
// look the same on every machine and without a display.
void DrawDigit(QPainter& P, int Digit, QRectF Cell, double Thick) {
  static constexpr std::array<uint8_t, 10> kSegments{0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                     0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const double l = Cell.left(), r = Cell.right(), t = Cell.top(), b = Cell.bottom();
  const double m = (t + b) / 2, h = Thick / 2, gap = Thick * 0.15;
  // A segment from one end point to the other, with pointed ends.
  auto segment = [&](QPointF a, QPointF z) {
    const bool flat = a.y() == z.y();
    const QPointF along = flat ? QPointF(h + gap, 0) : QPointF(0, h + gap);
    const QPointF across = flat ? QPointF(0, h) : QPointF(h, 0);
    const QPointF s = a + along, e = z - along;
    const QPointF tip(flat ? h : 0, flat ? 0 : h);
    QPolygonF poly{s - tip, s + across, e + across, e + tip, e - across, s - across};
    P.drawPolygon(poly);
  };
  const QPointF tl(l + h, t + h), tr(r - h, t + h), ml(l + h, m), mr(r - h, m), bl(l + h, b - h),
      br(r - h, b - h);
  const uint8_t bits = kSegments[static_cast<size_t>(Digit % 10)];
  if (bits & 0x01) segment(tl, tr);
  if (bits & 0x02) segment(tr, mr);
  if (bits & 0x04) segment(mr, br);
  if (bits & 0x08) segment(bl, br);
  if (bits & 0x10) segment(ml, bl);
  if (bits & 0x20) segment(tl, ml);
  if (bits & 0x40) segment(ml, mr);
}

void DrawNumber(QPainter& P, int Number, QPointF Center, double Height) {
  const QString digits = QString::number(Number);
  const double w = Height * 0.55, space = Height * 0.15, thick = Height * 0.14;
  const double total = digits.size() * w + (digits.size() - 1) * space;
  double x = Center.x() - total / 2;
  for (const QChar c : digits) {
    DrawDigit(P, c.digitValue(), QRectF(x, Center.y() - Height / 2, w, Height), thick);
    x += w + space;
  }
}

void Background(QPainter& P, const QColor& From, const QColor& To) {
  QLinearGradient g(0, 0, kPictureW, kPictureH);
  g.setColorAt(0, From);
  g.setColorAt(1, To);
  P.fillRect(0, 0, kPictureW, kPictureH, g);
}

// Soft light circles and a wave band, placed by the slide's own seed.
void Decoration(QPainter& P, int K, const QColor& Light) {
  TRandom random{static_cast<uint32_t>(K * 7919 + 17)};
  P.setPen(Qt::NoPen);
  for (int i = 0; i < 7; ++i) {
    const QPointF c(random.Next() * kPictureW, random.Next() * kPictureH);
    const double radius = 30 + random.Next() * 140;
    QRadialGradient g(c, radius);
    QColor inner = Light;
    inner.setAlpha(90);
    QColor outer = Light;
    outer.setAlpha(0);
    g.setColorAt(0, inner);
    g.setColorAt(1, outer);
    P.setBrush(g);
    P.drawEllipse(c, radius, radius);
  }
  QPainterPath wave;
  const double phase = K * 0.9, base = kPictureH * (0.7 + 0.1 * std::sin(K));
  wave.moveTo(0, kPictureH);
  for (int x = 0; x <= kPictureW; x += 8)
    wave.lineTo(x, base + 28 * std::sin(phase + x / 90.0) + 12 * std::sin(x / 37.0 - phase));
  wave.lineTo(kPictureW, kPictureH);
  wave.closeSubpath();
  QColor band = Light;
  band.setAlpha(55);
  P.setBrush(band);
  P.drawPath(wave);
  P.setBrush(Qt::NoBrush);
  QColor ring = Light;
  ring.setAlpha(120);
  P.setPen(QPen(ring, 3));
  for (int i = 0; i < 3; ++i) {
    const QPointF c(random.Next() * kPictureW, random.Next() * kPictureH * 0.6);
    const double radius = 20 + random.Next() * 50;
    P.drawEllipse(c, radius, radius);
  }
}

// Where in the show the slide is: one dot per numbered slide, the current one full.
void ProgressDots(QPainter& P, int K) {
  constexpr int kCount = kDemoSlides - 2;
  P.setPen(Qt::NoPen);
  for (int i = 0; i < kCount; ++i) {
    P.setBrush(i + 1 == K ? QColor(255, 255, 255, 230) : QColor(255, 255, 255, 70));
    P.drawEllipse(QPointF(kPictureW / 2.0 + (i - (kCount - 1) / 2.0) * 22, kPictureH - 34), 6, 6);
  }
}

// The opening: three overlapping lights, one per projector.
void TitlePicture(QPainter& P) {
  Background(P, QColor(10, 16, 48), QColor(40, 10, 60));
  Decoration(P, 0, QColor(120, 140, 255));
  P.setPen(Qt::NoPen);
  P.setCompositionMode(QPainter::CompositionMode_Plus);
  const QPointF center(kPictureW / 2.0, kPictureH / 2.0);
  const std::array<QColor, 3> colours{QColor(200, 40, 40), QColor(40, 180, 60),
                                      QColor(40, 70, 220)};
  for (int i = 0; i < 3; ++i) {
    const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 3;
    const QPointF c = center + QPointF(std::cos(angle), std::sin(angle)) * 70;
    QRadialGradient g(c, 150);
    g.setColorAt(0, colours[static_cast<size_t>(i)]);
    g.setColorAt(0.8, colours[static_cast<size_t>(i)].darker(200));
    g.setColorAt(1, Qt::transparent);
    P.setBrush(g);
    P.drawEllipse(c, 150, 150);
  }
}

// The end: a low sun over calm stripes.
void EndPicture(QPainter& P) {
  Background(P, QColor(250, 170, 90), QColor(120, 30, 80));
  P.setPen(Qt::NoPen);
  QRadialGradient sun(QPointF(kPictureW / 2.0, kPictureH * 0.62), 170);
  sun.setColorAt(0, QColor(255, 250, 210));
  sun.setColorAt(0.6, QColor(255, 200, 120, 200));
  sun.setColorAt(1, QColor(255, 160, 100, 0));
  P.setBrush(sun);
  P.drawEllipse(QPointF(kPictureW / 2.0, kPictureH * 0.62), 170, 170);
  for (int i = 0; i < 9; ++i) {
    const double y = kPictureH * 0.64 + i * i * 2.6;
    P.setBrush(QColor(90, 20, 70, 80 + i * 15));
    P.drawRect(QRectF(0, y, kPictureW, 3 + i * 1.2));
  }
}

QImage SlidePicture(int K) {
  QImage image(kPictureW, kPictureH, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (K == 0) {
    TitlePicture(p);
  } else if (K == kDemoSlides - 1) {
    EndPicture(p);
  } else {
    const int hue = (200 + K * 25) % 360;
    const QColor from = QColor::fromHsv(hue, 150, 235);
    const QColor to = QColor::fromHsv((hue + 50) % 360, 210, 80);
    Background(p, from, to);
    Decoration(p, K, QColor::fromHsv((hue + 180) % 360, 60, 255));
    const QPointF center(kPictureW / 2.0, kPictureH * 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    DrawNumber(p, K, center + QPointF(8, 8), 250);
    p.setBrush(QColor(255, 255, 255, 240));
    DrawNumber(p, K, center, 250);
    ProgressDots(p, K);
  }
  return image;
}

// --- Sound -----------------------------------------------------------------------

constexpr int kRate = 44100;

// One sine period, read with linear interpolation.
class TSineTable {
 public:
  TSineTable() {
    for (size_t i = 0; i <= kSize; ++i)
      table_[i] = std::sin(2 * std::numbers::pi * static_cast<double>(i) / kSize);
  }
  // The sine at Frequency after Frame frames.
  double At(double Frequency, int64_t Frame) const {
    const double cycles = Frequency * static_cast<double>(Frame) / kRate;
    const double x = (cycles - std::floor(cycles)) * kSize;
    const auto i = static_cast<size_t>(x);
    return table_[i] + (table_[i + 1] - table_[i]) * (x - static_cast<double>(i));
  }

 private:
  static constexpr size_t kSize = 4096;
  std::array<double, kSize + 1> table_{};
};

double Hz(int Note) {
  return 440.0 * std::pow(2.0, (Note - 69) / 12.0);
}

// Chord per slide: I V vi IV | I IV V I | vi IV I V | IV V I I in C major,
// as three voices around middle C and a bass note.
struct TChord {
  std::array<int, 3> Voices;
  int Bass;
};
constexpr TChord kC{{60, 64, 67}, 36}, kG{{59, 62, 67}, 43}, kAm{{57, 60, 64}, 45},
    kF{{57, 60, 65}, 41};
constexpr std::array<TChord, kDemoSlides> kChords{kC,  kG, kAm, kF, kC, kF, kG, kC,
                                                  kAm, kF, kC,  kG, kF, kG, kC, kC};

double Smooth(double X) {
  X = std::clamp(X, 0.0, 1.0);
  return X * X * (3 - 2 * X);
}

// The chord playing at Ms: the one of the slide whose dissolve began last.
int ChordAt(int64_t Ms) {
  return static_cast<int>(std::clamp<int64_t>((Ms - kFirst) / kStep, 0, kDemoSlides - 1));
}

// A soft pad: each voice two slightly detuned sines with a quiet octave,
// spread over both channels.
void Pad(const TSineTable& Sine, const TChord& Chord, int64_t Frame, double Gain, double& L,
         double& R) {
  for (size_t v = 0; v < Chord.Voices.size(); ++v) {
    const double f = Hz(Chord.Voices[v]);
    const double a = Sine.At(f * 0.9985, Frame) + 0.25 * Sine.At(2 * f, Frame);
    const double b = Sine.At(f * 1.0015, Frame) + 0.25 * Sine.At(2 * f * 1.001, Frame);
    const double pan = 0.3 + 0.2 * static_cast<double>(v);
    L += Gain * (a * (1 - pan) + b * pan);
    R += Gain * (a * pan + b * (1 - pan));
  }
}

// Eight plucked notes per chord, up and down its voices and their octave.
void Arpeggio(const TSineTable& Sine, int64_t Frame, int64_t Ms, double& L, double& R) {
  if (Ms < kFirst || Ms >= kLastFadeOut - kStep) return;
  constexpr int64_t kNote = kStep / 8;
  static constexpr std::array<int, 8> kPattern{0, 1, 2, 3, 2, 1, 2, 3};
  const int64_t index = (Ms - kFirst) / kNote;
  const TChord& chord = kChords[static_cast<size_t>(ChordAt(Ms))];
  const int step = kPattern[static_cast<size_t>(index % 8)];
  const int note = step < 3 ? chord.Voices[static_cast<size_t>(step)] + 12 : chord.Voices[0] + 24;
  const int64_t since = Frame - (kFirst + index * kNote) * kRate / 1000;
  const double t = static_cast<double>(since) / kRate;
  const double envelope = std::min(1.0, t * 200) * std::exp(-t * 3.5);
  const double f = Hz(note);
  const double s = envelope * (Sine.At(f, since) + 0.3 * Sine.At(3 * f, since) * std::exp(-t * 6));
  const double pan = index % 2 == 0 ? 0.35 : 0.65;
  L += 0.09 * s * (1 - pan);
  R += 0.09 * s * pan;
}

int16_t ToSample(double V) {
  return static_cast<int16_t>(std::lround(std::clamp(V, -1.0, 1.0) * 32767));
}

// The whole track into Wave as 16-bit stereo at 44.1 kHz, peaks near -4 dBFS.
bool WriteMusic(const QString& Wave, QString& Error) {
  const TSineTable sine;
  const int64_t frames = int64_t{kDemoLength} * kRate / 1000;
  TWaveWriter writer(Wave);
  try {
    writer.Open(TAudioFormat{kRate, 2, 16});
    std::vector<int16_t> block;
    constexpr int64_t kBlock = 8192;
    for (int64_t first = 0; first < frames; first += kBlock) {
      const int64_t count = std::min(kBlock, frames - first);
      block.assign(static_cast<size_t>(2 * count), 0);
      for (int64_t i = 0; i < count; ++i) {
        const int64_t frame = first + i;
        const int64_t ms = frame * 1000 / kRate;
        const int chord = ChordAt(ms);
        // The new chord grows in over the first 800 ms of its dissolve.
        const double blend = chord == 0 ? 1.0 : Smooth((ms - SlideStart(chord)) / 800.0);
        double l = 0, r = 0;
        Pad(sine, kChords[static_cast<size_t>(chord)], frame, 0.06 * blend, l, r);
        if (blend < 1)
          Pad(sine, kChords[static_cast<size_t>(chord - 1)], frame, 0.06 * (1 - blend), l, r);
        const TChord& bassChord = kChords[static_cast<size_t>(chord)];
        const double bass = 0.14 * sine.At(Hz(bassChord.Bass), frame);
        l += bass * blend;
        r += bass * blend;
        if (blend < 1) {
          const double old =
              0.14 * sine.At(Hz(kChords[static_cast<size_t>(chord - 1)].Bass), frame);
          l += old * (1 - blend);
          r += old * (1 - blend);
        }
        Arpeggio(sine, frame, ms, l, r);
        const double master =
            1.8 * Smooth(ms / 2500.0) * (1 - Smooth((ms - (kDemoLength - 5000)) / 5000.0));
        block[static_cast<size_t>(2 * i)] = ToSample(l * master);
        block[static_cast<size_t>(2 * i + 1)] = ToSample(r * master);
      }
      writer.Write(reinterpret_cast<const uint8_t*>(block.data()),
                   static_cast<int64_t>(block.size() * sizeof(int16_t)));
    }
    writer.Finish();
  } catch (const EAudioError& e) {
    writer.Cancel();
    Error = e.Message();
    return false;
  }
  return true;
}

// The picture is encoded in memory and then saved beside its target and
// renamed, so a full disk leaves no half picture and the image library has
// no file to fail on.
bool WritePng(const QImage& Picture, const QString& Target, QString& Error) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!Picture.save(&buffer, "PNG")) {
    Error = QStringLiteral("Das Bild „%1“ lässt sich nicht als PNG kodieren").arg(Target);
    return false;
  }
  return WriteFileSafely(Target, png, Error);
}

}  // namespace

TDemoFiles DemoFiles(const QString& Dir) {
  const QDir dir(Dir);
  return {dir.filePath(QStringLiteral("demo.wav")), dir.filePath(QStringLiteral("Bilder"))};
}

bool BuildDemoShow(TShow& Show, const QString& Dir, QString& Error) {
  const TDemoFiles files = DemoFiles(Dir);
  if (!QDir().mkpath(files.PictureDir)) {
    Error = QStringLiteral("Der Bildordner „%1“ lässt sich nicht anlegen").arg(files.PictureDir);
    return false;
  }
  InstallPictureConverter();
  SetPicturePaths(files.PictureDir, files.PictureDir);

  // The slides: tray positions counted per projector from 1 on.
  TDias& dias = Show.Dias();
  std::array<int, 3> nextPosition{1, 1, 1};
  std::array<TDia*, kDemoSlides> slides{};
  for (int k = 0; k < kDemoSlides; ++k) {
    const TPlan& plan = kPlan[static_cast<size_t>(k)];
    const QString source =
        QDir(files.PictureDir)
            .filePath(QStringLiteral("demo-%1.png").arg(k, 2, 10, QLatin1Char('0')));
    if (!WritePng(SlidePicture(k), source, Error)) return false;
    auto* dia = new TDia(kFirstID + static_cast<uint32_t>(k));
    dia->Title = k == 0                 ? QStringLiteral("Titel")
                 : k == kDemoSlides - 1 ? QStringLiteral("Ende")
                                        : QStringLiteral("Bild %1").arg(k);
    dias.SetDia(plan.Tray, nextPosition[static_cast<size_t>(plan.Tray)]++, dia);
    if (!ImportSlidePicture(dias, *dia, source, &Error)) {
      if (Error.isEmpty()) Error = QStringLiteral("„%1“ lässt sich nicht einlesen").arg(source);
      return false;
    }
    slides[static_cast<size_t>(k)] = dia;
  }

  // The slide events. A coupled pair is inserted apart and then coupled: the
  // coupling moves the later start onto the earlier fade-out and stretches
  // that fade-out to the later fade-in's end.
  const std::array<QString, 3> titles{QStringLiteral("Überblendung A/B"),
                                      QStringLiteral("Projektor B, Finale B/C"),
                                      QStringLiteral("Projektor C")};
  for (int t = 0; t < 3; ++t) Show.DiaTrack(t).SetTitle(titles[static_cast<size_t>(t)]);
  for (int k = 0; k < kDemoSlides; ++k) {
    const TPlan& plan = kPlan[static_cast<size_t>(k)];
    const bool last = k + 1 == kDemoSlides;
    const bool nextCoupled = !last && kPlan[static_cast<size_t>(k + 1)].Coupled;
    TCue cue;
    cue.Dia = slides[static_cast<size_t>(k)];
    cue.Start = plan.Coupled ? SlideStart(k) + 2 : SlideStart(k);
    cue.FadeInEnd = SlideStart(k) + DissolveInto(k);
    cue.FadeOutStart = last ? kLastFadeOut : SlideStart(k + 1);
    cue.FadeOutEnd =
        last ? kDemoLength - 1000 : cue.FadeOutStart + (nextCoupled ? 1 : DissolveInto(k + 1));
    TDiaTrack& track = Show.DiaTrack(plan.Track);
    const int index = track.InsertCopy(cue);
    if (index < 0) {
      Error = QStringLiteral("Dia-Event %1 passt nicht auf seine Spur").arg(k);
      return false;
    }
    if (plan.Coupled) track.SetConnect(index, true);
  }

  // The music on audio track A, the length of the show.
  if (!WriteMusic(files.Wave, Error)) return false;
  TSample music;
  try {
    music.SetFileName(files.Wave);
  } catch (const EWaveError&) {
    Error = QStringLiteral("Die Musik „%1“ lässt sich nicht lesen").arg(files.Wave);
    return false;
  }
  music.Title = QStringLiteral("Demo-Musik");
  music.ShowWaveform = true;  // the sound is seen on its track at once
  music.SetStartTime(0);
  music.SetFadeInEnd(500);
  music.SetFadeOutStart(kDemoLength - 1500);
  music.RebuildGainCurve();
  Show.AudioTrack(0).SetTitle(QStringLiteral("Musik"));
  if (!Show.AudioTrack(0).AddSample(music)) {
    Error = QStringLiteral("Die Musik passt nicht auf die Audiospur");
    return false;
  }

  // Light in the room: relays for the screen light and an effect, one dimmer
  // ramp up with the projectors' turn and down again at the end.
  struct TAuxPlan {
    int32_t Time;
    const char* Title;
    uint8_t Command;
    int Relay;  // -1: a dimmer event
    uint16_t Level;
    int32_t Rate;
  };
  static constexpr std::array<TAuxPlan, 6> kAux{{{1000, "Leinwandlicht an", 1, 0, 0, 0},
                                                 {21000, "Effekt an", 1, 1, 0, 0},
                                                 {26000, "Dimmer A hoch", 1, -1, 800, 10},
                                                 {41000, "Effekt aus", 0, 1, 0, 0},
                                                 {76000, "Dimmer A ab", 1, -1, 0, 5},
                                                 {84000, "Leinwandlicht aus", 0, 0, 0, 0}}};
  TAuxTrack& aux = Show.AuxTrack(0);
  aux.SetTitle(QStringLiteral("Licht"));
  for (const TAuxPlan& a : kAux) {
    TAuxCue cue;
    cue.SetTime(a.Time);
    cue.Title = QString::fromUtf8(a.Title);
    cue.Command = a.Command;
    if (a.Relay >= 0) {
      cue.RelayMask = 1 << RelayBit(a.Relay);
    } else {
      cue.DimmerMask = 1;
      cue.Level = a.Level;
      cue.Rate = a.Rate;
    }
    if (!aux.Fits(cue) || !aux.Add(cue)) {
      Error = QStringLiteral("Aux-Event „%1“ passt nicht auf seine Spur").arg(cue.Title);
      return false;
    }
  }

  // Markers at the parts of the show, with fixed IDs so two runs agree.
  static constexpr std::array<std::pair<int32_t, const char*>, 4> kMarkers{
      {{kFirst, "Anfang"},
       {SlideStart(4), "Drei Projektoren"},
       {SlideStart(12), "Finale"},
       {kLastFadeOut, "Ausblenden"}}};
  for (size_t i = 0; i < kMarkers.size(); ++i) {
    TMarker m;
    m.ID = static_cast<int32_t>(i + 1);
    m.Time = kMarkers[i].first;
    m.Name = QString::fromUtf8(kMarkers[i].second);
    m.Color = 0x3060C0;
    Show.Markers().Add(m);
  }

  Show.BuildAllCueLists();
  Show.BuildAuxList();
  Show.SetModified(true);
  return true;
}

}  // namespace kadrin
