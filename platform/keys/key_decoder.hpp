// Turns the bytes a terminal sends for keys into PC key codes, with time given as a value.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/charset/utf8.hpp"

namespace platform {

// A terminal sends ESC alone for the Escape key and ESC as the start of every key sequence, so a
// lone ESC is only a key once this long has passed without another byte.
inline constexpr int64_t kEscapeTimeoutMs = 50;

// Ordinary keys come out as their byte (CP437; UTF-8 from the terminal is converted, Backspace's
// DEL becomes BS); extended keys as 0 followed by the PC scan code. Sequences it does not know
// are swallowed whole, so nothing of them is ever typed into the door.
class KeyDecoder {
 public:
  // Bytes that arrived at nowMs. A pending sequence whose time is up resolves first.
  void Feed(std::string_view bytes, int64_t nowMs);
  // Resolves a pending ESC (or an unfinished sequence) once its deadline has come.
  void Advance(int64_t nowMs);
  // When the pending bytes resolve on their own; nothing when none are pending.
  std::optional<int64_t> PendingDeadline() const;

  bool HasKey() const { return !keys_.empty(); }
  std::size_t QueuedKeys() const { return keys_.size(); }
  const std::deque<uint8_t>& QueuedKeyBytes() const { return keys_; }
  // The next key byte; 0 when none is queued.
  uint8_t TakeKey();

 private:
  enum class State { kGround, kEscape, kCsi, kCsiLinux, kSs3, kUtf8 };

  void Step(uint8_t byte);
  void Ground(uint8_t byte);
  void Escape(uint8_t byte);
  void Csi(uint8_t byte);
  void CsiLinux(uint8_t byte);
  void Ss3(uint8_t byte);
  void Utf8(uint8_t byte);
  void CollectParameter(uint8_t byte);
  void DispatchCsi(uint8_t final);
  void DispatchSs3(uint8_t final);
  void Emit(uint8_t byte) { keys_.push_back(byte); }
  void EmitExtended(uint8_t scan);
  void Reset() {
    state_ = State::kGround;
    utf8_.Reset();
  }

  State state_ = State::kGround;
  std::string params_;
  bool paramsOverflow_ = false;
  Utf8StreamDecoder utf8_;
  int64_t deadlineMs_ = 0;
  std::deque<uint8_t> keys_;
};

}  // namespace platform
