// The hot-key table, its dispatch, and the keys kept while a write waits.
#include "doorkit/comms/hot_keys.hpp"

#include <algorithm>
#include <deque>

#include "platform/services/services.hpp"

namespace doorkit {

namespace {

struct HotKeyState {
  std::vector<HotKey> table;
  std::deque<uint8_t> deferred;
  int writeWaits = 0;
};

HotKeyState& State() {
  static HotKeyState state;
  return state;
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

void ServeDeferredHotKeys() {
  HotKeyState& state = State();
  while (state.writeWaits == 0 && !state.deferred.empty()) {
    uint8_t scanCode = state.deferred.front();
    state.deferred.pop_front();
    DispatchHotKey(scanCode);
  }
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
