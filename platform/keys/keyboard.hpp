// The sysop's local keyboard, as PC key codes: an ordinary key is its byte, an extended key is
// 0 followed by its scan code.
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

namespace scan {
inline constexpr uint8_t kAltD = 0x20;
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kF2 = 0x3C;
inline constexpr uint8_t kF3 = 0x3D;
inline constexpr uint8_t kF4 = 0x3E;
inline constexpr uint8_t kF5 = 0x3F;
inline constexpr uint8_t kF6 = 0x40;
inline constexpr uint8_t kF7 = 0x41;
inline constexpr uint8_t kF8 = 0x42;
inline constexpr uint8_t kF9 = 0x43;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
}  // namespace scan

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True while a key, or the second half of an extended key, waits. Never blocks.
  virtual bool KeyPressed() = 0;
  // The next key byte; waits for one when none is there.
  virtual uint8_t ReadKey() = 0;
  // True when the keys waiting hold this extended key, for a wait that leaves them for later but
  // shows at once what one of them will do. What has reached the keyboard is read in first;
  // nothing is taken. A keyboard that keeps no keys of its own holds none.
  virtual bool ExtendedKeyWaiting(uint8_t scanCode) {
    (void)scanCode;
    return false;
  }
  // False for a keyboard that never has a key: asked once, it is not looked at each turn.
  virtual bool HasKeys() const { return true; }
};

// Whether a queue of key bytes, a key at its front, holds the extended key (0, then the scan).
inline bool HoldsExtendedKey(const std::deque<uint8_t>& keys, uint8_t scanCode) {
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (keys[i + 1] == scanCode) return true;
    ++i;  // the scan code of another key
  }
  return false;
}

}  // namespace platform
