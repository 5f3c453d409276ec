// The hot-key table, its dispatch, and the keys kept while a write waits.
#include "doorkit/comms/hot_keys.hpp"

#include <algorithm>

#include "platform/services/services.hpp"
#include "platform/system/constant_init.hpp"

namespace doorkit {

namespace {

// Every key wait looks at the kept keys and the write waits: they come first, in one cache line
// with the table's bounds.
struct alignas(64) HotKeyState {
  std::vector<uint8_t> deferred;  // in the order typed; a handful at most
  int writeWaits = 0;
  std::vector<HotKey> table;
};

// Made at compile time, as the status line is: looked at on every key wait.
PARLEYBOX_CONSTINIT HotKeyState gHotKeys;

HotKeyState& State() {
  return gHotKeys;
}

const HotKey* Find(uint8_t scanCode) {
  const auto& table = State().table;
  auto it = std::find_if(table.begin(), table.end(),
                         [scanCode](const HotKey& k) { return k.scanCode == scanCode; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

void InstallHotKeys(std::vector<HotKey> keys) {
  State().table = std::move(keys);
  State().deferred.clear();
}

void DispatchHotKey(uint8_t scanCode) {
  const HotKey* key = Find(scanCode);
  if (key == nullptr || !key->action) return;
  if (State().writeWaits > 0 && !key->whileWriting) {
    State().deferred.push_back(scanCode);
    return;
  }
  // A copy: the action may install another table.
  auto action = key->action;
  action();
}

namespace {
[[gnu::cold]] void ServeKept() {
  HotKeyState& state = State();
  while (state.writeWaits == 0 && !state.deferred.empty()) {
    uint8_t scanCode = state.deferred.front();
    state.deferred.erase(state.deferred.begin());
    DispatchHotKey(scanCode);
  }
}
}  // namespace

void ServeDeferredHotKeys() {
  if (State().deferred.empty()) return;
  ServeKept();
}

void ShowHeldHotKeys() {
  auto* keyboard = platform::Current().keyboard;
  if (keyboard == nullptr) return;  // a tune played outside a call
  // By index, and the action copied: what it shows may install another table.
  for (std::size_t i = 0; i < State().table.size(); ++i) {
    const HotKey& key = State().table[i];
    if (!key.whenHeld || !keyboard->ExtendedKeyWaiting(key.scanCode)) continue;
    auto shown = key.whenHeld;
    shown();
  }
}

WriteWait::WriteWait() {
  ++State().writeWaits;
}

WriteWait::~WriteWait() {
  --State().writeWaits;
}

}  // namespace doorkit
