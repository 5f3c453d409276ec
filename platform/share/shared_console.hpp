// The display and keyboard of a run whose local console is shared: the screen shown on every
// attached console too, and their keys joined to the local ones.
#pragma once

#include <cstdint>

#include "platform/keys/keyboard.hpp"
#include "platform/screen/display.hpp"
#include "platform/share/console_share.hpp"

namespace platform {

class Console;

// The display of the run, with every attached console shown too.
class SharedDisplay final : public Display {
 public:
  SharedDisplay(Display& inner, ConsoleShare& share)
      : inner_(inner), share_(share), innerShows_(inner.Shows()) {}
  void Flush(Console& console) override;
  void Suspend() override { inner_.Suspend(); }
  void Resume() override { inner_.Resume(); }
  void Invalidate() override;
  // Whether the door has a terminal of its own; an attached console does not make it one.
  bool Interactive() const override { return inner_.Interactive(); }
  bool Watched() const override { return inner_.Watched() || share_.ConsoleCount() > 0; }

 private:
  // A flush while consoles are attached (or may be): apart from the quiet one of nearly every
  // turn.
  [[gnu::noinline]] void FlushShown(Console& console);

  Display& inner_;
  ConsoleShare& share_;
  const bool innerShows_;  // the door's own display is not headless: a quiet turn flushes it
  int unrung_ = 0;         // bells the door's own display left in the console at the last flush
};

// The local keys: the door's own keyboard first, then the attached consoles'.
class SharedKeyboard final : public Keyboard {
 public:
  SharedKeyboard(Keyboard& inner, ConsoleShare& share)
      : inner_(inner), share_(share), innerKeys_(inner.HasKeys()) {}
  bool KeyPressed() override;
  // The second byte of an extended key comes from where its first came from.
  uint8_t ReadKey() override;
  bool ExtendedKeyWaiting(uint8_t scanCode) override;

 private:
  enum class Source { kNone, kInner, kShare };
  Keyboard& inner_;
  ConsoleShare& share_;
  const bool innerKeys_;  // the door has a keyboard of its own: a look asks it first
  Source extendedFrom_ = Source::kNone;
};

}  // namespace platform
