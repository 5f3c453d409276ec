// The local screen fitted to a smaller terminal: the two status rows always at its foot, the
// door's window above them scrolled to keep the cursor in view, the columns cut at the right.
#pragma once

#include "platform/console.hpp"

namespace platform {

inline constexpr int kWindowRows = 23;  // the door's output window; rows 24-25 are the status rows

class ConsoleFit {
 public:
  // The screen as a terminal of this many rows shows it, in the top rows of the result (the
  // screen itself from 25 rows on). The window's scroll is kept from one frame to the next, so
  // it moves only when the cursor leaves what is shown.
  const Console& Fit(const Console& screen, int rows);

  // Rows of the door's window a terminal of this height shows.
  static int WindowRowsShown(int rows);

 private:
  Console fitted_;
  int offset_ = 0;  // window rows scrolled off the top
};

}  // namespace platform
