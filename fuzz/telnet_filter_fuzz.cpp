// Fuzzes the telnet filter: any bytes from a caller leave at most as many, and the door's own
// bytes, IAC doubled going out, come back through the filter as they were; the runs the filter
// says pass as they are give what feeding them gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/plain_run_check.hpp"
#include "platform/line/telnet_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::TelnetFilter filter;
  std::string out;
  for (size_t i = 0; i < size; ++i) filter.Feed(data[i], out);
  if (out.size() > size) abort();

  if (fuzz_check::FedSkippingPlainRuns<platform::TelnetFilter>(data, size) != out) abort();

  // Without CR, whose NUL or LF the filter takes for the rest of an Enter, the round trip is exact.
  platform::TelnetCodec codec;
  platform::TelnetFilter fresh;
  std::string sent, wire, back;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i] == '\r' ? 'x' : data[i];
    sent += static_cast<char>(b);
    codec.Encode(b, wire);
  }
  for (char c : wire) fresh.Feed(static_cast<uint8_t>(c), back);
  if (back != sent) abort();
  return 0;
}
