// Reading the painter's frames back into cells.
#include "platform/web/screen_frame_reader.hpp"

#include <charconv>
#include <vector>

#include "platform/charset/utf8.hpp"
#include "platform/screen/pc_colours.hpp"
#include "platform/web/node_status.hpp"

namespace platform::web {

namespace {

// Interprets the painter's bytes as a small terminal would: Feed hands each byte to the handler of
// the current state, which puts a glyph into a cell, counts a bell or collects a sequence for
// Dispatch to run. State, parameters and a half-read UTF-8 character stay in the object, so a
// frame may be cut between any two bytes. Put and the erase mark the rows they touch, and
// TakeChangedRows hands the marks over and clears them. This cap bounds the parameter text in
// bytes, so an endless sequence cannot grow it.
constexpr std::size_t kMaxParams = 32;

}  // namespace

void ScreenFrameReader::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::kGround:
        Ground(b);
        break;
      case State::kEscape:
        if (b == '[') {
          params_.clear();
          state_ = State::kCsi;
        } else {
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
        Csi(b);
        break;
      case State::kUtf8:
        Utf8(b);
        break;
    }
  }
}

void ScreenFrameReader::Ground(uint8_t b) {
  if (b == 0x18) return;  // CAN: the start of a full redraw
  if (b == 0x07) {
    ++bells_;
  } else if (b == 0x1B) {
    state_ = State::kEscape;
  } else if (b >= 0x20 && b < 0x80) {
    Put(b);
  } else if (b >= 0x80) {
    if (utf8_.Feed(b) == Utf8StreamDecoder::Step::kPending) {
      state_ = State::kUtf8;
    } else {
      Put(kReplacementCharacter);
    }
  }
}

void ScreenFrameReader::Utf8(uint8_t b) {
  switch (utf8_.Feed(b)) {
    case Utf8StreamDecoder::Step::kPending:
      return;
    case Utf8StreamDecoder::Step::kCharacter:
      state_ = State::kGround;
      Put(utf8_.CodePoint());
      return;
    case Utf8StreamDecoder::Step::kInvalid:
    case Utf8StreamDecoder::Step::kBroken:
      state_ = State::kGround;
      Put(kReplacementCharacter);
      // The byte that broke the character is read afresh, as it may be a glyph or start a
      // sequence. The state is reset first because Ground may move it on.
      Ground(b);
      return;
  }
}

void ScreenFrameReader::Csi(uint8_t b) {
  if (b >= 0x40 && b <= 0x7E) {
    state_ = State::kGround;
    Dispatch(b);
  } else if (b >= 0x20 && b < 0x40) {
    // Bytes past the cap are dropped, but the sequence still runs to its final byte, so its tail
    // is not painted as text.
    if (params_.size() < kMaxParams) params_ += static_cast<char>(b);
  } else {
    state_ = State::kGround;  // a control in the middle: the sequence is broken
  }
}

// Skips index semicolons to reach the field. With "5;12", index 1 gives 12 and index 2 the
// fallback, as does a field that is empty, overflows or is not wholly a number.
int ScreenFrameReader::Parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = params_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  std::size_t end = params_.find(';', start);
  std::string_view text = std::string_view(params_).substr(start, end - start);
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() ? value : fallback;
}

void ScreenFrameReader::Dispatch(uint8_t final) {
  switch (final) {
    case 'H':  // CUP -- Cursor Position
      y_ = Parameter(0, 1);
      x_ = Parameter(1, 1);
      // Only the lower bound is enforced here; Put drops glyphs outside the grid, as after
      // 999;999.
      if (y_ < 1) y_ = 1;
      if (x_ < 1) x_ = 1;
      cursorX_ = x_;
      cursorY_ = y_;
      break;
    case 'm':  // SGR -- Select Graphic Rendition
      Sgr();
      break;
    case 'J':  // ED -- Erase in Display (the painter only clears it all)
      if (Parameter(0, 0) == 2) {
        cells_.fill(ScreenCell{U' ', pen_});
        changed_ = (1u << kFrameRows) - 1;
      }
      break;
    case 'h':  // DECTCEM -- cursor shown
    case 'l':  // and hidden
      if (params_ == "?25") cursorVisible_ = final == 'h';
      break;
    default:
      break;
  }
}

void ScreenFrameReader::Sgr() {
  std::vector<int> codes;
  for (std::size_t i = 0;; ++i) {
    int code = Parameter(i, -1);
    // Codes before a missing or unreadable field still apply; with none, the sequence counts as a
    // reset.
    if (code < 0) break;
    codes.push_back(code);
  }
  if (codes.empty()) codes.push_back(0);
  for (int code : codes) {
    if (code == 0) {
      pen_ = 0x07;
    } else if (code >= 30 && code <= 37) {
      // The mask clears the bright bit as well, so a plain colour ends an earlier bright one.
      pen_ = static_cast<uint8_t>((pen_ & 0xF0) | AnsiToPcColour(code - 30));
    } else if (code >= 90 && code <= 97) {
      pen_ = static_cast<uint8_t>((pen_ & 0xF0) | 8 | AnsiToPcColour(code - 90));
    } else if (code >= 40 && code <= 47) {
      // 0x8F keeps blink and foreground: 0x9E becomes 0x8E before the new background goes in.
      pen_ = static_cast<uint8_t>((pen_ & 0x8F) | (AnsiToPcColour(code - 40) << 4));
    } else if (code == 5) {
      pen_ |= 0x80;
    }
  }
}

void ScreenFrameReader::Put(char32_t glyph) {
  if (x_ >= 1 && x_ <= kFrameColumns && y_ >= 1 && y_ <= kFrameRows) {
    ScreenCell& cell = cells_[(y_ - 1) * kFrameColumns + (x_ - 1)];
    ScreenCell now{glyph, pen_};
    // Repainting a cell with what it already holds leaves its row unmarked.
    if (cell != now) {
      cell = now;
      changed_ |= 1u << (y_ - 1);
    }
  }
  // There is no wrap: past column 80 glyphs are dropped until the cursor is placed again.
  ++x_;
  cursorX_ = x_;
}

uint32_t ScreenFrameReader::TakeChangedRows() {
  uint32_t rows = changed_;
  changed_ = 0;
  return rows;
}

int ScreenFrameReader::TakeBells() {
  int bells = bells_;
  bells_ = 0;
  return bells;
}

// The row must be 1 to 25, since At does not check it.
std::string RowJson(const ScreenFrameReader& screen, int y) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string glyphs;
  std::string attrs;
  for (int x = 1; x <= kFrameColumns; ++x) {
    const ScreenCell& cell = screen.At(x, y);
    AppendUtf8(glyphs, cell.glyph);
    attrs += kHex[cell.attr >> 4];
    attrs += kHex[cell.attr & 15];
  }
  return "[" + std::to_string(y) + "," + JsonString(glyphs) + ",\"" + attrs + "\"]";
}

}  // namespace platform::web
