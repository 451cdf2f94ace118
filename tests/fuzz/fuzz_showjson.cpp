// Any bytes as a JSON show: rejected with a message or loaded, never a crash.

#include <cstddef>
#include <cstdint>

#include "projectfile/showjson.h"
#include "show/show.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kadrin::TShow show;
  QString error;
  const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (kadrin::ShowFromJson(json, show, error)) kadrin::ShowToJson(show);
  return 0;
}
