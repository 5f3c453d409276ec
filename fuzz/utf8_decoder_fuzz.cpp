// Fuzzes the UTF-8 decoder: any bytes from a caller give bounded CP437, every control byte the
// caller sent comes through in order and none is made up; the door's own CP437 round-trips; the
// runs the decoder says pass as they are give what feeding them gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/plain_run_check.hpp"
#include "platform/line/utf8_codec.hpp"

namespace {

std::string Controls(const std::string& bytes) {
  std::string controls;
  for (char c : bytes) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) controls += c;
  }
  return controls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  platform::Utf8Decoder decoder;
  std::string out;
  for (uint8_t b : in) decoder.Feed(b, out);
  if (out.size() > 2 * size) abort();
  if (Controls(out) != Controls(in)) abort();

  if (fuzz_check::FedSkippingPlainRuns<platform::Utf8Decoder>(data, size) != out) abort();

  std::string wire, back;
  for (uint8_t b : in) platform::AppendCp437AsUtf8(b, wire);
  platform::Utf8Decoder fresh;
  for (uint8_t b : wire) fresh.Feed(b, back);
  if (back != in) abort();
  return 0;
}
