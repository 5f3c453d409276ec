// The wait loop's timers, kept in the order they are due.
#include "platform/services/event_loop.hpp"

#include <algorithm>
#include <vector>

namespace platform {

EventLoop::TimerId EventLoop::AddTimer(int64_t atMs, std::function<void()> action) {
  const TimerId id = ++lastTimer_;
  timers_.emplace(atMs, Timer{id, std::move(action)});
  return id;
}

void EventLoop::CancelTimer(TimerId id) {
  std::erase_if(timers_, [id](const auto& entry) { return entry.second.id == id; });
}

std::optional<int64_t> EventLoop::NextTimerMs() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first;
}

void EventLoop::RunDueTimers(int64_t nowMs) {
  // Taken out first: an action may add or cancel timers.
  std::vector<std::function<void()>> due;
  while (!timers_.empty() && timers_.begin()->first <= nowMs) {
    due.push_back(std::move(timers_.begin()->second.action));
    timers_.erase(timers_.begin());
  }
  for (auto& action : due) action();
}

}  // namespace platform
