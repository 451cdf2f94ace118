#include "platform/wavesource.h"

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "platform/inputfile.h"

namespace kadrin {
namespace {

int32_t BitsOf(int Format) {
  switch (Format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_DPCM_8:
      return 8;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
    case SF_FORMAT_FLOAT:
      return 32;
    case SF_FORMAT_ALAC_20:
      return 20;
    case SF_FORMAT_DOUBLE:
      return 64;
    case SF_FORMAT_DWVW_12:
      return 12;
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32:
    case SF_FORMAT_G721_32:
      return 4;
    case SF_FORMAT_G723_24:
      return 3;
    case SF_FORMAT_G723_40:
      return 5;
    default:
      return 16;  // 16-bit PCM and the lossy codecs, which decode to 16 bits
  }
}

// Data that libsndfile decodes through floats: reading those as int would
// not scale them, so they are read as float and scaled here.
bool IsFloatCoded(int Format) {
  switch (Format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
      return true;
    default:
      return false;
  }
}

int32_t FloatTo32(float X) {
  double v = static_cast<double>(X) * 2147483648.0;
  if (!(v == v)) return 0;  // NaN in a damaged file
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(std::lrint(v));
}

}  // namespace

TWaveSource::~TWaveSource() {
  Close();
}

QString TWaveSource::ErrorText(const QString& Name, const QString& Reason) {
  return QString::fromUtf8("Die Datei „%1“ kann nicht gelesen werden: %2").arg(Name, Reason);
}

void TWaveSource::Open(const QString& Name) {
  Close();
  QFileInfo info(Name);
  if (!info.exists()) throw EWaveError(ErrorText(Name, QString::fromUtf8("Datei nicht gefunden")));
  if (info.isDir()) throw EWaveError(ErrorText(Name, QString::fromUtf8("das ist ein Ordner")));
  // A pipe or a device would block the reader or never end.
  QString error;
  const int fd = OpenRegularFile(Name, QStringLiteral("Audiodatei"), error);
  if (fd < 0) throw EWaveError(error);

  SF_INFO sfInfo{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &sfInfo, SF_TRUE);
  if (!file) {
    int code = sf_error(nullptr);
    QString reason = code == SF_ERR_UNRECOGNISED_FORMAT
                         ? QString::fromUtf8("kein bekanntes Audioformat")
                         : QString::fromUtf8(sf_error_number(code));
    throw EWaveError(ErrorText(Name, reason));
  }
  if (sfInfo.frames <= 0 || sfInfo.channels <= 0 || sfInfo.samplerate <= 0) {
    sf_close(file);
    throw EWaveError(ErrorText(Name, QString::fromUtf8("sie enthält keine Audiodaten")));
  }
  // A damaged or hostile header may claim any length or rate; beyond these
  // bounds (18 days at 44.1 kHz, 768 kHz, 256 channels) the file is refused so
  // that no frame arithmetic downstream can overflow.
  if (sfInfo.frames > (int64_t{1} << 36) || sfInfo.samplerate > 768000 || sfInfo.channels > 256) {
    sf_close(file);
    throw EWaveError(ErrorText(Name, QString::fromUtf8("die Kopfdaten sind unglaubwürdig")));
  }

  file_ = file;
  frames_ = sfInfo.frames;
  format_.SampleRate = sfInfo.samplerate;
  format_.Channels = sfInfo.channels;
  format_.Bits = BitsOf(sfInfo.format);
  floatCoded_ = IsFloatCoded(sfInfo.format);
  pcm16_ = (sfInfo.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && format_.Channels <= 2;
  sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

  // Plain stereo integer data is read straight into the caller's buffer;
  // everything else goes through a raw buffer of about 256 KB at most.
  if (format_.Channels != 2 || floatCoded_) {
    rawFrames_ = std::clamp<int64_t>(65536 / format_.Channels, 1, kMaxBlock);
    size_t values = static_cast<size_t>(rawFrames_ * format_.Channels);
    raw_.assign(values, 0);
    if (floatCoded_) rawFloat_.assign(values, 0.0f);
  }
}

void TWaveSource::Close() {
  if (file_) sf_close(file_);
  file_ = nullptr;
  frames_ = 0;
  format_ = {};
  raw_.clear();
  rawFloat_.clear();
  rawFrames_ = 0;
  pcm16_ = false;
}

bool TWaveSource::Seek(int64_t Frame) {
  if (!file_ || Frame < 0) return false;
  return sf_seek(file_, Frame, SEEK_SET) == Frame;
}

int64_t TWaveSource::ReadRaw(int64_t Frames, int32_t* Dest) {
  if (!floatCoded_) return std::max<sf_count_t>(sf_readf_int(file_, Dest, Frames), 0);
  sf_count_t got = std::max<sf_count_t>(sf_readf_float(file_, rawFloat_.data(), Frames), 0);
  const int64_t values = got * format_.Channels;
  for (int64_t i = 0; i < values; ++i) Dest[i] = FloatTo32(rawFloat_[i]);
  return got;
}

int64_t TWaveSource::ReadStereo16(int16_t* Out, int64_t Frames) {
  if (!file_ || !pcm16_ || Frames <= 0) return 0;
  if (format_.Channels == 2) return std::max<sf_count_t>(sf_readf_short(file_, Out, Frames), 0);
  // Mono lands in the upper half and is spread out in place, front to back:
  // each frame is read before the pair it becomes overwrites it.
  int16_t* in = Out + Frames;
  const int64_t got = std::max<sf_count_t>(sf_readf_short(file_, in, Frames), 0);
  for (int64_t i = 0; i < got; ++i) {
    const int16_t v = in[i];
    Out[2 * i] = v;
    Out[2 * i + 1] = v;
  }
  return got;
}

int64_t TWaveSource::ReadStereo(int32_t* Out, int64_t Frames) {
  if (!file_ || Frames <= 0) return 0;
  Frames = std::min(Frames, kMaxBlock);
  const int channels = format_.Channels;
  if (channels == 2 && !floatCoded_) return ReadRaw(Frames, Out);

  int64_t done = 0;
  while (done < Frames) {
    const int64_t want = std::min(rawFrames_, Frames - done);
    const int64_t got = ReadRaw(want, raw_.data());
    const int32_t* in = raw_.data();
    int32_t* out = Out + 2 * done;
    if (channels == 1) {
      for (int64_t i = 0; i < got; ++i) out[2 * i] = out[2 * i + 1] = in[i];
    } else if (channels == 2) {
      std::copy(in, in + 2 * got, out);
    } else {
      const int64_t divisor = channels - 1;
      for (int64_t i = 0; i < got; ++i, in += channels) {
        int64_t shared = 0;
        for (int c = 2; c < channels; ++c) shared += in[c];
        out[2 * i] = static_cast<int32_t>((in[0] + shared) / divisor);
        out[2 * i + 1] = static_cast<int32_t>((in[1] + shared) / divisor);
      }
    }
    done += got;
    if (got < want) break;
  }
  return done;
}

}  // namespace kadrin
