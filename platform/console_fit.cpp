// Fitting the local screen to a terminal of fewer than 25 rows.
#include "platform/console_fit.hpp"

#include <algorithm>

namespace platform {

namespace {
// Builds a shortened copy of the screen in fitted_, choosing the scroll first because both the
// copied rows and the cursor depend on it. The next call that fits overwrites that copy.
constexpr int kStatusRows = kScreenRows - kWindowRows;
constexpr int kRowBytes = kScreenColumns * 2;
}  // namespace

int ConsoleFit::WindowRowsShown(int rows) {
  return std::clamp(rows - kStatusRows, 0, kWindowRows);
}

const Console& ConsoleFit::Fit(const Console& screen, int rows) {
  if (rows >= kScreenRows) return screen;
  int shown = WindowRowsShown(rows);
  int cursorRow = screen.CursorRow();
  // On 10 rows, 8 show the window: a cursor on row 12 moves offset 0 to 4, showing rows 5 to 12. A
  // cursor on the status rows asks for no scroll.
  if (cursorRow <= kWindowRows && shown > 0) {
    if (cursorRow <= offset_) offset_ = cursorRow - 1;
    if (cursorRow > offset_ + shown) offset_ = cursorRow - shown;
  }
  // An offset kept from a smaller terminal may be too large now: with 22 rows shown it can be at
  // most 1.
  offset_ = std::clamp(offset_, 0, kWindowRows - shown);

  fitted_ = Console();
  const ScreenCells& from = screen.Cells();
  ScreenCells& to = fitted_.MutableCells();
  auto copyRow = [&](int fromRow, int toRow) {
    std::copy_n(from.begin() + (fromRow - 1) * kRowBytes, kRowBytes,
                to.begin() + (toRow - 1) * kRowBytes);
  };
  for (int r = 1; r <= shown; ++r) copyRow(offset_ + r, r);
  // The status rows below it, the second one first when only one fits.
  int statusShown = std::min(rows, kStatusRows);
  for (int r = 1; r <= statusShown; ++r) {
    copyRow(kScreenRows - statusShown + r, shown + r);
  }

  // Cursor row 25 on 10 rows becomes 8 + 25 - 23 = 10.
  int row = cursorRow <= kWindowRows ? cursorRow - offset_
                                     : shown + cursorRow - (kScreenRows - statusShown);
  fitted_.SetWindow(1, 1, kScreenColumns, kScreenRows);
  fitted_.GotoXY(screen.CursorColumn(), std::clamp(row, 1, std::max(rows, 1)));
  fitted_.SetCursorShape(screen.CursorShape());
  fitted_.SetTextAttr(screen.TextAttr());
  return fitted_;
}

}  // namespace platform
