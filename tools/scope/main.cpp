// kadrin-scope: reads the control signals hidden in bit 0 of a 44.1 kHz
// stereo wave file and prints one JSON line per timecode frame, "Tonlink
// Digital" word or "Varilink" packet, and per error found.
//
//   kadrin-scope FILE.wav [--signal digital|varilink]
//
// The right channel is read as timecode, the left as the signal given (found
// out from the file when not given). Exit 0 when all decoded cleanly, 1 when
// errors were reported, 2 when the file cannot be read or the arguments are
// wrong (one line on stderr).

#include <sndfile.h>

#include <QByteArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scope/digitaldecode.h"
#include "scope/ltcdecode.h"
#include "scope/record.h"
#include "scope/varilinkdecode.h"

namespace {

int Fail(const std::string& Message) {
  std::fprintf(stderr, "kadrin-scope: %s\n", Message.c_str());
  return 2;
}

// Bit 0 of both channels of every frame.
bool ReadBits(const char* Path, scope::TBits& Left, scope::TBits& Right, std::string& Error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(Path, SFM_READ, &info);
  if (!file) {
    Error = std::string("cannot read ") + Path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels != 2 || info.samplerate != 44100 ||
      (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
    sf_close(file);
    Error = std::string(Path) + ": not 16-bit stereo at 44100 Hz";
    return false;
  }
  std::vector<short> chunk(2 * 65536);
  sf_count_t got;
  while ((got = sf_readf_short(file, chunk.data(), 65536)) > 0) {
    for (sf_count_t i = 0; i < got; ++i) {
      Left.push_back(static_cast<uint8_t>(chunk[static_cast<size_t>(2 * i)] & 1));
      Right.push_back(static_cast<uint8_t>(chunk[static_cast<size_t>(2 * i + 1)] & 1));
    }
  }
  const bool ok = sf_error(file) == SF_ERR_NO_ERROR;
  if (!ok) Error = std::string(Path) + ": " + sf_strerror(file);
  sf_close(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  std::string signal;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--signal") == 0 && i + 1 < argc) {
      signal = argv[++i];
      if (signal != "digital" && signal != "varilink")
        return Fail("--signal takes digital or varilink");
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      return Fail("usage: kadrin-scope FILE.wav [--signal digital|varilink]");
    }
  }
  if (!path) return Fail("usage: kadrin-scope FILE.wav [--signal digital|varilink]");

  scope::TBits left, right;
  std::string error;
  if (!ReadBits(path, left, right, error)) return Fail(error);

  scope::TRecords records;
  scope::DecodeTimecode(right, records);
  if (signal.empty()) signal = scope::LooksLikeVarilink(left) ? "varilink" : "digital";
  if (signal == "varilink")
    scope::DecodeVarilink(left, records);
  else
    scope::DecodeDigital(left, records);

  std::stable_sort(
      records.begin(), records.end(),
      [](const scope::TRecord& a, const scope::TRecord& b) { return a.Frame < b.Frame; });
  bool errors = false;
  for (const scope::TRecord& r : records) {
    errors = errors || r.Fields.contains("error");
    const QByteArray line = QJsonDocument(r.Fields).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
  }
  return errors ? 1 : 0;
}
