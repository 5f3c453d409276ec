// The main menu: scripted calls through both variants, paging from the menu, and the time test.
#include "app/main_menu.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/app_flags.hpp"
#include "app/settings_file.hpp"
#include "doorkit/session/door_session.hpp"
#include "screens/pictures.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/temp_directory.hpp"

namespace app {
namespace {

constexpr const char* kIndent = "                       ";
constexpr const char* kPrompt = "                           Which : ";

class MainMenuTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartRemote();
    LoadSettings();
    doorkit::DoorSession& s = doorkit::Session();
    s.ansiEnabled = false;
    s.sysopName = "Sam Sysop";
    s.bbsName = "Night Owl BBS";
    s.securityLevel = 10;
    s.timeLimit = 60;
  }

  // The caller types the bytes at the time.
  void CallerTypes(int64_t atMs, std::string bytes) {
    fake.At(atMs, [this, bytes] { line->Receive(bytes); });
  }
  static std::string PlainMenu(bool withEditor) {
    std::string menu = "\r\n\r\n" + std::string(kIndent) + "<C> - Chat with Sam Sysop\r\n";
    if (withEditor) menu += std::string(kIndent) + "<E> - Edit Settings\r\n";
    menu += std::string(kIndent) + "<?> - This Menu\r\n";
    menu += std::string(kIndent) + "<Q> - Quit to Night Owl BBS\r\n\r\n\r\n";
    return menu;
  }
  static std::size_t Count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
      ++n;
    }
    return n;
  }

  test_support::TempWorkingDirectory temp_;
};

TEST_F(MainMenuTest, APlainCallPagesWithAReasonAndReturnsToTheMenu) {
  Settings().editSecLevel = 100;
  CallerTypes(1000, "c");
  CallerTypes(3000, "My modem is on fire\r");
  // The notice for the sysop alone is on the local screen while the prompt waits.
  bool noticeShown = false;
  fake.At(9000, [this, &noticeShown] {
    std::string screen;
    for (int y = 1; y <= 23; ++y) screen += RowTrimmed(y) + "\n";
    noticeShown = screen.find("\nSam Sysop, Press F10 to Chat\nReason : My modem is on fire\n") !=
                  std::string::npos;
    line->Receive("x");
  });
  CallerTypes(12000, "q");
  MainMenu();

  EXPECT_TRUE(noticeShown);
  const std::string sent = Sent();
  const std::string menu = PlainMenu(false);
  EXPECT_EQ(Count(sent, menu), 2u);
  EXPECT_NE(sent.find("\f                 ParleyBox v1.2 " + std::string(screens::kCreditLine) +
                      "\r\n" + menu),
            std::string::npos);
  EXPECT_NE(sent.find(menu + kPrompt + "\r\nChat with Sysop\r\n"), std::string::npos);
  EXPECT_NE(sent.find("Reason for paging Sam Sysop"), std::string::npos);
  EXPECT_NE(sent.find("[ENTER] to return to Main Menu without paging.\r\n[*>> "),
            std::string::npos);
  // The tune's bar in plain form: two line ends, then a dot per mark, while the speaker plays.
  EXPECT_TRUE(std::regex_search(sent, std::regex("My modem is on fire\r\n\r\n\r\nPaging Sam Sysop"
                                                 "\r\n\r\n\r\n\r\n\r\n\\.+\r\n\r\n"
                                                 "\\[ \\] Finished paging Sam Sysop\\.\\.\\.  "
                                                 "Press a Key! \\[ \\]")));
  ASSERT_FALSE(fake.speaker.events.empty());
  EXPECT_EQ(fake.speaker.events.back().hz, 0);
  EXPECT_EQ(sent.find("F10"), std::string::npos);
  EXPECT_EQ(sent.find("Reason :"), std::string::npos);
  EXPECT_NE(sent.find(menu + kPrompt + "\r\nQuit to BBS\r\n"), std::string::npos);
  EXPECT_EQ(Flags().inputLine, "My modem is on fire");
  EXPECT_FALSE(Flags().pageDeclined);
}

