// The key decoder: a small state machine over xterm, VT220, SS3 and Linux console key sequences.
#include "platform/keys/key_decoder.hpp"

#include <array>
#include <charconv>

#include "platform/charset/cp437.hpp"

namespace platform {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxParams = 16;

// The PC scan codes of one key, plain and with Shift, Ctrl or Alt held (the enhanced keyboard's).
struct ExtendedKey {
  uint8_t plain, shift, ctrl, alt;
};

enum Key {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kEnd,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPgUp,
  kPgDn,
  kInsert,
  kDelete,
  kKeyCount
};

constexpr std::array<ExtendedKey, kKeyCount> kExtendedKeys = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F}, {0x48, 0x48, 0x8D, 0x98},
    {0x50, 0x50, 0x91, 0xA0}, {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
}};

// Alt+letter, a to z.
constexpr std::array<uint8_t, 26> kAltLetters = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr uint8_t kShiftTabScan = 0x0F;
constexpr uint8_t kCtrlAtScan = 0x03;

enum class Modifier { kPlain, kShift, kCtrl, kAlt };

// xterm's modifier parameter is 1 plus a bit set (Shift 1, Alt 2, Ctrl 4, Meta 8); as on the PC,
// Alt wins over Ctrl, and Ctrl over Shift.
Modifier FromXtermModifier(int m) {
  int bits = m - 1;
  if (bits <= 0) return Modifier::kPlain;
  if (bits & (2 | 8)) return Modifier::kAlt;
  if (bits & 4) return Modifier::kCtrl;
  return Modifier::kShift;
}

uint8_t ScanFor(Key key, Modifier modifier) {
  const ExtendedKey& k = kExtendedKeys[key];
  switch (modifier) {
    case Modifier::kShift:
      return k.shift;
    case Modifier::kCtrl:
      return k.ctrl;
    case Modifier::kAlt:
      return k.alt;
    case Modifier::kPlain:
      break;
  }
  return k.plain;
}

// Parameters "a;b" as numbers (empty ones default to 1); false for anything else (private
// markers, sub-parameters, intermediates), which no key of ours carries.
bool ParseParams(const std::string& params, int* first, int* second) {
  *first = 1;
  *second = 1;
  int* target = first;
  std::size_t i = 0;
  for (int field = 0; i <= params.size(); ++field) {
    if (field > 1) return false;
    std::size_t end = params.find(';', i);
    if (end == std::string::npos) end = params.size();
    if (end > i) {
      auto [ptr, ec] = std::from_chars(params.data() + i, params.data() + end, *target);
      if (ec != std::errc() || ptr != params.data() + end) return false;
    }
    target = second;
    i = end + 1;
  }
  return true;
}

// The key of "ESC [ n ~" (VT220; 7 and 8 are rxvt's Home and End).
std::optional<Key> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
      return kF1;
    case 12:
      return kF2;
    case 13:
      return kF3;
    case 14:
      return kF4;
    case 15:
      return kF5;
    case 17:
      return kF6;
    case 18:
      return kF7;
    case 19:
      return kF8;
    case 20:
      return kF9;
    case 21:
      return kF10;
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return std::nullopt;
  }
}

// The key named by the final byte of "ESC [ ... X" or "ESC O X".
std::optional<Key> LetterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
  Advance(nowMs);
  for (char c : bytes) Step(static_cast<uint8_t>(c));
  if (state_ != State::kGround) deadlineMs_ = nowMs + kEscapeTimeoutMs;
}

void KeyDecoder::Advance(int64_t nowMs) {
  if (state_ == State::kGround || nowMs < deadlineMs_) return;
  // Time is up: a lone ESC is the Escape key, "ESC O" is Alt+O; anything else unfinished (a cut
  // sequence, half a UTF-8 character) is dropped.
  if (state_ == State::kEscape) {
    Emit(kEsc);
  } else if (state_ == State::kSs3 && params_.empty()) {
    EmitExtended(kAltLetters['o' - 'a']);
  }
  Reset();
}

std::optional<int64_t> KeyDecoder::PendingDeadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return deadlineMs_;
}

uint8_t KeyDecoder::TakeKey() {
  if (keys_.empty()) return 0;
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::EmitExtended(uint8_t scan) {
  Emit(0);
  Emit(scan);
}

void KeyDecoder::Step(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      return Ground(byte);
    case State::kEscape:
      return Escape(byte);
    case State::kCsi:
      return Csi(byte);
    case State::kCsiLinux:
      return CsiLinux(byte);
    case State::kSs3:
      return Ss3(byte);
    case State::kUtf8:
      return Utf8(byte);
  }
}

