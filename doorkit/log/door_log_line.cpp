// Formatting and reading the door log's lines.
#include "doorkit/log/door_log_line.hpp"

#include <cstdio>

#include "platform/charset/cp437.hpp"
#include "platform/charset/utf8.hpp"

namespace doorkit {

namespace {

// Turns one event into a line of the log, a time followed by key=value fields, and turns such a
// line back into its fields. FormatLogLine joins the time and the quoted values, and ParseLogLine
// takes them apart with ReadQuoted, so a change to the escapes in AppendEscaped needs its match
// there. LogTimeToEpoch reads what FormatLogTime writes and doubles as the parser's test of
// whether a line belongs to the log. The functions keep no state between calls.
constexpr char kHex[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

// Bytes from 0x7F up ask for quotes too, so a name with an accent is quoted though its UTF-8 is
// then written unescaped. "anyone?" stays bare, while "still there?" is quoted for its space.
bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return true;
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '=' || c == '\\') return true;
  }
  return false;
}

// The length of the valid UTF-8 sequence at the start of text that is no C1 control, or 0.
std::size_t PrintableUtf8Length(std::string_view text) {
  platform::Utf8Character c = platform::DecodeUtf8(text);
  if (c.codePoint <= 0x9F) return 0;  // C1 controls: CSI and its kin on some terminals
  return c.length;
}

// With quoted false, quotes and backslashes pass as they are, so a real newline and the two
// characters \n come out alike and the result cannot be read back.
void AppendEscaped(std::string& out, std::string_view text, bool quoted) {
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text[0]);
    if (c >= 0x80) {
      std::size_t length = PrintableUtf8Length(text);
      if (length == 0) {
        AppendHexEscape(out, c);
        // Dropping a single byte lets decoding start again at the next one, so a valid character
        // right after a stray byte is kept.
        text.remove_prefix(1);
      } else {
        out.append(text.substr(0, length));
        text.remove_prefix(length);
      }
      continue;
    }
    text.remove_prefix(1);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHexEscape(out, c);
    } else if (quoted && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted value at the start of text (after its opening quote): the value, and the rest after
// the closing quote; nothing when the quote is never closed.
std::optional<std::string> ReadQuoted(std::string_view& text) {
  std::string value;
  while (!text.empty()) {
    char c = text[0];
    text.remove_prefix(1);
    if (c == '"') return value;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (text.empty()) return std::nullopt;
    char e = text[0];
    text.remove_prefix(1);
    if (e == 'n') {
      value += '\n';
    } else if (e == 'r') {
      value += '\r';
    } else if (e == 't') {
      value += '\t';
    } else if (e == 'x') {
      // Both digits must be there, or the whole value is refused: \x1b gives 1 * 16 + 11 = 27.
      if (text.size() < 2 || HexDigit(text[0]) < 0 || HexDigit(text[1]) < 0) return std::nullopt;
      value += static_cast<char>(HexDigit(text[0]) * 16 + HexDigit(text[1]));
      text.remove_prefix(2);
    } else {
      // This also undoes \" and \\, since the character after the backslash stands for itself.
      value += e;
    }
  }
  return std::nullopt;
}

// Does no bounds check: at + count must lie within text, which LogTimeToEpoch ensures by its
// length test.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int* value) {
  *value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 24 December has (153 * 9 + 2) / 5 = 275 days in the full months before it,
  // plus 23, so 298.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01.
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<std::string> LogLine::Get(std::string_view key) const {
  for (const LogField& f : fields) {
    if (f.key == key) return f.value;
  }
  return std::nullopt;
}

std::string FormatLogTime(const platform::CalendarTime& t) {
  int offset = t.utcOffsetSeconds;
  char sign = offset < 0 ? '-' : '+';
  // The sign is taken off before dividing, so -12600 seconds gives -03:30 and not a minus in both
  // parts.
  if (offset < 0) offset = -offset;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, sign, offset / 3600, offset / 60 % 60);
  return text;
}

std::optional<int64_t> LogTimeToEpoch(std::string_view text) {
  // 2026-12-24T08:15:30+01:00
  if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':') {
    return std::nullopt;
  }
  int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
      !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) ||
      !Digits(text, 17, 2, &second) || !Digits(text, 20, 2, &offsetHours) ||
      !Digits(text, 23, 2, &offsetMinutes)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      offsetMinutes > 59) {
    return std::nullopt;
  }
  // The offset is subtracted to reach UTC: 08:15:30+01:00 is 07:15:30 UTC.
  int64_t offset = (offsetHours * 3600 + offsetMinutes * 60) * (text[19] == '-' ? -1 : 1);
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

std::string QuoteLogValue(std::string_view value) {
  if (!NeedsQuotes(value)) return std::string(value);
  std::string out = "\"";
  AppendEscaped(out, value, true);
  out += '"';
  return out;
}

std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, false);
  return out;
}

// Keys go out as given, so they must hold no space and no equals sign, or ParseLogLine cannot
// split the line again.
std::string FormatLogLine(const platform::CalendarTime& time, const std::vector<LogField>& fields) {
  std::string line = FormatLogTime(time);
  for (const LogField& f : fields) {
    line += ' ';
    line += f.key;
    line += '=';
    line += QuoteLogValue(f.value);
  }
  line += '\n';
  return line;
}

std::optional<LogLine> ParseLogLine(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  LogLine line;
  std::size_t space = text.find(' ');
  line.time = std::string(text.substr(0, space));
  if (!LogTimeToEpoch(line.time)) return std::nullopt;
  text.remove_prefix(space == std::string_view::npos ? text.size() : space);
  for (;;) {
    while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    if (text.empty()) return line;
    std::size_t equals = text.find('=');
    if (equals == 0 || equals == std::string_view::npos) return std::nullopt;
    LogField field{std::string(text.substr(0, equals)), {}};
    // A word with no equals sign runs into the next key, as in "junk node=1", and the space gives
    // it away.
    if (field.key.find(' ') != std::string::npos) return std::nullopt;
    text.remove_prefix(equals + 1);
    if (!text.empty() && text[0] == '"') {
      text.remove_prefix(1);
      std::optional<std::string> value = ReadQuoted(text);
      if (!value) return std::nullopt;
      field.value = std::move(*value);
    } else {
      // A bare value is taken byte for byte, so control bytes in it survive and backslashes are
      // not undone.
      std::size_t end = text.find(' ');
      field.value = std::string(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    line.fields.push_back(std::move(field));
  }
}

std::string Cp437ForLog(std::string_view cp437) {
  return platform::Cp437ToUtf8KeepingControls(cp437);
}

}  // namespace doorkit
