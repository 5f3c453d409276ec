// The login address as a QR code: a symbol a phone's camera finds (its three finder patterns in
// their corners, a light quiet zone), drawn two rows to a line.
#include "platform/web/qr_text.hpp"

#include <gtest/gtest.h>

namespace platform::web {
namespace {

constexpr std::string_view kAddress =
    "https://bbs.example.org:8443/login#code=0123456789abcdef0123456789abcdef";

// Whether the 7 x 7 finder pattern stands at (x, y): a dark ring, a light ring, a dark 3 x 3.
bool FinderAt(const std::vector<std::vector<bool>>& m, int x, int y) {
  for (int dy = 0; dy < 7; ++dy) {
    for (int dx = 0; dx < 7; ++dx) {
      int ring = std::min(std::min(dx, dy), std::min(6 - dx, 6 - dy));
      if (m[y + dy][x + dx] != (ring != 1)) return false;
    }
  }
  return true;
}

TEST(QrText, TheAddressBecomesASymbolWithItsFinderPatterns) {
  std::vector<std::vector<bool>> m = QrModules(kAddress);
  ASSERT_FALSE(m.empty());
  int size = static_cast<int>(m.size());
  EXPECT_EQ((size - 17) % 4, 0) << "a QR version's size";
  EXPECT_LE(size + 4, 80) << "fits an 80-column terminal with its quiet zone";
  EXPECT_TRUE(FinderAt(m, 0, 0));
  EXPECT_TRUE(FinderAt(m, size - 7, 0));
  EXPECT_TRUE(FinderAt(m, 0, size - 7));
  EXPECT_FALSE(FinderAt(m, size - 7, size - 7));
}

TEST(QrText, DrawnTwoModulesACellDarkOnLight) {
  std::string text = QrTerminalText(kAddress);
  int size = static_cast<int>(QrModules(kAddress).size()) + 4;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_EQ(static_cast<int>(lines.size()), (size + 1) / 2);
  const std::string light = "\x1b[97;107m\u2580";
  const std::string bothDark = "\x1b[30;40m\u2580";
  const std::string topDark = "\x1b[30;107m\u2580";
  std::string quiet;
  for (int i = 0; i < size; ++i) quiet += light;
  EXPECT_EQ(lines.front(), quiet + "\x1b[0m");
  // Modules' rows 0 and 1 hold the finder's left edge; rows 6 and 7 its bottom edge above the
  // light separator.
  EXPECT_EQ(lines[1].substr(0, 2 * light.size() + bothDark.size()), light + light + bothDark);
  EXPECT_EQ(lines[4].substr(0, 2 * light.size() + topDark.size()), light + light + topDark);
  for (const std::string& line : lines) EXPECT_TRUE(line.ends_with("\x1b[0m")) << line;
  EXPECT_EQ(QrTerminalText(std::string(8000, 'x')), "");
}

}  // namespace
}  // namespace platform::web
