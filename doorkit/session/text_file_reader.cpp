// The text-file rules of the configuration and the drop files.
#include "doorkit/session/text_file_reader.hpp"

#include <algorithm>
#include <memory>

#include "platform/system/file_access.hpp"

namespace doorkit {

namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kChunk = 4096;
// No configuration or drop file comes near this; a file that does (a device, a runaway
// generator) is treated as unreadable instead of being read for ever.
constexpr std::size_t kMaxFileBytes = 16u << 20;
constexpr std::size_t kMaxNumberBytes = 32;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > int64_t{1} << 31) return std::nullopt;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t NumberOrZero(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  return ParseNumber(text.substr(start)).value_or(0);
}

TextFileReader::TextFileReader(Source source) : source_(std::move(source)) {}

TextFileReader::TextFileReader(platform::InputFile& file)
    : source_([&file](char* buffer, std::size_t size) { return file.Read(buffer, size); }) {}

TextFileReader TextFileReader::FromBytes(std::string_view bytes) {
  auto data = std::make_shared<std::string>(bytes);
  auto offset = std::make_shared<std::size_t>(0);
  return TextFileReader([data, offset](char* buffer, std::size_t size) -> std::ptrdiff_t {
    std::size_t n = std::min(size, data->size() - *offset);
    data->copy(buffer, n, *offset);
    *offset += n;
    return static_cast<std::ptrdiff_t>(n);
  });
}

int TextFileReader::Peek() {
  if (ended_) return -1;
  if (pos_ == size_) {
    // Made at the first read and never cleared: every byte read over it is written first.
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kChunk);
    std::ptrdiff_t n = source_(buffer_.get(), kChunk);
    pos_ = 0;
    if (n <= 0 || bytesRead_ + static_cast<std::size_t>(n) > kMaxFileBytes) {
      size_ = 0;
      ended_ = true;
      if (n != 0) failed_ = true;  // a read error, or a file far too long to be one of ours
      return -1;
    }
    bytesRead_ += static_cast<std::size_t>(n);
    size_ = static_cast<std::size_t>(n);
  }
  char c = buffer_[pos_];
  if (c == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

void TextFileReader::EndLine() {
  int c = Peek();
  if (c == kLf) {
    Advance();
  } else if (c == kCr) {
    Advance();
    if (Peek() == kLf) Advance();
  }
}

void TextFileReader::TakeLine(Text* line) {
  // A run of the buffer at a time: up to the line end, a Ctrl-Z or the end of what is read.
  while (Peek() >= 0) {
    const char* begin = buffer_.get() + pos_;
    const char* end = buffer_.get() + size_;
    const char* stop = begin;
    while (stop != end && *stop != kCr && *stop != kLf && *stop != kCtrlZ) ++stop;
    const auto run = static_cast<std::size_t>(stop - begin);
    if (line != nullptr) line->append(begin, std::min(run, kMaxTextField - line->size()));
    pos_ += run;
    if (stop != end) break;
  }
  EndLine();
}

void TextFileReader::ReadLine(Text& field) {
  if (failed_) return;
  Text line;
  TakeLine(&line);
  if (!failed_) field = std::move(line);
}

void TextFileReader::SkipLines(int count) {
  for (int i = 0; i < count && !failed_; ++i) TakeLine(nullptr);
}

void TextFileReader::ReadNumber(int32_t& value) {
  if (failed_) return;
  int c = Peek();
  while (c >= 0 && c <= ' ') {
    Advance();
    c = Peek();
  }
  std::string word;
  while (c > ' ' && word.size() < kMaxNumberBytes) {
    word += static_cast<char>(c);
    Advance();
    c = Peek();
  }
  if (failed_) return;
  if (word.empty()) {
    value = 0;  // the file ended: 0, and no failure
    return;
  }
  std::optional<int32_t> number = ParseNumber(word);
  if (!number) {
    failed_ = true;
    return;
  }
  SkipLines(1);
  if (!failed_) value = *number;
}

void TextFileReader::ReadNumber(int16_t& value) {
  if (failed_) return;
  int32_t wide = value;
  ReadNumber(wide);
  if (!failed_) value = static_cast<int16_t>(wide);
}

}  // namespace doorkit
