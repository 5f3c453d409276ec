// Drawing a QR code from libqrencode's modules.
#include "platform/web/qr_text.hpp"

#include <qrencode.h>

#include <memory>

namespace platform::web {

namespace {

// Encodes text with libqrencode and draws it as terminal lines. QrModules returns the bare square
// symbol; QrTerminalText adds the margin and pairs the rows. A failed encoding passes through both
// as an empty result.
constexpr int kQuietZone = 2;

}  // namespace

std::vector<std::vector<bool>> QrModules(std::string_view text) {
  // The library reads up to a NUL, which a string_view need not have.
  std::string copy(text);
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString8bit(copy.c_str(), 0, QR_ECLEVEL_M), QRcode_free);
  std::vector<std::vector<bool>> modules;
  if (!code) return modules;
  modules.reserve(code->width);
  for (int y = 0; y < code->width; ++y) {
    std::vector<bool> row;
    row.reserve(code->width);
    // Bit 0 holds the colour; the other bits describe the module's role.
    for (int x = 0; x < code->width; ++x) row.push_back((code->data[y * code->width + x] & 1) != 0);
    modules.push_back(std::move(row));
  }
  return modules;
}

std::string QrTerminalText(std::string_view text) {
  std::vector<std::vector<bool>> modules = QrModules(text);
  if (modules.empty()) return {};
  int size = static_cast<int>(modules.size()) + 2 * kQuietZone;
  // Anything outside the symbol reads as light, which also covers the row below an odd last one:
  // 25 modules make size 29, and row 28 pairs with 29.
  auto dark = [&](int x, int y) {
    x -= kQuietZone;
    y -= kQuietZone;
    return x >= 0 && y >= 0 && x < static_cast<int>(modules.size()) &&
           y < static_cast<int>(modules.size()) && modules[y][x];
  };
  std::string out;
  for (int y = 0; y < size; y += 2) {
    for (int x = 0; x < size; ++x) {
      // Black or bright white, above (foreground) and below (background).
      out += std::string("\x1b[") + (dark(x, y) ? "30" : "97") + ";" +
             (dark(x, y + 1) ? "40" : "107") + "m\u2580";
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace platform::web
