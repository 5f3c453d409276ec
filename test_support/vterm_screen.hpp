// A real terminal emulator (libvterm) for tests: feed it the bytes a caller's terminal receives
// and read back its cells as CP437 characters and PC text attributes.
#pragma once

#ifdef PARLEYBOX_HAVE_VTERM

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/console.hpp"

struct VTerm;
struct VTermScreen;

namespace test_support {

class VtermScreen {
 public:
  explicit VtermScreen(int columns = 80, int rows = 25);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // CP437 bytes as the caller's line carries them; control bytes keep their meaning.
  void Feed(std::string_view cp437);
  // UTF-8 as the sysop's terminal receives it.
  void FeedUtf8(std::string_view utf8);

  // Cells are 1-based, column first. A cell libvterm never wrote reads as a space.
  uint8_t CharAt(int x, int y) const;
  // Foreground 0-15 (bold counts as bright), background 0-7 in bits 4-6, blink in bit 7.
  uint8_t AttrAt(int x, int y) const;
  std::string Row(int y) const;
  int CursorColumn() const;
  int CursorRow() const;

 private:
  VTerm* vt_;
  ::VTermScreen* screen_;
};

// The cells of rows first to last where the local screen and the terminal differ, one line each
// ("x,y local 'c'/attr terminal 'c'/attr"); empty when they agree. On a blank cell only the
// background shows, so only the background is compared there.
std::vector<std::string> CellDifferences(const platform::Console& local, const VtermScreen& remote,
                                         int firstRow, int lastRow);

}  // namespace test_support

#endif  // PARLEYBOX_HAVE_VTERM
