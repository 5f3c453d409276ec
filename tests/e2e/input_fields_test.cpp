// Every byte and every escape sequence a caller may send, typed into each of the door's input
// fields (a line, the password, a number): the field shows only what it may hold, the rest of the
// screen stays as the door drew it, the sysop's terminal shows what the caller's does, and no bell
// rings; a code page letter never enters a line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "test_support/caller_sequences.hpp"
#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

enum class Field { kLine, kPassword, kNumber };

constexpr char kCtrlX = '\x18';  // erases a line
constexpr char kSub = '\x1a';    // ends any sequence under way, and no field takes it

struct Cells {
  std::array<uint8_t, 23 * 80> chars{};
  std::array<uint8_t, 23 * 80> attrs{};
};

Cells CellsOf(const TerminalScreen& screen) {
  Cells cells;
  for (int y = 1; y <= 23; ++y) {
    for (int x = 1; x <= 80; ++x) {
      cells.chars[(y - 1) * 80 + x - 1] = screen.CharAt(x, y);
      cells.attrs[(y - 1) * 80 + x - 1] = screen.AttrAt(x, y);
    }
  }
  return cells;
}

class InputFields : public Scenario, public ::testing::WithParamInterface<Field> {
 protected:
  // Starts the call and waits at the field, empty: its row, and the column its text begins.
  void ReachTheField() {
    DoorSettings settings{
        .chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes};
    if (GetParam() == Field::kPassword) settings.isRestricted = 1;
    if (GetParam() == Field::kNumber) settings.editSecLevel = 0;
    StartCall("Ada Lovelace", 10, true, settings);
    ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
    rig.CallerTypes("\r");
    if (GetParam() != Field::kPassword) {
      ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
    }
    if (GetParam() == Field::kLine) rig.CallerTypes("c");
    if (GetParam() == Field::kNumber) OpenTheNumberField();
    ASSERT_TRUE(rig.WaitForSysop(Label())) << rig.Describe();
    ASSERT_TRUE(ScreensAgree());
    for (int y = 1; y <= 23 && fieldRow == 0; ++y) {
      auto at = rig.sysop.Row(y).find(Label());
      if (at != std::string::npos) {
        fieldRow = y;
        fieldColumn = static_cast<int>(at + Label().size()) + 2;  // after the label's blank
      }
    }
    ASSERT_TRUE(rig.WaitUntil([&] { return rig.sysop.CursorX() == fieldColumn; }))
        << rig.Describe();
  }

  std::string Label() const {
    switch (GetParam()) {
      case Field::kLine:
        return "[*>>";
      case Field::kPassword:
        return "PassWord :";
      case Field::kNumber:
        return "Enter New Edit SecLevel :";
    }
    return "";
  }

  // From the main menu: the editor, and its edit level's field.
  void OpenTheNumberField() {
    rig.CallerTypes("e");
    ASSERT_TRUE(rig.WaitForCaller("Change Edit SecLevel")) << rig.Describe();
    rig.CallerTypes("e");
  }

  // Sends the bytes, then SUB and a mark the field takes, and waits until both screens show it;
  // then checks what the field shows and the screen around it.
  void TypeIntoTheField(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    const Cells before = CellsOf(rig.sysop);
    const std::size_t sysopFrom = rig.sysopBytes.size();
    const char shown = GetParam() == Field::kPassword ? '*' : '#';
    rig.CallerTypes(bytes + kSub + "#");
    auto markShown = [&](const TerminalScreen& screen) {
      return screen.CursorY() == fieldRow && screen.CursorX() > fieldColumn &&
             screen.CharAt(screen.CursorX() - 1, fieldRow) == shown;
    };
    ASSERT_TRUE(rig.WaitUntil([&] { return markShown(rig.sysop) && markShown(rig.caller); }))
        << rig.Describe();
    ASSERT_TRUE(ScreensAgree());
    const Cells after = CellsOf(rig.sysop);
    for (int y = 1; y <= 23; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const int i = (y - 1) * 80 + x - 1;
        if (y == fieldRow && x >= fieldColumn) {
          const uint8_t c = after.chars[i];
          if (GetParam() == Field::kPassword) {
            EXPECT_TRUE(c == '*' || c == ' ') << "cell " << x << " holds " << int(c);
          } else {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "cell " << x << " holds " << int(c);
          }
          continue;
        }
        ASSERT_EQ(after.chars[i], before.chars[i]) << "cell (" << x << "," << y << ")\n"
                                                   << rig.Describe();
        ASSERT_EQ(after.attrs[i], before.attrs[i]) << "cell (" << x << "," << y << ")\n"
                                                   << rig.Describe();
      }
    }
    EXPECT_EQ(rig.sysopBytes.find('\a', sysopFrom), std::string::npos) << "the sysop's bell rang";
    ResetTheField();
  }

  // An empty field again: the line's Ctrl-X erases it; a number is ended and asked for anew.
  void ResetTheField() {
    if (GetParam() == Field::kNumber) {
      // The field ends, the editor's menu comes back, and its key opens the field again.
      rig.CallerTypes("\re");
      ASSERT_TRUE(rig.WaitUntil([&] {
        return rig.sysop.CursorY() == fieldRow && rig.sysop.CursorX() == fieldColumn &&
               rig.sysop.Row(fieldRow).size() < static_cast<std::size_t>(fieldColumn);
      })) << rig.Describe();
    } else {
      rig.CallerTypes(std::string(1, kCtrlX));
      ASSERT_TRUE(rig.WaitUntil([&] { return rig.sysop.CursorX() == fieldColumn; }))
          << rig.Describe();
    }
    ASSERT_TRUE(ScreensAgree());
  }

  int fieldRow = 0;
  int fieldColumn = 0;
};

