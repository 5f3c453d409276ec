// What the drop-file readers share: their messages, the line layouts of the text drop files, the
// one reader that follows them, and the rules that several formats use.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "doorkit/session/door_session.hpp"
#include "doorkit/session/text_file_reader.hpp"
#include "doorkit/text.hpp"

namespace doorkit {

struct DropFileMessages {
  std::string_view fileName;    // looked up in the drop-file directory, in any case
  std::string_view notFound;    // "DOOR.SYS not found!"
  std::string_view cannotOpen;  // "DOOR.SYS!"
  std::string_view cannotRead;  // "DOOR.SYS"
  std::string_view readPrefix = kReadPrefix;

  static constexpr std::string_view kReadPrefix = "■ ERROR reading from file: "_cp;
};

// Ends the run with the prefix, the drop-file directory in capitals and the suffix.
[[noreturn]] void DropFileFailure(std::string_view prefix, std::string_view suffix);
[[noreturn]] void DropFileMissing(const DropFileMessages& file);
[[noreturn]] void DropFileUnopenable(const DropFileMessages& file);
[[noreturn]] void DropFileUnreadable(const DropFileMessages& file);

// A flag set from a whole line, compared byte for byte: a trailing blank or small letters differ.
struct LineFlag {
  enum class Rule {
    kTrueWhenIs,   // true when the line is the text, else false
    kSetWhenIs,    // becomes true when the line is the text; otherwise unchanged
    kSetUnlessIs,  // becomes true when the line is not the text; otherwise unchanged
  };
  bool DoorSession::*flag;
  std::string_view text;
  Rule rule;
};

// How one line is read and what it fills: text into a text field (cut at 255 bytes), a number
// into a number field (a 16-bit field keeps the low 16 bits), a flag, or one of the format's own
// rules, given the line's text or number or left to read the line itself.
using TextRule = void (*)(const Text& line, DoorSession& s);
using NumberRule = void (*)(int32_t number, DoorSession& s);
using ReadRule = void (*)(TextFileReader& in, DoorSession& s);
using LineRead = std::variant<Text DoorSession::*, int16_t DoorSession::*, int32_t DoorSession::*,
                              LineFlag, TextRule, NumberRule, ReadRule>;

constexpr LineRead AsText(Text DoorSession::*field) {
  return field;
}
constexpr LineRead AsNumber(int16_t DoorSession::*field) {
  return field;
}
constexpr LineRead AsNumber(int32_t DoorSession::*field) {
  return field;
}
constexpr LineRead TrueWhenLineIs(bool DoorSession::*flag, std::string_view text) {
  return LineFlag{flag, text, LineFlag::Rule::kTrueWhenIs};
}
constexpr LineRead SetWhenLineIs(bool DoorSession::*flag, std::string_view text) {
  return LineFlag{flag, text, LineFlag::Rule::kSetWhenIs};
}
constexpr LineRead SetUnlessLineIs(bool DoorSession::*flag, std::string_view text) {
  return LineFlag{flag, text, LineFlag::Rule::kSetUnlessIs};
}
constexpr LineRead ByText(TextRule rule) {
  return rule;
}
constexpr LineRead ByNumber(NumberRule rule) {
  return rule;
}
constexpr LineRead ByOwnRead(ReadRule rule) {
  return rule;
}

// One row of a text drop file's layout. Lines that a layout leaves out are skipped, and lines
// after its last row are never read. Line numbers count reads, not the file's lines: a number
// skips the empty lines before it, and every later row then reads one line late.
struct DropFileLine {
  int line;  // from 1
  LineRead read;
};

// True when every row's line comes after the one before it, as the reader needs them.
constexpr bool LinesRise(std::span<const DropFileLine> lines) {
  int last = 0;
  for (const DropFileLine& row : lines) {
    if (row.line <= last) return false;
    last = row.line;
  }
  return true;
}

// Reads the lines through the layout into the session and gives it; the first failed read stops
// the reading, and the reader then tells of it.
DoorSession ReadDropFileLines(TextFileReader& in, std::span<const DropFileLine> lines,
                              DoorSession s);

// Looks the file up, opens it and reads it through the layout into a copy of the current session,
// which fields the layout leaves alone keep; any failure ends the run.
DoorSession ReadTextDropFile(const DropFileMessages& file, std::span<const DropFileLine> lines);

// "COM2", "COM2:": the fourth character as a digit for `comPort`; anything else gives 0.
void ComPortFromText(const Text& line, DoorSession& s);
// The caller's name, which also stands for the alias in formats that give none.
void NameAndAlias(const Text& line, DoorSession& s);

}  // namespace doorkit
