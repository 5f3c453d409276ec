// Notes in the screen bytes: taken out whole wherever the reads split them, everything else left.
#include "platform/share/console_note.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ConsoleNote, NotesComeOutAndTheScreenBytesStayAsTheyWereInEveryChunking) {
  const share::NodeDescription paging{"Grace", 3, share::NodeActivity::kPaging, "Printer", 0};
  const std::string sent = "\x1b[2J" + EncodeConsoleNote("--notify: no\nsuch") +
                           "ab\x1b"
                           "7" +
                           EncodeStateNote(paging) + EncodeConsoleNote("two") + "\x1b[0m";
  for (std::size_t chunk = 1; chunk <= sent.size(); ++chunk) {
    ConsoleNoteReader reader;
    std::string screen;
    std::vector<ConsoleNote> notes;
    for (std::size_t at = 0; at < sent.size(); at += chunk) {
      reader.Feed(std::string_view(sent).substr(at, chunk), &screen, &notes);
    }
    EXPECT_EQ(screen,
              "\x1b[2Jab\x1b"
              "7\x1b[0m")
        << chunk;
    EXPECT_EQ(notes, (std::vector<ConsoleNote>{{NoteKind::kMessage, "--notify: no such"},
                                               {NoteKind::kState, "Grace\t3\tpaging\tPrinter\t0"},
                                               {NoteKind::kMessage, "two"}}))
        << chunk;
  }
}

TEST(ConsoleNote, AStateNoteCarriesTheWholeDescription) {
  // The longest a door describes: a name and a reason of 255 characters that are each three
  // bytes in UTF-8, with an ESC that a name can hold.
  std::string wide;
  for (int i = 0; i < 255; ++i) wide += "\xe2\x96\x88";
  share::NodeDescription d{"\x1b" + wide, 65535, share::NodeActivity::kPaging, wide, 86400};
  ConsoleNoteReader reader;
  std::string screen;
  std::vector<ConsoleNote> notes;
  reader.Feed(EncodeStateNote(d), &screen, &notes);
  ASSERT_EQ(notes.size(), 1u);
  d.caller[0] = ' ';
  EXPECT_EQ(share::ParseNodeDescription(notes[0].text), d);
  EXPECT_EQ(screen, "");
}

TEST(ConsoleNote, AnApcStringOfSomeoneElseIsNoNote) {
  ConsoleNoteReader reader;
  std::string screen;
  std::vector<ConsoleNote> notes;
  reader.Feed("\x1b_other\x1b\\x", &screen, &notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(screen, "x");
}

}  // namespace
}  // namespace platform