void KeyDecoder::Ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == 0) {
    // Ctrl+@ is NUL; a bare 0 would swallow the next key as a scan code, so give the PC's code.
    EmitExtended(kCtrlAtScan);
  } else if (byte == 0x7F) {
    Emit('\b');  // Backspace sends DEL on Linux terminals
  } else if (byte < 0x80) {
    Emit(byte);
  } else if (utf8_.Feed(byte) == Utf8StreamDecoder::Step::kPending) {
    state_ = State::kUtf8;
  }
  // Other high bytes are not UTF-8: dropped.
}

void KeyDecoder::Escape(uint8_t byte) {
  params_.clear();
  paramsOverflow_ = false;
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (byte == kEsc) {
    Emit(kEsc);  // the first ESC was the key; the second one waits in turn
  } else if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') {
    EmitExtended(kAltLetters[(byte | 0x20) - 'a']);
    Reset();
  } else {
    Emit(kEsc);
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::CollectParameter(uint8_t byte) {
  if (params_.size() < kMaxParams) {
    params_ += static_cast<char>(byte);
  } else {
    paramsOverflow_ = true;
  }
}

// CSI: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, a final byte 0x40-0x7E. rxvt ends its
// shifted keys with '$', so that one counts as final too.
void KeyDecoder::Csi(uint8_t byte) {
  if (byte == '[' && params_.empty()) {
    state_ = State::kCsiLinux;
  } else if (byte >= 0x20 && byte <= 0x3F && byte != '$') {
    CollectParameter(byte);
  } else if (byte == '$' || (byte >= 0x40 && byte <= 0x7E)) {
    Reset();
    if (!paramsOverflow_) DispatchCsi(byte);
  } else {
    // A control or high byte cuts the sequence: drop it and read the byte afresh.
    Reset();
    Ground(byte);
  }
}

// Linux console F1-F5: "ESC [ [ A" .. "ESC [ [ E".
void KeyDecoder::CsiLinux(uint8_t byte) {
  if (byte >= 0x40 && byte <= 0x7E) {
    Reset();
    if (byte >= 'A' && byte <= 'E')
      EmitExtended(ScanFor(static_cast<Key>(kF1 + (byte - 'A')), Modifier::kPlain));
  } else {
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::Ss3(uint8_t byte) {
  if (byte >= 0x30 && byte <= 0x3F) {
    CollectParameter(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    Reset();
    if (!paramsOverflow_) DispatchSs3(byte);
  } else {
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::Utf8(uint8_t byte) {
  switch (utf8_.Feed(byte)) {
    case Utf8StreamDecoder::Step::kPending:
      return;
    case Utf8StreamDecoder::Step::kCharacter:
      break;
    case Utf8StreamDecoder::Step::kInvalid:
    case Utf8StreamDecoder::Step::kBroken:
      Reset();  // a broken character is dropped
      Ground(byte);
      return;
  }
  Reset();
  int cp437 = UnicodeToCp437(utf8_.CodePoint());
  if (cp437 > 0) Emit(static_cast<uint8_t>(cp437));  // characters the code page lacks are dropped
}

void KeyDecoder::DispatchCsi(uint8_t final) {
  int first = 1;
  int second = 1;
  if (!ParseParams(params_, &first, &second)) return;
  std::optional<Key> key;
  Modifier modifier = FromXtermModifier(second);
  switch (final) {
    case '~':
      key = TildeKey(first);
      break;
    case '^':
    case '@':  // rxvt: Ctrl, Ctrl+Shift
      key = TildeKey(first);
      modifier = Modifier::kCtrl;
      break;
    case '$':  // rxvt: Shift
      key = TildeKey(first);
      modifier = Modifier::kShift;
      break;
    case 'Z':  // CBT: Shift+Tab
      EmitExtended(kShiftTabScan);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt: Shift+arrow
      key = LetterKey(static_cast<uint8_t>(final - 'a' + 'A'));
      modifier = Modifier::kShift;
      break;
    default:
      key = LetterKey(final);
      break;
  }
  if (key) EmitExtended(ScanFor(*key, modifier));
}

void KeyDecoder::DispatchSs3(uint8_t final) {
  // Old xterms put the modifier between O and the final byte ("ESC O 5 P").
  int modifierParam = 1;
  if (!params_.empty()) {
    auto [ptr, ec] =
        std::from_chars(params_.data(), params_.data() + params_.size(), modifierParam);
    if (ec != std::errc() || ptr != params_.data() + params_.size()) return;
  }
  Modifier modifier = FromXtermModifier(modifierParam);
  if (auto key = LetterKey(final)) {
    EmitExtended(ScanFor(*key, modifier));
  } else if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl+arrow
    EmitExtended(ScanFor(*LetterKey(static_cast<uint8_t>(final - 'a' + 'A')), Modifier::kCtrl));
  } else if (final == 'M') {
    Emit('\r');  // keypad Enter in application mode
  } else if (final >= 'j' && final <= 'y') {
    Emit(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));  // application keypad
  } else if (final == 'X') {
    Emit('=');
  }
}

}  // namespace platform
