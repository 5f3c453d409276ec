// One line of the door log: the local time with its offset, then key=value fields (logfmt), with
// every control byte of a value escaped so that no value can end a line or reach a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_calendar.hpp"

namespace doorkit {

struct LogField {
  std::string key;
  std::string value;  // UTF-8; any bytes are safe, they are escaped on the way out
  bool operator==(const LogField&) const = default;
};

struct LogLine {
  std::string time;  // as written: 2026-12-24T08:15:30+01:00
  std::vector<LogField> fields;
  bool operator==(const LogLine&) const = default;

  // The value of the first field with the key, or nothing.
  std::optional<std::string> Get(std::string_view key) const;
};

// ISO 8601 with the offset: 2026-12-24T08:15:30+01:00.
std::string FormatLogTime(const platform::CalendarTime& time);
// Seconds since the epoch of a time as FormatLogTime writes it; nothing for any other text.
std::optional<int64_t> LogTimeToEpoch(std::string_view text);

// The whole line, ending in LF.
std::string FormatLogLine(const platform::CalendarTime& time, const std::vector<LogField>& fields);
// A line as FormatLogLine writes it (with or without its LF); nothing for a line it cannot read.
std::optional<LogLine> ParseLogLine(std::string_view line);

// A value as the log writes it: bare when it is plain ASCII without blanks, quotes, '=' or '\',
// else in double quotes with \" \\ \n \r \t and \xHH for every other control byte, a byte that
// is not UTF-8, and the C1 controls.
std::string QuoteLogValue(std::string_view value);
// The same escapes without the quotes, for showing text on a terminal.
std::string EscapeForTerminal(std::string_view text);

// CP437 text from the caller or the drop file as UTF-8, with its control bytes kept as they are
// (the log escapes them) instead of drawn as glyphs.
std::string Cp437ForLog(std::string_view cp437);

}  // namespace doorkit
