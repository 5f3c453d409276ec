// A pseudo-terminal for tests of the terminal code: the side the door opens by its path, and the
// side a terminal emulator would hold.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace test_support {

class PtyPair {
 public:
  explicit PtyPair(int columns = 80, int rows = 25);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The terminal's path, for the code under test to open.
  const std::string& Path() const { return path_; }
  void Resize(int columns, int rows);
  // Keys the sysop types.
  void Type(std::string_view bytes);
  // Everything the terminal has received, once it has been quiet for a moment.
  std::string Received();
  // The terminal's modes as the door left them.
  termios Modes() const;
  // The emulator goes away: the door's side then reads EOF/EIO.
  void CloseEmulator();

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so the pty lives while the code under test reopens it
  std::string path_;
};

}  // namespace test_support
