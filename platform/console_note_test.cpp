// Notes in the screen bytes: taken out whole wherever the reads split them, everything else left.
#include "platform/console_note.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ConsoleNote, NotesComeOutAndTheScreenBytesStayAsTheyWereInEveryChunking) {
  // ESC 7 takes the reader's path for an escape that opens no note; its literal is split because
  // \x1b7 would be read as one hex escape.
  const std::string sent = "\x1b[2J" + EncodeConsoleNote("--notify: no\nsuch") +
                           "ab\x1b"
                           "7" +
                           EncodeConsoleNote("two") + "\x1b[0m";
  // Size 1 ends a read after every ESC, so the reader's state must carry over between calls; the
  // last size feeds everything at once.
  for (std::size_t chunk = 1; chunk <= sent.size(); ++chunk) {
    ConsoleNoteReader reader;
    std::string screen;
    std::vector<std::string> notes;
    for (std::size_t at = 0; at < sent.size(); at += chunk) {
      reader.Feed(std::string_view(sent).substr(at, chunk), &screen, &notes);
    }
    EXPECT_EQ(screen,
              "\x1b[2Jab\x1b"
              "7\x1b[0m")
        << chunk;
    EXPECT_EQ(notes, (std::vector<std::string>{"--notify: no such", "two"})) << chunk;
  }
}

TEST(ConsoleNote, AnApcStringOfSomeoneElseIsNoNote) {
  ConsoleNoteReader reader;
  std::string screen;
  std::vector<std::string> notes;
  reader.Feed("\x1b_other\x1b\\x", &screen, &notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(screen, "x");
}

}  // namespace
}  // namespace platform
