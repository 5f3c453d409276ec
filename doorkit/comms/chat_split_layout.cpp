// The split layout of a chat: the sysop's pane above the divider, the caller's below, each with
// its own cursor and colour, word wrap and a scroll that keeps four lines.
#include <array>
#include <optional>

#include "doorkit/comms/caller_input_filter.hpp"
#include "doorkit/comms/chat_layouts.hpp"
#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr int16_t kSysopColour = 15;
constexpr int16_t kCallerColour = 11;
constexpr int kDividerRow = 11;
constexpr int kPaneRows = 10;
constexpr int kKeptRows = 4;
// A pane line holds 79 characters; the cursor in column 80 means the line is full.
constexpr int kLineLength = 79;
constexpr int kFullColumn = 80;

struct PaneShape {
  int16_t colour;
  int firstRow;
  int restartRow;    // where typing goes on after a scroll
  int firstKeptRow;  // the first of the four rows a scroll keeps
  int LastRow() const { return firstRow + kPaneRows - 1; }
};

constexpr PaneShape kSysopShape{kSysopColour, 1, 5, 7};
constexpr PaneShape kCallerShape{kCallerColour, 12, 16, 18};

struct Pane {
  const PaneShape* shape;
  int column = 1;
  int row = 1;
};

enum class Side { kNone, kSysop, kCaller };

void DrawLayout() {
  // The terminal answered as ANSI, and ED clears it where a form feed would only feed a line.
  DoorPrint("\x1b[2J");
  DoorGotoXY(1, kDividerRow);
  DoorSetColour(14, 0);
  Text bar;
  for (int i = 0; i < platform::kScreenColumns; ++i) bar += "═"_cp;
  DoorPrint(bar);
  DoorGotoXY(33, kDividerRow);
  DoorPrint("[");
  DoorSetColour(10, 0);
  DoorPrint(" Chat Mode ");
  DoorSetColour(14, 0);
  DoorPrint("]");
  DoorGotoXY(1, 1);
  DoorSetColour(kSysopColour, 0);
}

void NewLine(Pane& pane) {
  pane.row += 1;
  pane.column = 1;
  if (pane.row > pane.shape->LastRow()) {
    ChatScrollPane(pane.shape->colour);
    pane.row = pane.shape->restartRow;
  }
  DoorGotoXY(static_cast<int16_t>(pane.column), static_cast<int16_t>(pane.row));
}

void TypeIntoPane(Pane& pane, uint8_t k) {
  if (k == '\r' || (k == ' ' && pane.column == kLineLength)) {
    NewLine(pane);
  } else if (k == '\b') {
    if (pane.column != 1) {
      DoorPrint("\b \b");
      --pane.column;
    }
  } else if (pane.column != kFullColumn) {
    DoorPrint(Text(1, static_cast<char>(k)));
    ++pane.column;
  } else {
    // The line is full: what was typed is read back from the screen, so both sides agree.
    std::array<uint8_t, platform::kScreenColumns * 2> cells{};
    auto row = static_cast<int16_t>(pane.row);
    SaveScreenBlock(1, row, platform::kScreenColumns, row, cells.data());
    Text line;
    for (int x = 0; x < kLineLength; ++x) line += static_cast<char>(cells[x * 2]);
    Text carried = ChatWrapWord(line, k);
    NewLine(pane);
    DoorPrint(carried);
    pane.column = static_cast<int>(carried.size()) + 1;
  }
}

// Takes one key or byte as a key wait would (status line redrawn, carrier tested), but without
// the key wait's own waiting: after a hot key the loop looks at both sides again, so the caller's
// next byte is never taken for the sysop's, and no idle or time limit acts in a chat.
uint8_t TakeInput(bool local) {
  DrawStatusLine(false);
  if (!LocalMode() && !CarrierPresent()) {
    DoorGetKey();  // ends the call with the carrier message
    EndRun(0, LineGoneCause());
  }
  return local ? SysopKey() : static_cast<uint8_t>(RxGet());
}

}  // namespace

Text ChatWrapWord(Text& line, uint8_t k) {
  if (k == ' ') return {};
  auto space = line.rfind(' ');
  if (space == Text::npos) {
    DoorPrintLine("");
    return Text(1, static_cast<char>(k));
  }
  Text erase;
  for (std::size_t i = space; i < line.size(); ++i) erase += "\b \b";
  DoorPrint(erase);
  Text carried = line.substr(space + 1);
  carried += static_cast<char>(k);
  line.resize(space);
  return carried;
}

void ChatScrollPane(int16_t colour) {
  const PaneShape& shape = colour == kSysopColour ? kSysopShape : kCallerShape;
  std::array<uint8_t, kKeptRows * platform::kScreenColumns * 2> rows{};
  SaveScreenBlock(1, static_cast<int16_t>(shape.firstKeptRow), platform::kScreenColumns,
                  static_cast<int16_t>(shape.firstKeptRow + kKeptRows - 1), rows.data());
  DoorGotoXY(1, static_cast<int16_t>(shape.firstRow));
  for (int i = 0; i < kPaneRows; ++i) DoorPrintLine("\x1b[K");
  DoorGotoXY(1, static_cast<int16_t>(shape.firstRow));
  DoorSetColour(colour, 0);
  // Characters only: the kept lines come back in the pane's colour, wrapping after column 80.
  Text text;
  for (std::size_t i = 0; i < rows.size(); i += 2) text += static_cast<char>(rows[i]);
  DoorPrint(text);
}

void RunSplitLayout(const ChatEntry& entry) {
  DrawLayout();
  Pane sysop{&kSysopShape, 1, kSysopShape.firstRow};
  Pane caller{&kCallerShape, 1, kCallerShape.firstRow};
  Side current = Side::kNone;
  CallerInputFilter fromCaller(InputField::kChat);
  auto makeCurrent = [&current](Side side, const Pane& pane) {
    if (current == side) return;
    current = side;
    DoorSetColour(pane.shape->colour, 0);
    DoorGotoXY(static_cast<int16_t>(pane.column), static_cast<int16_t>(pane.row));
  };
  for (;;) {
    EndRunIfAsked(LocalMode());
    if (platform::Current().keyboard->KeyPressed()) {
      uint8_t k = TakeInput(true);
      if (k == kFormFeed || k == 0) continue;
      makeCurrent(Side::kSysop, sysop);
      if (k == kEsc) break;
      TypeIntoPane(sysop, k);
    } else if (!LocalMode() && RxReady()) {
      // The caller's bytes are text and the pane's keys only: only the sysop ends a chat.
      std::optional<uint8_t> k =
          fromCaller.Take(TakeInput(false), platform::Current().clock->MonotonicMs());
      if (!k) continue;
      makeCurrent(Side::kCaller, caller);
      TypeIntoPane(caller, *k);
    } else if (!LocalMode() && !CarrierPresent()) {
      TakeInput(false);  // a caller who hangs up while nobody types: ends the call now
    } else {
      DoorWaitForInput(std::nullopt);
    }
  }
  SetChatActive(false);
  DoorSetColour(entry.foreground, entry.background);
  DoorClearScreen();
  RepaintScreen(entry.image, entry.callerImage);
}

}  // namespace doorkit
