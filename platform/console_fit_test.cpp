// Fitting the local screen to a smaller terminal: the status rows at its foot, the window
// scrolled to the cursor and kept there while it stays in view.
#include "platform/console_fit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// A screen whose every row starts with its own number, the cursor at (column, row).
Console Numbered(int column, int row) {
  Console screen;
  for (int y = 1; y <= kScreenRows; ++y) {
    screen.GotoXY(1, y);
    screen.Write(std::to_string(y));
  }
  screen.GotoXY(column, row);
  return screen;
}

std::string Label(const Console& c, int y) {
  std::string s;
  for (int x = 1; x <= 2 && c.CharAt(x, y) != ' '; ++x) s += static_cast<char>(c.CharAt(x, y));
  return s;
}

struct FitCase {
  const char* name;
  int rows;
  int cursorRow;
  // What the terminal's first, last window and two status rows show, and where its cursor is.
  std::string first, lastWindow, status1, status2;
  int shownCursorRow;
};

class ConsoleFitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(ConsoleFitTable, StatusRowsAlwaysShowAndTheWindowFollowsTheCursor) {
  const FitCase& c = GetParam();
  ConsoleFit fit;
  const Console screen = Numbered(7, c.cursorRow);
  const Console& shown = fit.Fit(screen, c.rows);
  int window = ConsoleFit::WindowRowsShown(c.rows);
  EXPECT_EQ(Label(shown, 1), c.first);
  if (window > 0) {
    EXPECT_EQ(Label(shown, window), c.lastWindow);
  }
  EXPECT_EQ(Label(shown, window + 1), c.status1);
  EXPECT_EQ(Label(shown, window + 2), c.status2);
  EXPECT_EQ(shown.CursorRow(), c.shownCursorRow);
  EXPECT_EQ(shown.CursorColumn(), 7);
}

const FitCase kCases[] = {
    {"TwentyFiveRowsIsTheScreen", 25, 23, "1", "23", "24", "25", 23},
    {"TwentyFourCursorHigh", 24, 5, "1", "22", "24", "25", 5},
    {"TwentyFourCursorOnTheLastRow", 24, 23, "2", "23", "24", "25", 22},
    {"TenRows", 10, 12, "5", "12", "24", "25", 8},
    {"CursorOnTheStatusLine", 10, 25, "1", "8", "24", "25", 10},
    {"TwoRowsHoldTheStatusLineAlone", 2, 9, "24", "", "24", "25", 2},
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<FitCase>& info) {
  return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Sizes, ConsoleFitTable, ::testing::ValuesIn(kCases), CaseName);

TEST(ConsoleFit, TheWindowStaysPutWhileTheCursorIsInView) {
  ConsoleFit fit;
  EXPECT_EQ(Label(fit.Fit(Numbered(1, 23), 24), 1), "2");
  // Back up the window: what is shown does not jump while the cursor can be seen.
  EXPECT_EQ(Label(fit.Fit(Numbered(1, 10), 24), 1), "2");
  EXPECT_EQ(Label(fit.Fit(Numbered(1, 1), 24), 1), "1");
}

}  // namespace
}  // namespace platform
