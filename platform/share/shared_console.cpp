// The shared display and keyboard, looked at every turn and every key wait: built for speed, apart
// from the share's sockets, which the door sets up once.
#include "platform/share/shared_console.hpp"

#include <algorithm>

#include "platform/screen/console.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

void SharedDisplay::Flush(Console& console) {
  // The door's first look at its screen comes after the caller's first screen has gone out.
  share_.ListenOnce();
  // Nobody attached and nobody asking: there is nothing to look at or paint (the bells stay in
  // the console for the door's own terminal).
  if (share_.Quiet()) [[likely]] {
    if (innerShows_) inner_.Flush(console);
    return;
  }
  FlushShown(console);
}

void SharedDisplay::FlushShown(Console& console) {
  int bells = console.TakeBells();
  // Those given back at the last flush that the door's own display left (it has no terminal to
  // ring them) have rung the consoles already.
  const int fresh = bells - std::min(bells, unrung_);
  // Keys read here would otherwise wait in the queue through the poll that follows.
  if (share_.Service()) NotifyInput();
  share_.SendFrames(console, fresh);
  // The door's own terminal rings as well: give the bells back for it to take.
  for (int i = 0; i < bells; ++i) console.Write(uint8_t{7});
  inner_.Flush(console);
  unrung_ = console.TakeBells();
  for (int i = 0; i < unrung_; ++i) console.Write(uint8_t{7});
}

void SharedDisplay::Invalidate() {
  inner_.Invalidate();
  share_.InvalidateFrames();
}

bool SharedKeyboard::KeyPressed() {
  switch (extendedFrom_) {
    case Source::kInner:
      return inner_.KeyPressed();
    case Source::kShare:
      return share_.HasKey();
    case Source::kNone:
      break;
  }
  if (innerKeys_ && inner_.KeyPressed()) return true;
  share_.Service();
  return share_.HasKey();
}

bool SharedKeyboard::ExtendedKeyWaiting(uint8_t scanCode) {
  if (inner_.ExtendedKeyWaiting(scanCode)) return true;
  share_.Service();
  return share_.HoldsExtendedKey(scanCode);
}

uint8_t SharedKeyboard::ReadKey() {
  Source from = extendedFrom_;
  if (from == Source::kNone) {
    // Callers look with KeyPressed first; with nothing anywhere the door's keyboard decides how
    // to wait, as it did before consoles could attach.
    from = !inner_.KeyPressed() && (share_.Service(), share_.HasKey()) ? Source::kShare
                                                                       : Source::kInner;
  }
  uint8_t k = from == Source::kShare ? share_.TakeKey() : inner_.ReadKey();
  extendedFrom_ = extendedFrom_ == Source::kNone && k == 0 ? from : Source::kNone;
  return k;
}

}  // namespace platform
