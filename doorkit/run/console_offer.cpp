// Offering the console and announcing pages, over the hooks the program host sets.
#include "doorkit/run/console_offer.hpp"

#include "doorkit/log/door_log.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/charset/cp437.hpp"
#include "platform/system/diagnostics.hpp"

namespace doorkit {

namespace {

// Made at its first use: the program starts without a constructor of its own to run.
struct OfferState {
  // Copied from the command line by OfferLocalConsole, so a later page does not need that object;
  // empty means no program is started.
  std::string notifyProgram;
  std::string webUrl;
};

OfferState& State() {
  static OfferState state;
  return state;
}

}  // namespace

// One object for the whole run, returned by reference, so hooks assigned through it at start-up
// are the ones called here later.
ConsoleOfferHooks& StartupConsoleOffer() {
  static ConsoleOfferHooks hooks;
  return hooks;
}

void OfferLocalConsole(const CommandLine& commandLine) {
  OfferState& state = State();
  state.notifyProgram = commandLine.notifyProgram;
  state.webUrl = commandLine.webUrl;
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  // The node number is read now, so the session must already hold it. DescribeNode is passed as a
  // function, not called, so each use reports the session as it is at that moment.
  if (hooks.offer) hooks.offer(Session().nodeNumber, DescribeNode);
}

std::string WebConsoleNodeUrl(const std::string& base, int node) {
  // Trailing slashes are removed so that the join has exactly one: "base//" with node 3 gives
  // "base/?node=3".
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/?node=" + std::to_string(node);
}

std::vector<std::pair<std::string, std::string>> PageVariables(const Text& reason) {
  std::vector<std::pair<std::string, std::string>> variables = {
      {"PARLEYBOX_NODE", std::to_string(Session().nodeNumber)},
      {"PARLEYBOX_CALLER", platform::Cp437ToUtf8(Session().userName)},
      {"PARLEYBOX_REASON", platform::Cp437ToUtf8(reason)}};
  // Without a web address the variable is left out altogether, not passed as an empty one.
  if (!State().webUrl.empty()) {
    variables.emplace_back("PARLEYBOX_URL",
                           WebConsoleNodeUrl(State().webUrl, Session().nodeNumber));
  }
  return variables;
}

void AnnouncePage(const Text& reason) {
  const OfferState& state = State();
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  // The consoles ring first and whatever happens below, so a page reaches them even with no notify
  // program.
  if (hooks.ring) hooks.ring();
  // Either a missing program name or an unset hook counts as "off". Each path through this
  // function logs the page once.
  if (state.notifyProgram.empty() || !hooks.startProgram) {
    LogPage(reason, "off");
    return;
  }
  std::string error;
  if (!hooks.startProgram(state.notifyProgram, PageVariables(reason), &error)) {
    LogPage(reason, "not started: " + error);
    // The page goes on without it; the sysop learns why wherever the door's messages go.
    platform::Diagnostic("--notify: " + error);
    return;
  }
  LogPage(reason, "started");
}

void PageEnded() {
  LogPageEnded();
}

platform::share::NodeDescription DescribeNode() {
  using platform::share::NodeActivity;
  const CallActivity& activity = Session().activity;
  platform::share::NodeDescription d;
  d.caller = platform::Cp437ToUtf8(Session().userName);
  d.minutes = MinutesUsed();
  // Chatting is tested first because both flags can be set when a chat answers a page still going;
  // the node then shows as chatting, without reason or seconds.
  d.activity = activity.chatting ? NodeActivity::kChatting
               : activity.paging ? NodeActivity::kPaging
                                 : NodeActivity::kIdle;
  if (d.activity == NodeActivity::kPaging) {
    d.reason = platform::Cp437ToUtf8(activity.pageReason);
    // Whole seconds, with the remainder dropped: a page begun at 10,000 ms and read at 40,999 ms
    // gives 30. pageStartMs must come from the same session clock.
    d.pageSeconds = static_cast<int>((SessionClockMs() - activity.pageStartMs) / 1000);
  }
  return d;
}

}  // namespace doorkit
