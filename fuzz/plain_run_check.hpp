// For the fuzz targets: what a codec gives when the runs it says pass as they are skip its Feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_check {

// Feeds a fresh codec byte by byte except where PlainRun says the bytes pass unchanged, which
// are copied as they are; the result must equal feeding every byte.
template <typename Codec>
std::string FedSkippingPlainRuns(const uint8_t* data, size_t size) {
  Codec skipping;
  std::string runs;
  for (size_t i = 0; i < size;) {
    const size_t plain = skipping.PlainRun(data + i, size - i);
    runs.append(reinterpret_cast<const char*>(data + i), plain);
    i += plain;
    if (i < size) skipping.Feed(data[i++], runs);
  }
  return runs;
}

}  // namespace fuzz_check
