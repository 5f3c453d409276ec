// The settings editor: each field's clamping or refusal, its labels, the save after every change,
// and the menu loop in both forms.
#include "app/settings_editor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_flags.hpp"
#include "app/chat_password.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_file.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/temp_directory.hpp"

namespace app {
namespace {

class SettingsEditorTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartRemote();
    LoadSettings();  // a new file with the defaults
    ClearScreen();
    Sent();
  }

  // The file holds exactly the in-memory record.
  void ExpectSaved() {
    EXPECT_EQ(std::filesystem::file_size(directory.path() / "PrlyBox.Dat"), 21u);
    ChatSettings onDisk;
    ReadSettingsRecord(1, onDisk);
    EXPECT_EQ(onDisk, Settings());
  }

  // Every label's colon stands in column 37.
  void ExpectLabel(int row, std::string_view label) {
    EXPECT_EQ(Row(row).substr(0, 38), std::string(label) + ": ") << "row " << row;
  }

  // What follows a label's colon and space on the row, without trailing blanks.
  std::string AfterLabel(int row) {
    return RowTrimmed(row).substr(std::min<std::size_t>(38, RowTrimmed(row).size()));
  }

  int64_t Now() { return fake.MonotonicMs(); }

  test_support::TempWorkingDirectory directory;
};

TEST_F(SettingsEditorTest, NumberFieldsClampAndSave) {
  struct Case {
    const char* typed;
    void (*edit)();
    int16_t ChatSettings::*field;
    int16_t before, stored;
    const char* current;  // the label of the current value, then its value, on row 4
    const char* shown;
    int newRow;  // where the new value's label stands
    const char* next;
  };
  const std::vector<Case> cases = {
      {"1", EditMinutes, &ChatSettings::minutesAllowed, 3, 2,
       "                    Current Minutes ", "3", 5, "   Enter New Minute Amount (2 - 30) "},
      {"45", EditMinutes, &ChatSettings::minutesAllowed, 3, 30,
       "                    Current Minutes ", "3", 5, "   Enter New Minute Amount (2 - 30) "},
      {"", EditMinutes, &ChatSettings::minutesAllowed, 9, 2, "                    Current Minutes ",
       "9", 5, "   Enter New Minute Amount (2 - 30) "},
      {"5", EditOpenClosed, &ChatSettings::isOpen, 0, 1, "                     Current Status ",
       "Closed", 6, "                 (1-Open, 0-Closed) "},
      {"-3", EditOpenClosed, &ChatSettings::isOpen, 2, 0, "                     Current Status ",
       "Closed", 6, "                 (1-Open, 0-Closed) "},
      {"1", EditRestriction, &ChatSettings::isRestricted, 0, 1,
       "                Current Restriction ", "Non-Restricted", 5,
       "   Restrict ParleyBox (1-Yes, 0-No) "},
      {"x", EditRestriction, &ChatSettings::isRestricted, 1, 0,
       "                Current Restriction ", "Restricted", 5,
       "   Restrict ParleyBox (1-Yes, 0-No) "},
      {"-1", EditSecLevel, &ChatSettings::editSecLevel, 20, 0,
       "              Current Edit SecLevel ", "20", 5, "            Enter New Edit SecLevel "},
      {"250", EditSecLevel, &ChatSettings::editSecLevel, 20, 250,
       "              Current Edit SecLevel ", "20", 5, "            Enter New Edit SecLevel "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.next << "<- '" << c.typed << "'");
    Settings().*c.field = c.before;
    ClearScreen();
    line->Receive(std::string(c.typed) + "\r");
    c.edit();

    EXPECT_EQ(Settings().*c.field, c.stored);
    ExpectSaved();
    ExpectLabel(4, c.current);
    EXPECT_EQ(AfterLabel(4), c.shown);
    ExpectLabel(c.newRow, c.next);
    EXPECT_EQ(AfterLabel(c.newRow), c.typed);
    if (c.newRow == 6) {
      EXPECT_EQ(RowTrimmed(5), "            Open or Close ParleyBox");
    }
  }
}

// A number field echoes only the text of a number could hold: no control byte, no escape
// sequence, nothing of the code page's upper half, so a caller acts on neither screen.
TEST_F(SettingsEditorTest, NumberFieldsEchoNothingButText) {
  doorkit::Session().ansiEnabled = true;
  Settings().editSecLevel = 20;
  ClearScreen();
  Sent();
  line->Receive("2\x07\x0c\x1b[2J\x1b[5;5H\x1b[31m\x82\x1b]0;t\x07\t\n5\r");
  EditSecLevel();
  EXPECT_EQ(Settings().editSecLevel, 25);
  ExpectLabel(4, "              Current Edit SecLevel ");
  EXPECT_EQ(AfterLabel(4), "20");
  ExpectLabel(5, "            Enter New Edit SecLevel ");
  EXPECT_EQ(AfterLabel(5), "25");
  // Between the field's colour and the line end, the caller got the two digits alone.
  std::string sent = Sent();
  EXPECT_NE(
      sent.find("Enter New Edit SecLevel \x1b[0;1;37;40m: \x1b[0;1;36;40m25\x1b[0;37;40m\r\n"),
      std::string::npos)
      << testing::PrintToString(sent);
}

