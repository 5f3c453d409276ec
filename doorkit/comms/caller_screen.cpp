// The caller's screen image, followed through an ANSI writer of its own.
#include "doorkit/comms/caller_screen.hpp"

namespace doorkit {

namespace {
constexpr int kWindowRows = 23;  // the door's output window; the status rows are the sysop's
}  // namespace

CallerScreen::CallerScreen() {
  Reset();
}

void CallerScreen::Reset() {
  console_ = platform::Console();
  writer_.Reset();
  console_.SetWindow(1, 1, platform::kScreenColumns, kWindowRows);
}

}  // namespace doorkit
