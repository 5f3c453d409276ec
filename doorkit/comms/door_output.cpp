// Dual output: every text to the local screen first, then to the caller.
#include "doorkit/comms/door_output.hpp"

#include <charconv>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/local_ansi_writer.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/screen/pc_colours.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {
// Every text goes this way, DoorPrint's at every key: made part of each.
[[gnu::always_inline]] inline void SendToCaller(std::string_view text) {
  // CallerView models the caller's screen, and DoorWhere reads its cursor. Text sent without
  // passing here first would leave that model behind the real terminal.
  CallerView().Follow(text);
  TxPutText(text);
}
}  // namespace

// Sends without asking LocalMode, so the functions here that use it check that first.
void RemoteSendText(std::string_view text) {
  SendToCaller(text);
}

void DoorPrint(std::string_view text) {
  LocalWriter().Write(text);
  if (!LocalMode()) SendToCaller(text);
}

void DoorPrintLine(std::string_view text) {
  DoorPrint(text);
  // Read after the text, which may itself change the colour. The line break goes out in grey on
  // black, then the attribute is split again: 0x1E returns as foreground 14, background 1. Without
  // ANSI both colour calls do nothing and only the break is sent.
  uint8_t a = platform::Current().console->TextAttr();
  DoorSetColour(7, 0);
  LocalWriter().Write("\r\n");
  if (!LocalMode()) RemoteSendText("\r\n");
  DoorSetColour(a & 0x0F, a >> 4);
}

void DoorPrintNumber(int32_t number) {
  DoorPrintLine(std::to_string(number));
}

void AnsiSequence::AppendNumber(int number) {
  char* const end = bytes_.data() + bytes_.size();
  auto [at, error] = std::to_chars(bytes_.data() + size_, end, number);
  // A number that does not fit is left off whole, since size_ moves only on success; Append keeps
  // the part of a text that fits.
  if (error == std::errc()) size_ = static_cast<std::size_t>(at - bytes_.data());
}

AnsiSequence AnsiColourSequence(uint8_t attribute) {
  AnsiSequence s;
  // The leading 0 clears blink and bold left by an earlier colour, so the sequence holds whatever
  // came before. 0x1E adds ;1 for bit 3, then ;33 and ;44.
  s.Append("\x1b[0");
  if (attribute & 0x80) s.Append(";5");
  if (attribute & 0x08) s.Append(";1");
  s.Append(";3");
  s.Append(static_cast<char>('0' + platform::PcToAnsiColour(attribute)));
  s.Append(";4");
  s.Append(static_cast<char>('0' + platform::PcToAnsiColour(attribute >> 4)));
  s.Append('m');
  return s;
}

Text AnsiColourCode(uint8_t attribute) {
  return Text(AnsiColourSequence(attribute).View());
}

void DoorSetColour(int16_t foreground, int16_t background) {
  if (!Session().ansiEnabled) return;
  // Bit 3 of the background lands on the blink bit: 15 and 9 make 0x9F, sent as 0;5;1;37;44.
  auto a = static_cast<uint8_t>((foreground | (background << 4)) & 0xFF);
  const AnsiSequence s = AnsiColourSequence(a);
  LocalWriter().WriteColour(a, s.View());
  if (!LocalMode()) {
    CallerView().FollowColour(a, s.View());
    TxPutText(s.View());
  }
}

int16_t DoorForeground() {
  return platform::Current().console->TextAttr() & 0x0F;
}
int16_t DoorBackground() {
  // Keeps the blink bit, so 0x9F gives 9, which DoorSetColour takes back unchanged.
  return platform::Current().console->TextAttr() >> 4;
}

namespace {
std::string_view ClearText() {
  // ANSI.SYS homes the cursor on ESC[2J, VT100-style terminals (xterm, PuTTY) do not: the ESC[H
  // puts every caller's cursor where the local screen's is.
  return Session().ansiEnabled ? "\x1b[2J\x1b[H" : "\f";
}
}  // namespace

void DoorClearScreen() {
  DoorPrint(ClearText());
  DrawStatusLine(false);
}

void CallerSetColour(int16_t foreground, int16_t background) {
  // The local attribute stays as it was, so DoorForeground and DoorBackground do not report a
  // colour set here.
  if (!Session().ansiEnabled || LocalMode()) return;
  RemoteSendText(
      AnsiColourSequence(static_cast<uint8_t>((foreground | (background << 4)) & 0xFF)).View());
}

void CallerClearScreen() {
  if (!LocalMode()) RemoteSendText(ClearText());
}

AnsiSequence CursorPosition(int column, int row) {
  AnsiSequence s;
  s.Append("\x1b[");
  s.AppendNumber(row);
  s.Append(';');
  s.AppendNumber(column);
  s.Append('H');
  return s;
}

void DoorGotoXY(int16_t column, int16_t row) {
  if (!Session().ansiEnabled) return;
  const AnsiSequence s = CursorPosition(column, row);
  LocalWriter().WriteCursorPosition(column, row, s.View());
  if (!LocalMode()) {
    // The model gets the position along with the finished bytes, before they are sent, as
    // SendToCaller does for plain text.
    CallerView().FollowCursorPosition(column, row, s.View());
    TxPutText(s.View());
  }
}

DoorCursor DoorWhere() {
  const platform::Console& local = *platform::Current().console;
  const platform::Console& caller = CallerView().Screen();
  return {local.WhereX(), local.WhereY(), caller.WhereX(), caller.WhereY()};
}

void DoorGotoCursor(const DoorCursor& at, int columns, int rows) {
  if (!Session().ansiEnabled) return;
  // The offset is added to each screen's own place: with rows = 1, local 4,4 and caller 7,1 become
  // 4,5 and 7,2.
  const int localColumn = at.localColumn + columns;
  const int localRow = at.localRow + rows;
  LocalWriter().WriteCursorPosition(localColumn, localRow,
                                    CursorPosition(localColumn, localRow).View());
  if (!LocalMode()) {
    const int callerColumn = at.callerColumn + columns;
    const int callerRow = at.callerRow + rows;
    const AnsiSequence s = CursorPosition(callerColumn, callerRow);
    CallerView().FollowCursorPosition(callerColumn, callerRow, s.View());
    TxPutText(s.View());
  }
}

void LocalConsoleWrite(std::string_view text) {
  // Goes past CallerView, so the local cursor moves alone; this is how the two halves of a
  // DoorCursor come to differ.
  platform::Current().console->Write(text);
}

}  // namespace doorkit