TEST_F(MainMenuTest, AnEmptyReasonPagesNothingAndTheNextAsksAgain) {
  line->Receive("c");
  CallerTypes(1000, "\r");
  CallerTypes(3000, "C" + std::string(66, 'r') + "\r");
  CallerTypes(5000, "k");
  CallerTypes(6000, "q");
  MainMenu();
  const std::string sent = Sent();
  EXPECT_EQ(Count(sent, "Reason for paging"), 2u);
  EXPECT_EQ(Count(sent, "Paging Sam Sysop"), 1u);
  EXPECT_EQ(Count(sent, "Finished paging"), 1u);
  // The first answer declined, so the page follows only the second; its 66th key is dropped.
  EXPECT_NE(sent.find("[*>> \r\n\f"), std::string::npos);
  EXPECT_EQ(Flags().inputLine, std::string(65, 'r'));
}

TEST_F(MainMenuTest, ThePlainPromptStandsWhereTheVariantPutsIt) {
  // Privileged: the echo follows "Which : " on its line, after the editor entry.
  line->Receive("q");
  MainMenu();
  EXPECT_NE(Sent().find(PlainMenu(true) + kPrompt + "Quit to BBS\r\n"), std::string::npos);
  EXPECT_EQ(fake.MonotonicMs(), 500);
}

TEST_F(MainMenuTest, RaisingTheEditLevelMovesTheCallerToTheOtherVariant) {
  // As an edit would: the level goes up during the echo's wait after "?".
  line->Receive("?");
  fake.At(200, [] { Settings().editSecLevel = 50; });
  CallerTypes(1000, "?");  // still the privileged loop, drawn without the editor entry
  CallerTypes(2000, "q");
  CallerTypes(3000, "q");
  MainMenu();
  const std::string sent = Sent();
  const std::string callerMenu = PlainMenu(false);
  EXPECT_NE(sent.find(PlainMenu(true) + kPrompt + "Show Menu\r\n"), std::string::npos);
  EXPECT_NE(sent.find(callerMenu + kPrompt + "Show Menu\r\n"), std::string::npos);
  EXPECT_NE(sent.find(callerMenu + kPrompt + "Quit to BBS\r\n"), std::string::npos);
  // After the privileged loop's Q, the caller loop draws its menu and takes the second Q.
  EXPECT_NE(sent.find(callerMenu + kPrompt + "\r\nQuit to BBS\r\n"), std::string::npos);
  EXPECT_EQ(fake.MonotonicMs(), 3500);
}

TEST_F(MainMenuTest, TheCallerVariantEndsWhenLessThanTwoMinutesAreLeft) {
  Settings().editSecLevel = 100;
  doorkit::Session().timeLimit = 3;
  CallerTypes(60000, "?");   // 2 left after the key: the menu goes on
  CallerTypes(120000, "?");  // 1 left: back to the BBS without Q
  MainMenu();
  EXPECT_EQ(Count(Sent(), "Show Menu"), 2u);
  EXPECT_EQ(fake.MonotonicMs(), 120500);
}

TEST_F(MainMenuTest, TheMenuSavesTheSettingsFirst) {
  Settings().chatSong = 17;
  line->Receive("q");
  MainMenu();
  LoadSettings();
  EXPECT_EQ(Settings().chatSong, 17);
}

TEST_F(MainMenuTest, AnsiMenuFieldsAreCutToTheirWidth) {
  doorkit::Session().ansiEnabled = true;
  doorkit::Session().sysopName = "Bartholomew Q. Sysopolis";  // 24 characters
  Settings().editSecLevel = 100;
  DrawMainMenu();
  const std::string sent = Sent();
  EXPECT_NE(sent.find("\x1b[8;38HBartholomew Q. Sys\x1b"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\x1b[11;38HNight Owl BBS\x1b"), std::string::npos);
  EXPECT_EQ(RowTrimmed(8).substr(37, 18), "Bartholomew Q. Sys");
  doorkit::Session().ansiEnabled = false;
  DrawMainMenu();
  EXPECT_NE(Sent().find("<C> - Chat with Bartholomew Q. Sysopolis\r\n"), std::string::npos);
}

}  // namespace
}  // namespace app
