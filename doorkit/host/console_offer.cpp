// Offering the console and announcing pages, over the hooks the program host sets.
#include "doorkit/host/console_offer.hpp"

#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/log/door_log.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/system/diagnostics.hpp"

namespace doorkit {

namespace {

// Shows this node to a local console and announces pages through optional hooks, each tested
// before use. OfferLocalConsole must run first, as it stores the notify program and web address
// that AnnouncePage and PageVariables use later. AnnouncePage keeps the reason and start time,
// from which DescribeNode builds its line until PageEnded lowers the flag.
bool gPaging = false;
std::string gPageReason;  // UTF-8
int64_t gPageStartMs = 0;
std::string gNotifyProgram;
std::string gWebUrl;

// Tabs and line ends would break the description's fields and its line.
std::string OneField(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

ConsoleOfferHooks& StartupConsoleOffer() {
  // Built on the first call, so hooks can be set before main whichever file's initialisers run
  // first.
  static ConsoleOfferHooks hooks;
  return hooks;
}

void OfferLocalConsole(const CommandLine& commandLine) {
  gNotifyProgram = commandLine.notifyProgram;
  gWebUrl = commandLine.webUrl;
  gPaging = false;
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  if (hooks.offer) hooks.offer(Session().nodeNumber, DescribeNode);
}

std::string WebConsoleNodeUrl(const std::string& base, int node) {
  // A copy is trimmed so that the result has one slash before the query: a base ending in "//"
  // with node 3 ends in "/?node=3".
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/?node=" + std::to_string(node);
}

std::vector<std::pair<std::string, std::string>> PageVariables(const Text& reason) {
  std::vector<std::pair<std::string, std::string>> variables = {
      {"PARLEYBOX_NODE", std::to_string(Session().nodeNumber)},
      {"PARLEYBOX_CALLER", Cp437ToUtf8(Session().userName)},
      {"PARLEYBOX_REASON", Cp437ToUtf8(reason)}};
  // Without a web address the variable is left out, not passed empty.
  if (!gWebUrl.empty()) {
    variables.emplace_back("PARLEYBOX_URL", WebConsoleNodeUrl(gWebUrl, Session().nodeNumber));
  }
  return variables;
}

bool ConsoleAttached() {
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  return hooks.attachedConsoles && hooks.attachedConsoles() > 0;
}

void AnnouncePage(const Text& reason) {
  gPaging = true;
  // Flattened here, once, so DescribeNode can append it as a single field; the log and the notify
  // program get the reason as it came.
  gPageReason = OneField(Cp437ToUtf8(reason));
  gPageStartMs = SessionClockMs();
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  if (hooks.ring) hooks.ring();
  if (gNotifyProgram.empty() || !hooks.startProgram) {
    LogPage(reason, "off");
    return;
  }
  std::string error;
  // A failed start is logged and reported, but the page stays in progress until PageEnded.
  if (!hooks.startProgram(gNotifyProgram, PageVariables(reason), &error)) {
    LogPage(reason, "not started: " + error);
    // The page goes on without it; the sysop learns why wherever the door's messages go.
    platform::Diagnostic("--notify: " + error);
    return;
  }
  LogPage(reason, "started");
}

void PageEnded() {
  gPaging = false;
  gPageReason.clear();
  LogPageEnded();
}

bool PageInProgress() {
  return gPaging;
}

std::string DescribeNode() {
  const char* state = ChatActive() ? "chatting" : gPaging ? "paging" : "idle";
  std::string line = OneField(Cp437ToUtf8(Session().userName)) + "\t" +
                     std::to_string(MinutesUsed()) + "\t" + state;
  // Two more fields only while a page waits without a chat: the reason and the whole seconds
  // waited. A page begun at 5000 ms and described at 12900 ms gives 7.
  if (!ChatActive() && gPaging) {
    line += "\t" + gPageReason + "\t" + std::to_string((SessionClockMs() - gPageStartMs) / 1000);
  }
  return line;
}

}  // namespace doorkit
