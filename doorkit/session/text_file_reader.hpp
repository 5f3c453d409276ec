// Reading the door's text files (configuration and drop files) by the old rules: lines, 255-byte
// fields, numbers that skip blanks and line ends, and a first failure that stops every later read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/text.hpp"

namespace platform {
class InputFile;
}

namespace doorkit {

inline constexpr std::size_t kMaxTextField = 255;

// A signed decimal number with an optional "+" or "-", or hexadecimal behind a "$"; nothing
// else, no blanks. Empty when it is not a number or lies outside the signed 32-bit range.
std::optional<int32_t> ParseNumber(std::string_view text);
// ParseNumber after leading blanks; anything that is not a number gives 0.
int32_t NumberOrZero(std::string_view text);

class TextFileReader {
 public:
  // Gives up to size bytes: the count, 0 at the end, -1 on a read error.
  using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

  explicit TextFileReader(Source source);
  // Reads an open file; the file must outlive the reader.
  explicit TextFileReader(platform::InputFile& file);
  // Reads bytes held in memory (tests, fuzzing).
  static TextFileReader FromBytes(std::string_view bytes);

  // The current line, cut at 255 bytes, and the reader moves past its end.
  void ReadLine(Text& field);
  void SkipLines(int count = 1);
  // A number by the rules below; the rest of its line is skipped.
  void ReadNumber(int32_t& value);
  // The same, keeping the low 16 bits.
  void ReadNumber(int16_t& value);

  // True once a read failed (not a number, or a read error); later reads then do nothing.
  bool Failed() const { return failed_; }

 private:
  // The byte at the reading position, or -1 at the end of the file (or at a Ctrl-Z).
  int Peek();
  void Advance() { ++pos_; }
  // Moves past the line end at the reading position, if there is one.
  void EndLine();
  // Moves past the current line and its end, keeping its first 255 bytes in line when given.
  void TakeLine(Text* line);

  Source source_;
  std::unique_ptr<char[]> buffer_;  // kChunk bytes
  std::size_t size_ = 0;            // of them read
  std::size_t pos_ = 0;
  std::size_t bytesRead_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace doorkit
