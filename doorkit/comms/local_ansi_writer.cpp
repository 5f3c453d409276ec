// The local ANSI interpreter: a small state machine over the pending sequence.
#include "doorkit/comms/local_ansi_writer.hpp"

#include "platform/screen/pc_colours.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxPending = 255;

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Takes the run of digits at the front of the text as an unsigned 16-bit value; none reads as 0.
unsigned ReadNumber(std::string_view& text) {
  unsigned value = 0;
  while (!text.empty() && IsDigit(static_cast<uint8_t>(text.front()))) {
    value = (value * 10 + static_cast<unsigned>(text.front() - '0')) & 0xFFFF;
    text.remove_prefix(1);
  }
  return value;
}

}  // namespace

LocalAnsiWriter& LocalWriter() {
  static LocalAnsiWriter writer(*platform::Current().console);
  writer.Bind(*platform::Current().console);
  return writer;
}

void LocalAnsiWriter::Write(uint8_t c) {
  if (pending_.empty()) {
    Ground(c);
  } else if (pending_.size() == 1) {
    AfterEsc(c);
  } else if (pending_.size() == 2) {
    AfterBracket(c);
  } else {
    Collecting(c);
  }
}

void LocalAnsiWriter::Ground(uint8_t c) {
  platform::Console& con = *console_;
  switch (c) {
    case kEsc:
      pending_.assign(1, static_cast<char>(kEsc));
      return;
    case 0x00:
      return;
    case 0x08:
    case 0x7F:
      if (con.WhereX() == 1) return;
      con.Write("\b \b");
      return;
    case 0x09:
      con.Write(' ');
      while ((con.WhereX() - 1) % 8 != 0) con.Write(' ');
      return;
    case 0x0C:
      con.ClearWindow();
      return;
    default:
      con.Write(c);
  }
}

void LocalAnsiWriter::AfterEsc(uint8_t c) {
  if (c == '[') {
    pending_ += '[';
  } else if (c == kEsc) {
    console_->Write(kEsc);
  } else {
    console_->Write(kEsc);
    console_->Write(c);
    pending_.clear();
  }
}

void LocalAnsiWriter::AfterBracket(uint8_t c) {
  platform::Console& con = *console_;
  if (IsDigit(c)) {
    pending_ += static_cast<char>(c);
    return;
  }
  pending_.clear();
  switch (c) {
    case 's':  // SCP -- save cursor position
      savedX_ = con.WhereX();
      savedY_ = con.WhereY();
      break;
    case 'u':  // RCP -- restore cursor position
      con.GotoXY(savedX_, savedY_);
      break;
    case 'K':  // EL -- erase to end of line
      con.ClearToEndOfLine();
      break;
    case 'H':  // CUP -- cursor home
    case 'F':
      con.GotoXY(1, 1);
      break;
    case 'A':  // CUU -- cursor up
      MoveTo(con.WhereX(), con.WhereY() - 1L);
      break;
    case 'B':  // CUD -- cursor down
      MoveTo(con.WhereX(), con.WhereY() + 1L);
      break;
    case 'C':  // CUF -- cursor forward
      MoveTo(con.WhereX() + 1L, con.WhereY());
      break;
    case 'D':  // CUB -- cursor back
      MoveTo(con.WhereX() - 1L, con.WhereY());
      break;
    default:  // ';', 'm', 'J' and the rest drop the sequence
      break;
  }
}

void LocalAnsiWriter::Collecting(uint8_t c) {
  if (IsDigit(c) || c == ';') {
    if (pending_.size() < kMaxPending) pending_ += static_cast<char>(c);
    return;
  }
  std::string params = pending_.substr(2);
  pending_.clear();
  Finish(c, params);
}

void LocalAnsiWriter::MoveTo(long x, long y) {
  // Go to ignores targets outside the window; nothing is clamped.
  if (x < 1 || y < 1 || x > 80 || y > 25) return;
  console_->GotoXY(static_cast<int>(x), static_cast<int>(y));
}

void LocalAnsiWriter::Finish(uint8_t final, std::string_view params) {
  platform::Console& con = *console_;
  switch (final) {
    case 'H':  // CUP -- cursor position
    case 'F': {
      long row = ReadNumber(params);
      if (!params.empty() && params.front() == ';') {
        params.remove_prefix(1);
        if (!params.empty() && IsDigit(static_cast<uint8_t>(params.front()))) {
          long column = ReadNumber(params);
          MoveTo(column, row);
        }
      } else {
        MoveTo(1, row);
      }
      break;
    }
    case 'A':  // CUU -- cursor up n
      MoveTo(con.WhereX(), con.WhereY() - static_cast<long>(ReadNumber(params)));
      break;
    case 'B':  // CUD -- cursor down n
      MoveTo(con.WhereX(), con.WhereY() + static_cast<long>(ReadNumber(params)));
      break;
    case 'C':  // CUF -- cursor forward n
      MoveTo(con.WhereX() + static_cast<long>(ReadNumber(params)), con.WhereY());
      break;
    case 'D':  // CUB -- cursor back n
      MoveTo(con.WhereX() - static_cast<long>(ReadNumber(params)), con.WhereY());
      break;
    case 'J':  // ED -- erase display, only the whole-window form
      if (ReadNumber(params) == 2) con.ClearWindow();
      break;
    case 'm':  // SGR -- select graphic rendition
      SelectGraphicRendition(params);
      break;
    default:
      break;
  }
}

void LocalAnsiWriter::SelectGraphicRendition(std::string_view params) {
  platform::Console& con = *console_;
  for (;;) {
    unsigned n = ReadNumber(params);
    uint8_t a = con.TextAttr();
    if (n == 0) {
      a = 7;
    } else if (n == 1) {
      a |= 0x08;
    } else if (n == 5) {
      a |= 0x80;
    } else if (n >= 30 && n <= 37) {
      a = static_cast<uint8_t>((a & 0xF8) | platform::AnsiToPcColour(n - 30));
    } else if (n >= 40 && n <= 47) {
      a = static_cast<uint8_t>((a & 0x8F) | (platform::AnsiToPcColour(n - 40) << 4));
    }
    con.SetTextAttr(a);
    if (params.empty() || params.front() != ';') return;
    params.remove_prefix(1);
  }
}

}  // namespace doorkit
