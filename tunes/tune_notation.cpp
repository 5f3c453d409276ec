// Reading the tune notation into actions.
#include "tunes/tune_notation.hpp"

#include <cmath>

namespace tunes {

namespace {

// More than any tune needs; keeps a mistyped repeat count from eating memory.
constexpr std::size_t kMaxActions = 100000;

// A reading position in one token. It only views the caller's text. Peek gives '\0' at the end, so
// the readers can test the next character without checking the length first.
struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Needs at least one digit and stops at the first character that is none. The limit is checked
// after each digit, so n cannot overflow however long the number is.
std::optional<uint32_t> ReadNumber(Cursor& c) {
  if (!IsDigit(c.Peek())) return std::nullopt;
  uint32_t n = 0;
  while (IsDigit(c.Peek())) {
    n = n * 10 + static_cast<uint32_t>(c.Peek() - '0');
    if (n > 0xFFFF) return std::nullopt;
    ++c.pos;
  }
  return n;
}

// C4 is 60 semitones above the lowest C, A4 at 69.
std::optional<int> ReadNoteName(Cursor& c) {
  static constexpr int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  // The caller has checked that the letter is A to G, which keeps the index within 0 to 6.
  int pc = kPitchClass[c.Peek() - 'A'];
  ++c.pos;
  if (c.Peek() == '#') {
    ++pc;
    ++c.pos;
  } else if (c.Peek() == 'b') {
    --pc;
    ++c.pos;
  }
  if (!IsDigit(c.Peek())) return std::nullopt;
  int octave = c.Peek() - '0';
  ++c.pos;
  // Gives semitones from A4: C4 is 5 * 12 + 0 - 69 = -9. A flat may take pc below 0, and Cb4 then
  // comes out as -10, the same as B3.
  return (octave + 1) * 12 + pc - 69;
}

// Refuses a value over 16 bits instead of cutting it off.
bool Append(std::vector<TuneAction>& out, TuneActionKind kind, uint32_t value) {
  if (value > 0xFFFF || out.size() >= kMaxActions) return false;
  out.push_back({kind, static_cast<uint16_t>(value)});
  return true;
}

// The head of a token: a tone, a silence, or nothing.
bool ReadHead(Cursor& c, std::vector<TuneAction>& out) {
  char first = c.Peek();
  if (first >= 'A' && first <= 'G') {
    auto semitones = ReadNoteName(c);
    return semitones && Append(out, TuneActionKind::kTone, EqualTemperedHz(440.0, *semitones));
  }
  if (first == 's') {
    ++c.pos;
    auto semitones = ReadNumber(c);
    return semitones && *semitones < 48 &&
           Append(out, TuneActionKind::kTone, EqualTemperedHz(284.0, static_cast<int>(*semitones)));
  }
  if (first == '@') {
    ++c.pos;
    auto hz = ReadNumber(c);
    return hz && Append(out, TuneActionKind::kTone, *hz);
  }
  if (first == '_') {
    ++c.pos;
    return Append(out, TuneActionKind::kSilence, 0);
  }
  // Adds nothing and still succeeds, so that ":3" or "|" can stand alone. A token such as "H4" is
  // refused afterwards, when ReadWaitsAndMarks finds text left over.
  return true;
}

// Waits must come before marks: in "A4|:2" the ":2" stays unread and the token fails.
bool ReadWaitsAndMarks(Cursor& c, uint16_t unitMs, std::vector<TuneAction>& out) {
  while (c.Peek() == ':') {
    ++c.pos;
    auto units = ReadNumber(c);
    if (!units || !Append(out, TuneActionKind::kWait, *units * uint32_t{unitMs})) return false;
  }
  while (c.Peek() == '|') {
    ++c.pos;
    if (!Append(out, TuneActionKind::kMark, 0)) return false;
  }
  return c.AtEnd();
}

// The group already stands once in out, so times - 1 copies are added. A count of 0 removes it
// again.
bool RepeatGroup(std::vector<TuneAction>& out, std::size_t start, uint32_t times) {
  if (times == 0) {
    out.resize(start);
    return true;
  }
  std::size_t length = out.size() - start;
  if (length * times > kMaxActions) return false;
  for (uint32_t i = 1; i < times; ++i) {
    for (std::size_t k = 0; k < length; ++k) out.push_back(out[start + k]);
  }
  return true;
}

}  // namespace

// The limits are applied before the cast, so the result stays within 1 to 65535.
uint16_t EqualTemperedHz(double baseHz, int semitones) {
  double hz = baseHz * std::pow(2.0, semitones / 12.0);
  if (hz < 1.0) return 1;
  if (hz > 65535.0) return 65535;
  return static_cast<uint16_t>(std::lround(hz));
}

std::optional<std::vector<TuneAction>> ParseTuneNotation(std::string_view text, uint16_t unitMs) {
  std::vector<TuneAction> out;
  // Where each open group starts in out. The innermost is last, so nested groups are expanded from
  // the inside outwards.
  std::vector<std::size_t> groups;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\t') {
      ++pos;
      continue;
    }
    std::size_t end = text.find_first_of(" \n\t", pos);
    if (end == std::string_view::npos) end = text.size();
    Cursor c{text.substr(pos, end - pos)};
    pos = end;
    if (c.text == "(") {
      groups.push_back(out.size());
      continue;
    }
    if (c.Peek() == ')') {
      ++c.pos;
      auto times = ReadNumber(c);
      if (groups.empty() || !times || !RepeatGroup(out, groups.back(), *times)) return std::nullopt;
      groups.pop_back();
      // Read after the repetition, so waits and marks on ")n" come once, after the last copy.
      if (!ReadWaitsAndMarks(c, unitMs, out)) return std::nullopt;
      continue;
    }
    if (!ReadHead(c, out) || !ReadWaitsAndMarks(c, unitMs, out)) return std::nullopt;
  }
  if (!groups.empty()) return std::nullopt;
  return out;
}

}  // namespace tunes
