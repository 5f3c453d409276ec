// The local ANSI interpreter: a small state machine over the pending sequence.
#include "doorkit/comms/local_ansi_writer.hpp"

#include <algorithm>

#include "platform/screen/pc_colours.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The bytes the interpreter acts on itself outside a sequence: ESC, NUL, BS, TAB, FF and DEL;
// every other byte goes to the console as it is. Worked out, not looked up: every byte of every
// text takes this test, and a table would be data to fetch for it.
constexpr uint32_t kControlsActedOn =
    1U << 0x1B | 1U << 0x00 | 1U << 0x08 | 1U << 0x09 | 1U << 0x0C;
bool EndsARun(uint8_t c) {
  return c < 0x20 ? ((kControlsActedOn >> c) & 1U) != 0 : c == kDelete;
}
// What a sequence collects as a parameter.
bool IsParameter(uint8_t c) {
  return IsDigit(c) || c == ';';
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

// Made at compile time: every text the door prints goes through it.
PARLEYBOX_CONSTINIT LocalAnsiWriter gLocalWriter;

bool LocalAnsiWriter::IsPlain(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return EndsARun(static_cast<uint8_t>(c)); });
}

void LocalAnsiWriter::Write(uint8_t c) {
  if (pendingSize_ == 0) {
    Ground(c);
  } else {
    InSequence(c);
  }
}

void LocalAnsiWriter::Write(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    if (pendingSize_ != 0) [[unlikely]] {
      InSequence(static_cast<uint8_t>(*p++));
      continue;
    }
    const char* run = p;
    while (run != end && !EndsARun(static_cast<uint8_t>(*run))) ++run;
    if (run != p) {
      ConsoleText(std::string_view(p, static_cast<std::size_t>(run - p)));
      p = run;
      continue;
    }
    const auto c = static_cast<uint8_t>(*p);
    if (c == kEsc) {
      if (const char* after = WholeSequence(p, end)) {
        p = after;
        continue;
      }
    }
    ++p;
    ActOn(c);
  }
}

const char* LocalAnsiWriter::WholeSequence(const char* p, const char* end) {
  // What the bytes one by one would collect, to the same bound, read where it lies.
  if (end - p < 4 || static_cast<uint8_t>(p[0]) != kEsc || p[1] != '[' ||
      !IsDigit(static_cast<uint8_t>(p[2]))) {
    return nullptr;
  }
  const char* final = p + 3;
  while (final != end && IsParameter(static_cast<uint8_t>(*final))) ++final;
  if (final == end) return nullptr;
  const auto length = std::min(static_cast<std::size_t>(final - p - 2), kMaxPending - 2);
  Finish(static_cast<uint8_t>(*final), std::string_view(p + 2, length));
  return final + 1;
}

void LocalAnsiWriter::InSequence(uint8_t c) {
  if (pendingSize_ == 1) {
    AfterEsc(c);
  } else if (pendingSize_ == 2) {
    AfterBracket(c);
  } else {
    Collecting(c);
  }
}

void LocalAnsiWriter::Ground(uint8_t c) {
  if (EndsARun(c)) {
    ActOn(c);
  } else {
    console_->Write(c);
  }
}

void LocalAnsiWriter::ActOn(uint8_t c) {
  // An echo's erase is the one that comes at every key; the others are rare.
  if (c == kBackspace || c == kDelete) {
    platform::Console& con = *console_;
    if (con.WhereX() == 1) return;
    con.Write('\b');
    con.Write(' ');
    con.Write('\b');
    return;
  }
  ActOnRare(c);
}

void LocalAnsiWriter::ActOnRare(uint8_t c) {
  platform::Console& con = *console_;
  switch (c) {
    case kEsc:
      pending_[0] = static_cast<char>(kEsc);
      pendingSize_ = 1;
      return;
    case 0x09:
      con.Write(' ');
      while ((con.WhereX() - 1) % 8 != 0) con.Write(' ');
      return;
    case 0x0C:
      con.ClearWindow();
      return;
    default:  // NUL
      return;
  }
}

void LocalAnsiWriter::AfterEsc(uint8_t c) {
  if (c == '[') {
    pending_[pendingSize_++] = '[';
  } else if (c == kEsc) {
    console_->Write(kEsc);
  } else {
    console_->Write(kEsc);
    console_->Write(c);
    pendingSize_ = 0;
  }
}

void LocalAnsiWriter::AfterBracket(uint8_t c) {
  platform::Console& con = *console_;
  if (IsDigit(c)) {
    pending_[pendingSize_++] = static_cast<char>(c);
    return;
  }
  pendingSize_ = 0;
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
  if (IsParameter(c)) {
    if (pendingSize_ < kMaxPending) pending_[pendingSize_++] = static_cast<char>(c);
    return;
  }
  // Finish reads the parameters where they lie: nothing writes to the buffer before it returns.
  const std::string_view params(pending_.data() + 2, pendingSize_ - 2);
  pendingSize_ = 0;
  Finish(c, params);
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
  // Each number acts on what the one before left; the console takes the result.
  uint8_t a = console_->TextAttr();
  for (;;) {
    const unsigned n = ReadNumber(params);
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
    if (params.empty() || params.front() != ';') break;
    params.remove_prefix(1);
  }
  console_->SetTextAttr(a);
}

}  // namespace doorkit
