// Offering the console and announcing pages, over the hooks the program host sets.
#include "doorkit/console_offer.hpp"

#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/door_log.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/diagnostics.hpp"

namespace doorkit {

namespace {

// Shows this node to a local console and announces a caller's page through optional hooks, each
// tested before use so that the door also runs with none set. OfferLocalConsole stores the notify
// program and lowers the paging flag; AnnouncePage raises the flag, PageEnded lowers it again, and
// DescribeNode reports it.
bool gPaging = false;
std::string gNotifyProgram;

}  // namespace

ConsoleOfferHooks& StartupConsoleOffer() {
  static ConsoleOfferHooks hooks;
  return hooks;
}

void OfferLocalConsole(const CommandLine& commandLine) {
  gNotifyProgram = commandLine.notifyProgram;
  gPaging = false;
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  // The function is handed over, not its text, so that a later call describes the node as it is
  // then.
  if (hooks.offer) hooks.offer(Session().nodeNumber, DescribeNode);
}

std::vector<std::pair<std::string, std::string>> PageVariables(const Text& reason) {
  return {{"PARLEYBOX_NODE", std::to_string(Session().nodeNumber)},
          {"PARLEYBOX_CALLER", Cp437ToUtf8(Session().userName)},
          {"PARLEYBOX_REASON", Cp437ToUtf8(reason)}};
}

bool ConsoleAttached() {
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  return hooks.attachedConsoles && hooks.attachedConsoles() > 0;
}

void AnnouncePage(const Text& reason) {
  // Raised first, and left raised by each return below: the page stays in progress until
  // PageEnded, even when no program was started.
  gPaging = true;
  ConsoleOfferHooks& hooks = StartupConsoleOffer();
  if (hooks.ring) hooks.ring();
  if (gNotifyProgram.empty() || !hooks.startProgram) {
    LogPage(reason, "off");
    return;
  }
  std::string error;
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
  LogPageEnded();
}

bool PageInProgress() {
  return gPaging;
}

std::string DescribeNode() {
  // Three fields parted by tabs, such as Ada, 12 and paging; a running chat hides a page that is
  // still in progress.
  return Cp437ToUtf8(Session().userName) + "\t" + std::to_string(MinutesUsed()) + "\t" +
         (ChatActive() ? "chatting"
          : gPaging    ? "paging"
                       : "idle");
}

}  // namespace doorkit
