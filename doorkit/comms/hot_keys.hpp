// The sysop's hot keys: a table of extended keys and what each does, which the door installs at
// start-up and the key waits dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/keys/keyboard.hpp"

namespace doorkit {

// The PC scan codes that name the keys, for the door's table.
namespace scan = platform::scan;

struct HotKey {
  uint8_t scanCode = 0;
  std::function<void()> action;
  // It may act while a text waits for the caller's line to take the output gathered before it
  // (it touches neither the caller's screen nor the flow of the call: the status line, the
  // time, the end of the run). Any other key waits for the next key wait.
  bool whileWriting = false;
  // What shows at once that the key was taken while the keys wait for later (a tune plays, which
  // nothing shortens); the key itself acts when it is read. Shown each time it is looked for, so
  // it changes nothing the second time.
  std::function<void()> whenHeld = nullptr;
};

// Replaces the table. Keys it does not name do nothing.
void InstallHotKeys(std::vector<HotKey> keys);
// An extended key typed by the sysop: acted on now, or kept for the next key wait when a write
// is waiting and the key may not act inside it.
void DispatchHotKey(uint8_t scanCode);
// Acts on the keys kept while a write waited; a key wait calls it before it reads a key.
void ServeDeferredHotKeys();
// For a wait that leaves the sysop's keys in the keyboard's queue: each key of the table that
// is waiting there shows what it has to show while held.
void ShowHeldHotKeys();

// While one lives, a write waits for the line: keys that start a chat or a shell are kept.
class WriteWait {
 public:
  WriteWait();
  ~WriteWait();
  WriteWait(const WriteWait&) = delete;
  WriteWait& operator=(const WriteWait&) = delete;
};

}  // namespace doorkit