TEST_F(SettingsEditorTest, MinutesApplyToTheRunningCall) {
  doorkit::StartSessionClock();
  doorkit::Session().timeLimit = 60;
  fake.Advance(4 * 60 * 1000);
  line->Receive("10\r");
  EditMinutes();
  EXPECT_EQ(doorkit::Session().timeLimit, 10);
  EXPECT_EQ(doorkit::MinutesLeft(), 6);
}

TEST_F(SettingsEditorTest, PasswordIsNormalisedAndNeverShown) {
  struct Case {
    const char* stored;
    const char* typed;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"TuLIP", "", "Tulip"},  // an empty reply keeps the password, inner letters lowered
           {"tulip", "RED ROSE", "Red Rose"},
           {"tulip", "abcdefghijklm", "abcdefghij"},
       }) {
    SCOPED_TRACE(c.typed);
    StorePassword(Settings(), c.stored);
    ClearScreen();
    Sent();
    line->Receive(std::string(c.typed) + "\r");
    EditPassword();

    EXPECT_EQ(StoredPassword(Settings()), c.expected);
    ExpectSaved();
    ExpectLabel(4, "                   Current Password ");
    EXPECT_EQ(AfterLabel(4), std::string(std::string_view(c.stored).size(), '*'));
    ExpectLabel(5, "                 Enter New Password ");
    std::string sent = Sent();
    EXPECT_EQ(sent.find(c.stored), std::string::npos) << "the stored password went out";
    if (*c.typed) {
      EXPECT_EQ(sent.find(std::string(c.typed, 3)), std::string::npos) << "echoed";
    }
  }
}

TEST_F(SettingsEditorTest, SongOutsideTheListIsRefused) {
  Settings().chatSong = 1;
  line->Receive("0\r27\r5\r");
  EditChatSong();

  EXPECT_EQ(Settings().chatSong, 5);
  ExpectSaved();
  std::string sent = Sent();
  std::size_t refusals = 0, lists = 0;
  for (std::size_t p = 0; (p = sent.find("1 - 26 ONLY !", p)) != std::string::npos; ++p) ++refusals;
  for (std::size_t p = 0; (p = sent.find("\x1b[2J", p)) != std::string::npos; ++p) ++lists;
  EXPECT_EQ(refusals, 2u);
  EXPECT_EQ(lists, 3u) << "the list is drawn afresh after each refusal";
  EXPECT_EQ(Now(), 2000);
  // The ANSI list ends on row 20 and the prompts follow two line ends later, on rows 22 and 23;
  // the line end after the number then scrolls the window by one row.
  ExpectLabel(21, "                       Current Song ");
  EXPECT_EQ(AfterLabel(21), "Sweet Child 'o Mine");
  ExpectLabel(22, "                     Enter New Song ");
  EXPECT_EQ(AfterLabel(22), "5");
}

TEST_F(SettingsEditorTest, PlainSongListAndATuneBeyondTheTable) {
  doorkit::Session().ansiEnabled = false;
  Settings().chatSong = 27;
  line->Receive("2\r");
  EditChatSong();
  EXPECT_EQ(Settings().chatSong, 2);
  // No title for song 27, and no line end: the next prompt follows on the same line.
  EXPECT_EQ(RowTrimmed(18),
            "                       Current Song :                      Enter New Song : 2");
  EXPECT_NE(Row(4).find("Ringing Phone"), std::string::npos);
}

TEST_F(SettingsEditorTest, SongTitles) {
  struct Case {
    int16_t song;
    const char* printed;
  };
  for (const Case& c : std::vector<Case>{{-4, "Sweet Child 'o Mine\r\n"},
                                         {0, "Sweet Child 'o Mine\r\n"},
                                         {2, "Ambulance Siren\r\n"},
                                         {26, "Yellow Rose of Texas\r\n"},
                                         {27, ""}}) {
    SCOPED_TRACE(c.song);
    doorkit::Session().ansiEnabled = false;
    Settings().chatSong = c.song;
    PrintSongTitle();
    EXPECT_EQ(Sent(), c.printed);
  }
}

TEST_F(SettingsEditorTest, AnsiMenuTakesKeysInItsAnswerField) {
  line->Receive("x?f10\rq");
  SettingsEditor();

  EXPECT_EQ(Settings().minutesAllowed, 10);
  ExpectSaved();
  std::string sent = Sent();
  // Only the echo words are written: the key itself never is.
  for (const char* echo : {"Redraw Screen", "Change Minutes", "Quit to Main"}) {
    EXPECT_NE(sent.find(std::string("\x1b[16;35H") + echo), std::string::npos) << echo;
  }
  EXPECT_EQ(Now(), 3 * 250);
  EXPECT_EQ(Flags().menuKey, 'Q');
}

TEST_F(SettingsEditorTest, PlainMenu) {
  doorkit::Session().ansiEnabled = false;
  line->Receive("Q");
  SettingsEditor();

  EXPECT_EQ(RowTrimmed(1), "                 ParleyBox v1.2 Page the sysop, then chat away");
  EXPECT_EQ(RowTrimmed(4), "                          <A> - Toggle Open/Close");
  EXPECT_EQ(RowTrimmed(8), "                          <E> - Change Edit SecLevel");
  EXPECT_EQ(RowTrimmed(11), "                          <Q> - Quit to Main");
  EXPECT_EQ(RowTrimmed(14), "                              Which : Quit to Main");
}

}  // namespace
}  // namespace app
