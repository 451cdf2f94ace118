#include "platform/wavesource.h"

#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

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

uint32_t GetLe32(const uint8_t* At) {
  return uint32_t{At[0]} | uint32_t{At[1]} << 8 | uint32_t{At[2]} << 16 | uint32_t{At[3]} << 24;
}

void PutLe32(uint8_t* At, uint32_t Value) {
  for (int i = 0; i < 4; ++i) At[i] = static_cast<uint8_t>(Value >> (8 * i));
}

bool IsChunkId(const uint8_t* Id) {
  for (int i = 0; i < 4; ++i)
    if (Id[i] < 0x20 || Id[i] > 0x7e) return false;
  return true;
}

}  // namespace

// A WAV file whose header gives less data than follows it (a recording that
// was killed before it could write its lengths, typically with none at all)
// is read as common tools do: with all the data there is. libsndfile trusts
// the header, so it is shown a header with the true lengths.
struct TWaveSource::TPatchedHeader {
  int fd = -1;
  int64_t size = 0;
  int64_t pos = 0;
  int64_t riffAt = 4;
  int64_t dataAt = 0;  // offset of the data chunk's size field
  uint8_t riff[4] = {};
  uint8_t data[4] = {};
  int64_t claimed = 0;
  int64_t present = 0;

  ~TPatchedHeader() {
    if (fd >= 0) ::close(fd);
  }

  // Whether the file needs it; fills the patch.
  bool Examine() {
    uint8_t h[12];
    if (::pread(fd, h, 12, 0) != 12 || std::memcmp(h, "RIFF", 4) != 0 ||
        std::memcmp(h + 8, "WAVE", 4) != 0)
      return false;
    int64_t at = 12;
    for (int chunks = 0; chunks < 64 && at + 8 <= size; ++chunks) {
      uint8_t c[8];
      if (::pread(fd, c, 8, at) != 8) return false;
      const int64_t length = GetLe32(c + 4);
      if (std::memcmp(c, "data", 4) != 0) {
        at += 8 + length + (length & 1);
        continue;
      }
      const int64_t start = at + 8;
      present = size - start;
      claimed = length;
      if (length == 0xFFFFFFFF || length >= present) return false;
      // A chunk after the data (a list of tags) explains the rest of the file.
      const int64_t next = start + length + (length & 1);
      uint8_t n[8];
      if (next + 8 <= size && ::pread(fd, n, 8, next) == 8 && IsChunkId(n) &&
          next + 8 + int64_t{GetLe32(n + 4)} <= size)
        return false;
      const int64_t fixed = std::min<int64_t>(present, 0xFFFFFFFFLL - start);
      PutLe32(data, static_cast<uint32_t>(fixed));
      PutLe32(riff, static_cast<uint32_t>(start + fixed - 8));
      dataAt = at + 4;
      return true;
    }
    return false;
  }

  static sf_count_t Length(void* Self) { return static_cast<TPatchedHeader*>(Self)->size; }
  static sf_count_t Seek(sf_count_t Offset, int Whence, void* Self) {
    auto* p = static_cast<TPatchedHeader*>(Self);
    const int64_t base = Whence == SEEK_CUR ? p->pos : Whence == SEEK_END ? p->size : 0;
    p->pos = std::clamp<int64_t>(base + Offset, 0, p->size);
    return p->pos;
  }
  static sf_count_t Read(void* Out, sf_count_t Count, void* Self) {
    auto* p = static_cast<TPatchedHeader*>(Self);
    const ssize_t n = ::pread(p->fd, Out, static_cast<size_t>(Count), p->pos);
    if (n <= 0) return 0;
    auto* bytes = static_cast<uint8_t*>(Out);
    for (int i = 0; i < 4; ++i) {
      if (p->riffAt + i >= p->pos && p->riffAt + i < p->pos + n)
        bytes[p->riffAt + i - p->pos] = p->riff[i];
      if (p->dataAt + i >= p->pos && p->dataAt + i < p->pos + n)
        bytes[p->dataAt + i - p->pos] = p->data[i];
    }
    p->pos += n;
    return n;
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* Self) { return static_cast<TPatchedHeader*>(Self)->pos; }
};

TWaveSource::TWaveSource() = default;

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
  SNDFILE* file = nullptr;
  auto patch = std::make_unique<TPatchedHeader>();
  patch->fd = fd;
  struct stat st {};
  patch->size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
  if (patch->Examine()) {
    static SF_VIRTUAL_IO io = {&TPatchedHeader::Length, &TPatchedHeader::Seek,
                               &TPatchedHeader::Read, &TPatchedHeader::Write,
                               &TPatchedHeader::Tell};
    file = sf_open_virtual(&io, SFM_READ, &sfInfo, patch.get());
    warning_ = QString::fromUtf8(
                   "Die Datei „%1“ enthält %2 Byte Audiodaten, ihre Kopfdaten nennen nur %3 "
                   "(etwa eine abgebrochene Aufnahme); alle Daten werden gelesen")
                   .arg(Name)
                   .arg(patch->present)
                   .arg(patch->claimed);
  } else {
    patch->fd = -1;  // libsndfile takes the descriptor
    patch.reset();
    file = sf_open_fd(fd, SFM_READ, &sfInfo, SF_TRUE);
  }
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
  patch_ = std::move(patch);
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
  patch_.reset();
  warning_.clear();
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