TEST_P(InputFields, NothingACallerSendsActsOnEitherScreen) {
  ReachTheField();
  ASSERT_GT(fieldRow, 0) << rig.Describe();
  // Every byte, 32 at a time, but those that end the field.
  for (int first = 0; first < 256; first += 32) {
    std::string bytes;
    for (int b = first; b < first + 32; ++b) {
      if (b == '\r' || (GetParam() != Field::kNumber && b == 0x0E)) continue;
      bytes += static_cast<char>(b);
    }
    TypeIntoTheField(bytes, "bytes from " + std::to_string(first));
  }
  std::string sequences;
  for (const test_support::CallerSequence& s : test_support::CallerSequences())
    sequences += s.bytes;
  TypeIntoTheField(sequences, "the escape sequences");

  switch (GetParam()) {
    case Field::kLine:
      // A code page letter does not enter the reason the sysop is shown.
      rig.CallerTypes("Caf\x82 au lait\r");
      ASSERT_TRUE(rig.WaitForSysop("Reason : Caf au lait")) << rig.Describe();
      ASSERT_TRUE(rig.WaitForCaller("Press a Key!")) << rig.Describe();
      rig.CallerTypes(" ");
      break;
    case Field::kPassword:
      rig.CallerTypes("tulip\r");
      ASSERT_TRUE(rig.WaitForCaller("Correct!")) << rig.Describe();
      break;
    case Field::kNumber:
      rig.CallerTypes("\r");
      ASSERT_TRUE(rig.WaitForCaller("Change Edit SecLevel")) << rig.Describe();
      rig.CallerTypes("q");
      break;
  }
  ASSERT_TRUE(rig.WaitForCaller(GetParam() == Field::kNumber ? "Edit Settings" : "Quit to"))
      << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

// The one control a caller may send that acts: a form feed in the line chat clears the caller's
// screen and the sysop's window alike.
TEST_F(Scenario, ACallersFormFeedInTheLineChatClearsBothWindows) {
  StartCall("Ada Lovelace", 10, false,
            {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("c");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  rig.CallerTypes("Hello?\r");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!", kLongWait)) << rig.Describe();
  rig.SysopPressesF(10);
  // The terminal does not answer the ANSI query, so chat runs line by line.
  ASSERT_TRUE(rig.WaitForCaller("Chat mode entered..........", kLongWait)) << rig.Describe();
  rig.CallerTypes("ab");
  ASSERT_TRUE(rig.WaitForSysop("ab")) << rig.Describe();
  rig.CallerTypes("\fcd");
  ASSERT_TRUE(rig.WaitUntil([&] { return rig.caller.Row(1) == "cd" && rig.sysop.Row(1) == "cd"; }))
      << rig.Describe();
  ASSERT_TRUE(ScreensAgree());
  for (const TerminalScreen* screen : {&rig.caller, &rig.sysop}) {
    for (int y = 2; y <= 23; ++y) EXPECT_EQ(screen->Row(y), "") << y << "\n" << rig.Describe();
    EXPECT_EQ(screen->CursorY(), 1);
    EXPECT_EQ(screen->CursorX(), 3);
  }
  rig.SysopTypes("\x1b");
  ASSERT_TRUE(rig.WaitUntil(
      [&] { return !rig.caller.Contains("Chat mode") && rig.caller.Contains("Press a Key!"); },
      kLongWait))
      << rig.Describe();
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

std::string FieldName(const ::testing::TestParamInfo<Field>& info) {
  switch (info.param) {
    case Field::kLine:
      return "Line";
    case Field::kPassword:
      return "Password";
    case Field::kNumber:
      return "Number";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(EachField, InputFields,
                         ::testing::Values(Field::kLine, Field::kPassword, Field::kNumber),
                         FieldName);

}  // namespace
}  // namespace e2e
