// Fuzzes the door log: any bytes as a caller's text make one line that reads back the same, and
// any bytes as a log give --pages a table with no control byte but its line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/door_log_line.hpp"
#include "doorkit/pages_report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const platform::CalendarTime time{2026, 12, 24, 8, 15, 30, 3600};
  std::string line = doorkit::FormatLogLine(time, {{"caller", std::string(bytes)}});
  if (line.find('\n') != line.size() - 1) abort();
  auto back = doorkit::ParseLogLine(line);
  if (!back || back->Get("caller") != bytes) abort();

  std::string table = doorkit::PagesTable(doorkit::PagesOfLog(bytes), std::nullopt);
  for (char c : table) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\n') || b == 0x7F) abort();
  }
  return 0;
}
